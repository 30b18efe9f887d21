#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

// One read of a camera's answer. It is zero-filled before every read and a read
// takes at most one byte less than its size, so it always holds a terminated text.
inline constexpr std::size_t kAnswerBufferSize = 10240;
using AnswerBuffer = std::array<char, kAnswerBufferSize>;

// The received text as text functions see it: up to the first NUL.
std::string_view AnswerText(const AnswerBuffer& buffer);

// A value longer than this is not taken from an answer.
inline constexpr std::size_t kMaxCgiValueLength = 255;

struct CgiValueResult {
  enum Outcome {
    Found,        // Value holds the value (empty when it was too long)
    Unsupported,  // the camera answered "UW <key>": it does not know the key
    Absent,       // neither
  };
  Outcome Kind = Absent;
  std::string_view Value;  // a part of the answer given to FindCgiValue
};

// The camera answers a request for a key with "<key>=<value>". The first
// "<key>=" anywhere in the answer counts (exact case); its value runs to the
// first CR after it, or when there is none to the first LF, or else to the end.
CgiValueResult FindCgiValue(std::string_view answer, std::string_view key);

// The three-digit code of the answer's status line ("HTTP/<version> 401 ..."),
// or nothing when the answer does not begin with one.
std::optional<int> AnswerStatusCode(std::string_view answer);

// Whether the answer's status line says that the camera refused the credential
// (401). Such an answer is the web server's, not the CGI's: its text holds no
// values.
bool AnswerRefusesLogin(std::string_view answer);

// The head of an answer once its empty line (CR LF CR LF) has arrived: where the
// body begins, the length that the head's Content-Length gives, if any, and
// whether the body comes in chunks (a web server that keeps the connection open
// and knows no length ends the body with an empty chunk instead).
struct AnswerHead {
  std::size_t BodyStart = 0;
  std::optional<std::size_t> ContentLength;
  bool Chunked = false;
};
// Nothing while the head's empty line has not arrived.
std::optional<AnswerHead> FindAnswerHead(std::string_view received);
// True once the body that the head announces is in: Content-Length bytes, or the
// empty last chunk of a chunked body. An answer with neither ends at the close.
bool AnswerBodyIsWhole(std::string_view received, const AnswerHead& head);

// The number after the first "Content-Length:" (exact case) and any spaces or
// tabs. Nothing when the header is missing or is not followed by a decimal number
// that fits a 32-bit signed integer.
std::optional<std::size_t> FindContentLength(std::string_view answer);
