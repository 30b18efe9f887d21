// The first read of a snapshot answer: header, Content-Length and the body's
// first bytes.
#include <cstdint>
#include <string_view>

#include "camera_web/camera_answer.h"
#include "camera_web/snapshot_head.h"
#include "fuzz/support/fuzz_check.h"
#include "fuzz/support/text_views.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size >= kAnswerBufferSize) {
    return -1;  // a read never fills the whole buffer
  }
  std::string_view received(reinterpret_cast<const char*>(data), size);
  if (std::optional<SnapshotHead> head = ReadSnapshotHead(received)) {
    FUZZ_CHECK(head->BodyLength >= 1 && head->BodyLength <= kMaxSnapshotBytes);
    FUZZ_CHECK(head->BodyStart.size() <= head->BodyLength);
    // The body starts right after the header's end, the first "\r\n\r\n".
    std::size_t body_begin = received.find("\r\n\r\n") + 4;
    FUZZ_CHECK(head->BodyStart.data() == received.data() + body_begin);
    FUZZ_CHECK(IsViewInto(head->BodyStart, received));
  }
  return 0;
}
