// The rules that read a camera's answers: where its head ends, the length it
// gives, whether the body is whole, and the value of a key. The first byte gives
// the length of the key (at most 15), the key follows, the rest is the answer as
// the reads put it into the answer buffer.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "camera_web/camera_answer.h"
#include "fuzz/support/fuzz_check.h"
#include "fuzz/support/text_views.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0 || size - 1 >= kAnswerBufferSize) {
    return -1;  // a read never fills the whole buffer
  }
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::size_t key_length = std::min<std::size_t>(input[0] & 0x0F, size - 1);
  std::string_view key = input.substr(1, key_length);
  std::string_view received = input.substr(1 + key_length);

  // The head ends at its first empty line: bytes that arrive later never change it.
  if (std::optional<AnswerHead> head = FindAnswerHead(received)) {
    FUZZ_CHECK(head->BodyStart >= 4 && head->BodyStart <= received.size());
    FUZZ_CHECK(received.substr(head->BodyStart - 4, 4) == "\r\n\r\n");
    std::optional<AnswerHead> later = FindAnswerHead(std::string(received) + "0\r\n\r\n");
    FUZZ_CHECK(later && later->BodyStart == head->BodyStart &&
               later->ContentLength == head->ContentLength && later->Chunked == head->Chunked);
    AnswerBodyIsWhole(received, *head);
  }

  // The answer's bytes exactly, so that a read past them shows; then as the
  // workers see them, up to the first NUL of the zero-filled buffer.
  for (std::string_view answer : {received, received.substr(0, received.find('\0'))}) {
    CgiValueResult value = FindCgiValue(answer, key);
    if (value.Kind == CgiValueResult::Found) {
      FUZZ_CHECK(value.Value.empty() || IsViewInto(value.Value, answer));
      FUZZ_CHECK(value.Value.size() <= kMaxCgiValueLength);
      FUZZ_CHECK(value.Value.find('\r') == std::string_view::npos);
    } else {
      FUZZ_CHECK(value.Value.empty());
    }
    if (std::optional<std::size_t> length = FindContentLength(answer)) {
      FUZZ_CHECK(*length <= 0x7FFFFFFF);
    }
  }

  static AnswerBuffer buffer;
  buffer.fill('\0');
  std::copy(received.begin(), received.end(), buffer.begin());
  FUZZ_CHECK(AnswerText(buffer) == received.substr(0, received.find('\0')));
  return 0;
}
