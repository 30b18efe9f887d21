#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "discovery/ssdp.h"
#include "discovery/vendor_broadcast.h"
#include "discovery/ws_discovery.h"

TEST(ProbeFormat, WsDiscoveryProbeIs803BytesWithStampedMessageId) {
  for (unsigned stamp : {0u, 0x1a2fu, 0xfffeu}) {
    std::string probe = BuildProbeMessage(stamp);
    EXPECT_EQ(probe.size(), 803u);
    char expected_id[64];
    std::snprintf(expected_id, sizeof expected_id, "uuid:3625c223-8078-4d59-9009-eab8b%04x000<",
                  stamp);
    EXPECT_NE(probe.find(expected_id), std::string::npos) << probe;
  }
  std::string probe = BuildProbeMessage(0xABCD);
  EXPECT_TRUE(std::regex_search(probe, std::regex("-eab8b[0-9a-f]{4}000</wsa:MessageID>")));
  EXPECT_EQ(probe.rfind("<?xml version='1.0' encoding='utf-8'?><Envelope ", 0), 0u);
  EXPECT_NE(probe.find("<Types>dn:NetworkVideoTransmitter</Types><Scopes /></Probe></Body>"
                       "</Envelope>"),
            std::string::npos);
}

TEST(ProbeFormat, MSearchIsTheExact101Bytes) {
  EXPECT_EQ(kMSearchRequest,
            "M-SEARCH * HTTP/1.1\r\nMX: 3\r\nST: upnp:rootdevice\r\n"
            "HOST: 239.255.255.250:1900\r\nMAN: \"ssdp:discover\"\r\n\r\n");
  EXPECT_EQ(kMSearchRequest.size(), 101u);
}

TEST(ProbeFormat, VendorSearchRequestIs26Bytes) {
  platform::HardwareAddress local = {0x00, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F};
  std::vector<std::uint8_t> packet =
      BuildVendorPacket(kBroadcastTarget, local, kSearchRequestPayload);
  std::vector<std::uint8_t> expected = {0x14, 0x19, 0xD6, 0x8A, 0x1D, 0xDF, 0x11, 0xBF, 0xA1,
                                        0x0F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x1B,
                                        0x2C, 0x3D, 0x4E, 0x5F, 0x00, 0x02, 0x02, 0x01};
  EXPECT_EQ(packet, expected);
}
