// The WS-Discovery tag scanner and ProbeMatches reader on any text.
#include <cstdint>
#include <string_view>

#include "discovery/element_scan.h"
#include "discovery/ws_discovery.h"
#include "fuzz/support/fuzz_check.h"
#include "fuzz/support/text_views.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);

  // Each scanner's result must be a view inside the input text; a found body child also needs a
  // nonempty name within kMaxReplyTextLength and an extent opening at '<'.
  if (std::optional<BodyChild> child = FindBodyChild(text)) {
    FUZZ_CHECK(IsViewInto(child->LocalName, text) && IsViewInto(child->Extent, text));
    FUZZ_CHECK(!child->LocalName.empty() && child->LocalName.size() <= kMaxReplyTextLength);
    FUZZ_CHECK(child->Extent.starts_with('<'));
  }
  if (std::optional<std::string_view> endpoint = FindEndpointReference(text)) {
    FUZZ_CHECK(IsViewInto(*endpoint, text) && endpoint->starts_with('<'));
  }
  if (std::optional<std::string_view> address = FindAddressText(text)) {
    FUZZ_CHECK(IsViewInto(*address, text));
  }

  // An accepted ProbeMatches sighting needs a nonempty Uuid within kMaxReplyTextLength that
  // contains the camera prefix somewhere, not necessarily at its start, and a port that is not
  // negative.
  if (std::optional<CameraSighting> camera = ParseProbeMatches(text)) {
    FUZZ_CHECK(!camera->Uuid.empty() && camera->Uuid.size() <= kMaxReplyTextLength);
    FUZZ_CHECK(camera->Uuid.find(kCameraUuidPrefix) != std::string::npos);
    FUZZ_CHECK(camera->WebPort >= 0);
  }
  return 0;
}
