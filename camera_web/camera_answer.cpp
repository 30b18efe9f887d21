#include "camera_web/camera_answer.h"

#include <cstring>
#include <string>

std::string_view AnswerText(const AnswerBuffer& buffer) {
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
    if (length > kLargest) {
      return std::nullopt;
    }
  }
  return length;
}

std::optional<AnswerHead> FindAnswerHead(std::string_view received) {
  constexpr std::string_view kHeadEnd = "\r\n\r\n";
  std::size_t head_end = received.find(kHeadEnd);
  if (head_end == std::string_view::npos) {
    return std::nullopt;
  }
  std::size_t body_start = head_end + kHeadEnd.size();
  return AnswerHead{body_start, FindContentLength(received.substr(0, body_start))};
}
