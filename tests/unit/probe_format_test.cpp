/*
 * Pins the exact bytes of the three discovery requests: the WS-Discovery probe, the SSDP M-SEARCH
 * and the vendor broadcast search packet. Each test compares against a full literal or byte list,
 * so any change to spacing, attribute order, line ends or field layout fails here.
 */
#include <string>

#include <gtest/gtest.h>

#include "discovery/ssdp.h"
#include "discovery/vendor_broadcast.h"
#include "discovery/ws_discovery.h"

// The stamp passed to BuildProbeMessage fills the four hex digits before the three trailing zeros
// of the MessageID: 0x1a2f gives the ending 1a2f000 in the literal below.
TEST(ProbeFormat, WsDiscoveryProbeIsTheExact803Bytes) {
  EXPECT_EQ(BuildProbeMessage(0x1a2f),
            "<?xml version='1.0' encoding='utf-8'?>"
            "<Envelope xmlns:dn=\"http://www.onvif.org/ver10/network/wsdl\" "
            "xmlns=\"http://www.w3.org/2003/05/soap-envelope\">"
            "<Header>"
            "<wsa:MessageID xmlns:wsa=\"http://schemas.xmlsoap.org/ws/2004/08/addressing\">"
            "uuid:3625c223-8078-4d59-9009-eab8b1a2f000</wsa:MessageID>"
            "<wsa:To xmlns:wsa=\"http://schemas.xmlsoap.org/ws/2004/08/addressing\">"
            "urn:schemas-xmlsoap-org:ws:2005:04:discovery</wsa:To>"
            "<wsa:Action xmlns:wsa=\"http://schemas.xmlsoap.org/ws/2004/08/addressing\">"
            "http://schemas.xmlsoap.org/ws/2005/04/discovery/Probe</wsa:Action>"
            "</Header>"
            "<Body>"
            "<Probe xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
            "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
            "xmlns=\"http://schemas.xmlsoap.org/ws/2005/04/discovery\">"
            "<Types>dn:NetworkVideoTransmitter</Types><Scopes /></Probe>"
            "</Body></Envelope>");
}

// The three stamps keep the probe at 803 bytes: 0 is padded to 0000 and 0xABCD is written in lower
// case as abcd. Within this range the length never depends on the stamp.
TEST(ProbeFormat, WsDiscoveryProbeStampIsFourHexDigitsThenZeros) {
  struct Case {
    unsigned stamp;
    const char* message_id;
  };
  for (Case c : {Case{0u, "uuid:3625c223-8078-4d59-9009-eab8b0000000</wsa:MessageID>"},
                 Case{0xABCDu, "uuid:3625c223-8078-4d59-9009-eab8babcd000</wsa:MessageID>"},
                 Case{0xfffeu, "uuid:3625c223-8078-4d59-9009-eab8bfffe000</wsa:MessageID>"}}) {
    std::string probe = BuildProbeMessage(c.stamp);
    EXPECT_EQ(probe.size(), 803u);
    EXPECT_NE(probe.find(c.message_id), std::string::npos) << probe;
  }
}

// The request uses CRLF line ends and closes with an empty line; HOST names the standard SSDP
// multicast group and port.
TEST(ProbeFormat, MSearchIsTheExact101Bytes) {
  EXPECT_EQ(kMSearchRequest,
            "M-SEARCH * HTTP/1.1\r\nMX: 3\r\nST: upnp:rootdevice\r\n"
            "HOST: 239.255.255.250:1900\r\nMAN: \"ssdp:discover\"\r\n\r\n");
  EXPECT_EQ(kMSearchRequest.size(), 101u);
}

// The packet is built from kBroadcastTarget, the local hardware address and kSearchRequestPayload,
// then compared byte for byte, so both the header layout and the payload stay fixed.
TEST(ProbeFormat, VendorSearchRequestIs26Bytes) {
  platform::HardwareAddress local = {0x00, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F};
  std::vector<std::uint8_t> packet =
      BuildVendorPacket(kBroadcastTarget, local, kSearchRequestPayload);
  std::vector<std::uint8_t> expected = {0x14, 0x19, 0xD6, 0x8A, 0x1D, 0xDF, 0x11, 0xBF, 0xA1,
                                        0x0F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x1B,
                                        0x2C, 0x3D, 0x4E, 0x5F, 0x00, 0x02, 0x02, 0x01};
  EXPECT_EQ(packet, expected);
}
