/*
 * Reads a camera's HTTP answers as text: the status code, Content-Length, CGI key=value lines, and
 * whether the head and the whole body have arrived. Every function works on string_views of the
 * received text and keeps nothing between calls. FindAnswerHead gives nothing until the head's
 * empty line is in. AnswerBodyIsWhole then measures what has been received against the head it
 * returned.
 */
#include "camera_web/camera_answer.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

std::string_view AnswerText(const AnswerBuffer& buffer) {
  // strnlen keeps the length within the buffer even when no NUL is in it.
  return std::string_view(buffer.data(), ::strnlen(buffer.data(), buffer.size()));
}

CgiValueResult FindCgiValue(std::string_view answer, std::string_view key) {
  std::string assignment(key);
  assignment += '=';
  std::size_t found = answer.find(assignment);
  if (found == std::string_view::npos) {
    std::string unsupported = "UW ";
    unsupported += key;
    bool unknown_key = answer.find(unsupported) != std::string_view::npos;
    return {unknown_key ? CgiValueResult::Unsupported : CgiValueResult::Absent, {}};
  }
  std::string_view rest = answer.substr(found + assignment.size());
  std::size_t end = rest.find('\r');
  if (end == std::string_view::npos) {
    end = rest.find('\n');
  }
  std::string_view value = rest.substr(0, end);
  if (value.size() > kMaxCgiValueLength) {
    value = {};
  }
  return {CgiValueResult::Found, value};
}

std::optional<std::size_t> FindContentLength(std::string_view answer) {
  constexpr std::string_view kHeader = "Content-Length:";
  constexpr std::size_t kLargest = 0x7FFFFFFF;
  std::size_t found = answer.find(kHeader);
  if (found == std::string_view::npos) {
    return std::nullopt;
  }
  std::string_view rest = answer.substr(found + kHeader.size());
  std::size_t digits = rest.find_first_not_of(" \t");
  if (digits == std::string_view::npos || rest[digits] < '0' || rest[digits] > '9') {
    return std::nullopt;
  }
  std::size_t length = 0;
  for (std::size_t i = digits; i < rest.size() && rest[i] >= '0' && rest[i] <= '9'; ++i) {
    length = length * 10 + static_cast<std::size_t>(rest[i] - '0');
    // The limit is checked after each digit, while size_t still holds the value: "2147483648"
    // passes 0x7FFFFFFF on its last digit and gives nothing.
    if (length > kLargest) {
      return std::nullopt;
    }
  }
  return length;
}

std::optional<int> AnswerStatusCode(std::string_view answer) {
  std::string_view status_line = answer.substr(0, answer.find_first_of("\r\n"));
  std::size_t space = status_line.find(' ');
  if (!status_line.starts_with("HTTP/") || space == std::string_view::npos) {
    return std::nullopt;
  }
  std::string_view status = status_line.substr(space + 1);
  // The code must be exactly three digits followed by a space or the line's end: "HTTP/1.1 401
  // Unauthorized" gives 401, and "HTTP/1.1 4010" gives nothing.
  if (status.size() < 3 || (status.size() > 3 && status[3] != ' ') ||
      !std::all_of(status.begin(), status.begin() + 3,
                   [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  return (status[0] - '0') * 100 + (status[1] - '0') * 10 + (status[2] - '0');
}

bool AnswerRefusesLogin(std::string_view answer) {
  // A missing status line compares unequal to 401, so it does not count as a refusal.
  return AnswerStatusCode(answer) == 401;
}

namespace {

// Header names are not case sensitive; the value "chunked" is the last coding.
bool HeadSaysChunked(std::string_view head) {
  std::string lower(head);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  // The leading CR LF means only a header line after the first line can match; "chunked" anywhere
  // on that line counts.
  std::size_t name = lower.find("\r\ntransfer-encoding:");
  if (name == std::string::npos) {
    return false;
  }
  std::size_t line_end = lower.find("\r\n", name + 2);
  return lower.substr(name, line_end - name).find("chunked") != std::string::npos;
}

}  // namespace

std::optional<AnswerHead> FindAnswerHead(std::string_view received) {
  constexpr std::string_view kHeadEnd = "\r\n\r\n";
  std::size_t head_end = received.find(kHeadEnd);
  if (head_end == std::string_view::npos) {
    return std::nullopt;
  }
  std::size_t body_start = head_end + kHeadEnd.size();
  std::string_view head = received.substr(0, body_start);
  return AnswerHead{body_start, FindContentLength(head), HeadSaysChunked(head)};
}

bool AnswerBodyIsWhole(std::string_view received, const AnswerHead& head) {
  // min keeps substr from throwing when fewer bytes than BodyStart are passed.
  std::string_view body = received.substr(std::min(head.BodyStart, received.size()));
  // A Content-Length decides even when the head also says chunked.
  if (head.ContentLength) {
    return body.size() >= *head.ContentLength;
  }
  constexpr std::string_view kLastChunk = "0\r\n\r\n";
  // The CR LF check rejects a chunk size that merely ends in 0: a body of "20" followed by CR LF
  // CR LF ends with the last-chunk text but is not whole.
  return head.Chunked && body.ends_with(kLastChunk) &&
         (body.size() == kLastChunk.size() ||
          body.substr(0, body.size() - kLastChunk.size()).ends_with("\r\n"));
}
