// The vendor search reply reader, on a datagram as received and on the same
// datagram in a zero-filled receive buffer, which must read alike.
#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "discovery/camera_searcher.h"
#include "discovery/reply_text.h"
#include "discovery/vendor_broadcast.h"
#include "fuzz/support/fuzz_check.h"
#include "fuzz/support/seeded_table.h"

namespace {

constexpr std::size_t kTextItemWidth = 58;  // of the reply's model, serial and version items

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size >= kReceiveBufferSize) {
    return -1;  // the receive thread never takes a datagram this long
  }
  std::span datagram(data, size);
  std::optional<VendorSearchReply> reply = ParseVendorSearchReply(datagram, kFuzzLocalMac);

  static std::array<std::uint8_t, kReceiveBufferSize> buffer;
  buffer.fill(0);
  std::copy(datagram.begin(), datagram.end(), buffer.begin());
  FUZZ_CHECK(ParseVendorSearchReply(buffer, kFuzzLocalMac) == reply);

  if (reply) {
    std::string digits = reply->MacText;
    std::erase(digits, ':');
    FUZZ_CHECK(reply->Uuid == std::string(kCameraUuidPrefix) + digits);
    for (const std::string* text : {&reply->Model, &reply->SerialNumber, &reply->FirmwareVersion}) {
      FUZZ_CHECK(text->size() <= kTextItemWidth && text->find('\0') == std::string::npos);
    }
    for (const std::string* address :
         {&reply->NetIp, &reply->NetMask, &reply->Gateway, &reply->DnsIp1, &reply->DnsIp2}) {
      FUZZ_CHECK(address->size() >= 7 && address->size() <= 15);
    }
  }
  return 0;
}
