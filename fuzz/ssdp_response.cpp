// The SSDP search response reader on any text.
#include <cstdint>
#include <string_view>

#include "discovery/ssdp.h"
#include "fuzz/support/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view datagram(reinterpret_cast<const char*>(data), size);
  // Each accepted sighting's Uuid must begin with the camera prefix, fit kMaxReplyTextLength and
  // appear followed by "::" in DatagramText's view of the datagram; WebPort must not be negative.
  if (std::optional<CameraSighting> camera = ParseSsdpResponse(datagram)) {
    std::string_view text = DatagramText(datagram);
    FUZZ_CHECK(camera->Uuid.starts_with(kCameraUuidPrefix) &&
               camera->Uuid.size() <= kMaxReplyTextLength);
    FUZZ_CHECK(text.find(camera->Uuid + "::") != std::string_view::npos);
    FUZZ_CHECK(camera->WebPort >= 0);
  }
  return 0;
}
