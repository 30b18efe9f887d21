// The rule that reads a camera's answer to a firmware upload, on the text of
// one read as the zero-filled answer buffer holds it. The sanitizers are the
// oracle: the rule has no promise beyond its plain text search.
#include <algorithm>
#include <cstdint>

#include "camera_web/camera_answer.h"
#include "camera_web/firmware_upgrade_worker.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size >= kAnswerBufferSize) {
    return -1;  // a read never fills the whole buffer
  }
  static AnswerBuffer buffer;
  buffer.fill('\0');
  std::copy(data, data + size, buffer.begin());
  IsFirmwareAccepted(AnswerText(buffer));
  return 0;
}
