// Every prefix of a valid reply, as a datagram cut short would bring it, in a
// buffer of exactly its length: the parsers must neither read past it nor accept
// a reply that lacks what they need (run under AddressSanitizer to see overreads).
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "discovery/ssdp.h"
#include "discovery/vendor_broadcast.h"
#include "discovery/ws_discovery.h"

namespace {

// A heap copy of the first length bytes, with nothing readable after them.
class ExactCopy {
 public:
  ExactCopy(std::string_view text, std::size_t length) : m_bytes(new char[length]), m_size(length) {
    std::memcpy(m_bytes.get(), text.data(), length);
  }
  std::string_view Text() const { return {m_bytes.get(), m_size}; }
  std::span<const std::uint8_t> Bytes() const {
    return {reinterpret_cast<const std::uint8_t*>(m_bytes.get()), m_size};
  }

 private:
  std::unique_ptr<char[]> m_bytes;
  std::size_t m_size;
};

constexpr std::string_view kProbeMatches =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><SOAP-ENV:Envelope "
    "xmlns:SOAP-ENV=\"http://www.w3.org/2003/05/soap-envelope\" "
    "xmlns:d=\"http://schemas.xmlsoap.org/ws/2005/04/discovery\"><SOAP-ENV:Header/>"
    "<SOAP-ENV:Body xmlns:x=\"urn:x\"><d:ProbeMatches xmlns:y=\"urn:y\"><d:ProbeMatch>"
    "<wsa:EndpointReference xmlns:wsa=\"urn:a\"><wsa:Address>urn:uuid:"
    "1419D68A-1DDF-11BF-A10F-001B2C3D4E5F</wsa:Address></wsa:EndpointReference>"
    "<d:XAddrs>http://10.77.1.20:8080/onvif/device_service</d:XAddrs></d:ProbeMatch>"
    "</d:ProbeMatches></SOAP-ENV:Body></SOAP-ENV:Envelope>";

constexpr std::string_view kSsdpResponse =
    "HTTP/1.1 200 OK\r\nCACHE-CONTROL: max-age=1800\r\n"
    "LOCATION: http://10.77.1.20:49152/tvdevicedesc.xml\r\nST: upnp:rootdevice\r\n"
    "USN: uuid:1419D68A-1DDF-11BF-A10F-001B2C3D4E5F::upnp:rootdevice\r\n\r\n";

// The shortest prefix that holds needle whole.
std::size_t ShortestHolding(std::string_view text, std::string_view needle) {
  return text.find(needle) + needle.size();
}

TEST(ReplyPrefixes, ProbeMatchesIsAcceptedOnlyOnceItsXAddrsIsComplete) {
  const std::size_t complete = ShortestHolding(kProbeMatches, "</d:XAddrs>");
  for (std::size_t length = 0; length <= kProbeMatches.size(); ++length) {
    ExactCopy copy(kProbeMatches, length);
    std::optional<CameraSighting> camera = ParseProbeMatches(copy.Text());
    ASSERT_EQ(camera.has_value(), length >= complete) << length;
    if (camera) {
      EXPECT_EQ(camera->WebPort, 8080);
    }
  }
}

TEST(ReplyPrefixes, SsdpResponseIsAcceptedOnlyOnceItsUsnSeparatorArrived) {
  const std::size_t complete = ShortestHolding(kSsdpResponse, "::");
  for (std::size_t length = 0; length <= kSsdpResponse.size(); ++length) {
    ExactCopy copy(kSsdpResponse, length);
    std::optional<CameraSighting> camera = ParseSsdpResponse(copy.Text());
    ASSERT_EQ(camera.has_value(), length >= complete) << length;
    if (camera) {
      EXPECT_EQ(camera->WebPort, 49152);
    }
  }
}

TEST(ReplyPrefixes, VendorReplyIsAcceptedOnceItsPayloadTypeArrived) {
  const platform::HardwareAddress local = {0x02, 0x00, 0x00, 0xAA, 0xBB, 0xCC};
  const platform::HardwareAddress camera = {0x00, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F};
  // Every item type once, text values without a terminating NUL.
  constexpr std::size_t kValueLength[] = {58, 58, 16, 58, 6, 1, 4, 4, 4, 4, 4};
  std::vector<std::uint8_t> payload = {0x03, 0x01, 0x01};
  for (std::uint8_t type = 0; type <= 10; ++type) {
    payload.push_back(type);
    payload.resize(payload.size() + kValueLength[type], static_cast<std::uint8_t>('A' + type));
  }
  std::vector<std::uint8_t> packet = BuildVendorPacket(local, camera, payload);
  std::string_view whole(reinterpret_cast<const char*>(packet.data()), packet.size());

  for (std::size_t length = 0; length <= packet.size(); ++length) {
    ExactCopy copy(whole, length);
    std::optional<VendorSearchReply> reply = ParseVendorSearchReply(copy.Bytes(), local);
    ASSERT_EQ(reply.has_value(), length >= kVendorHeaderSize + 3) << length;
  }
}

}  // namespace
