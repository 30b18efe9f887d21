#include "discovery/element_scan.h"

#include "discovery/reply_text.h"

namespace {

constexpr auto npos = std::string_view::npos;
constexpr std::string_view kBody = "Body";
constexpr std::string_view kEndpointReference = "EndpointReference";
constexpr std::string_view kAddress = "Address";

bool IsBlank(char c) {
  return c == ' ';
}

// The character at position, or NUL outside the text (as after a C string).
char At(std::string_view text, std::size_t position) {
  return position < text.size() ? text[position] : '\0';
}

// An occurrence of a name written right after "<" or a prefix's ":".
bool StartsAfterTagOpen(std::string_view text, std::size_t position) {
  char before = position > 0 ? text[position - 1] : '\0';
  return before == '<' || before == ':';
}

// An occurrence of a name written right after "</" or a prefix's ":", and
// followed by ">": the name of an end tag (or of a start tag without attributes).
bool IsClosingName(std::string_view text, std::size_t position, std::size_t length) {
  char before = position > 0 ? text[position - 1] : '\0';
  return (before == '/' || before == ':') && At(text, position + length) == '>';
}

// Scanning back from position: is the nearest "<" or ">" a "<" followed by "/"?
// Returns the position of that "<".
std::optional<std::size_t> EndTagOpening(std::string_view text, std::size_t position) {
  std::size_t bracket = text.find_last_of("<>", position);
  if (bracket == npos || text[bracket] != '<' || At(text, bracket + 1) != '/') {
    return std::nullopt;
  }
  return bracket;
}

// The end of the Body child named local_name: just after the first occurrence of
// the name from position on that closes it. Without one, the end of the text.
std::size_t BodyChildEnd(std::string_view text, std::string_view local_name, std::size_t position) {
  for (std::size_t found = text.find(local_name, position); found != npos;
       found = text.find(local_name, found + 1)) {
    if (IsClosingName(text, found, local_name.size())) {
      return found + local_name.size();
    }
  }
  return text.size();
}

}  // namespace

std::optional<BodyChild> FindBodyChild(std::string_view text) {
  std::size_t body = text.find(kBody);
  while (body != npos) {
    char after = At(text, body + kBody.size());
    if (StartsAfterTagOpen(text, body) && (after == '>' || IsBlank(after))) {
      break;
    }
    body = text.find(kBody, body + 1);
  }
  if (body == npos) {
    return std::nullopt;
  }
  std::size_t body_tag_end = text.find('>', body + kBody.size());
  // The child must follow the Body's start tag without any whitespace.
  if (body_tag_end == npos || At(text, body_tag_end + 1) != '<') {
    return std::nullopt;
  }
  std::size_t child_begin = body_tag_end + 1;
  std::size_t name_begin = child_begin + 1;
  std::size_t name_end = text.find_first_of(" >", name_begin);
  if (name_end == npos) {
    return std::nullopt;
  }
  std::string_view name = text.substr(name_begin, name_end - name_begin);
  if (name.size() > kMaxReplyTextLength) {
    return std::nullopt;
  }
  if (std::size_t colon = name.find(':'); colon != npos) {
    name.remove_prefix(colon + 1);
  }
  if (name.empty()) {
    return std::nullopt;
  }

  std::size_t child_end = text.size();
  if (IsBlank(text[name_end])) {
    // Attributes follow: the start tag runs to its ">".
    std::size_t tag_end = text.find_first_of("<>", name_end);
    if (tag_end != npos && text[tag_end] == '>') {
      child_end = text[tag_end - 1] == '/' ? tag_end + 1 : BodyChildEnd(text, name, tag_end + 1);
    }
  } else {
    child_end = BodyChildEnd(text, name, name_end + 1);
  }
  return BodyChild{name, text.substr(child_begin, child_end - child_begin)};
}

std::optional<std::string_view> FindEndpointReference(std::string_view within) {
  const std::size_t length = kEndpointReference.size();
  for (std::size_t found = within.find(kEndpointReference); found != npos;
       found = within.find(kEndpointReference, found + 1)) {
    char after = At(within, found + length);
    if (!StartsAfterTagOpen(within, found) || !(after == '>' || IsBlank(after))) {
      continue;
    }
    // Only a start tag: scanning back, "<" comes before any "/" or ">".
    std::size_t element_begin = within.find_last_of("</>", found - 1);
    if (element_begin == npos || within[element_begin] != '<') {
      continue;
    }
    std::size_t tag_end = found + length;
    if (IsBlank(after)) {
      tag_end = within.find_first_of("<>", tag_end);
      if (tag_end == npos || within[tag_end] == '<') {
        continue;
      }
      if (within[tag_end - 1] == '/') {
        return within.substr(element_begin, tag_end + 1 - element_begin);
      }
    }
    for (std::size_t end = within.find(kEndpointReference, tag_end + 1); end != npos;
         end = within.find(kEndpointReference, end + 1)) {
      if (IsClosingName(within, end, length) && EndTagOpening(within, end - 1)) {
        return within.substr(element_begin, end + length - element_begin);
      }
    }
    return within.substr(element_begin);
  }
  return std::nullopt;
}

std::optional<std::string_view> FindAddressText(std::string_view within) {
  const std::size_t length = kAddress.size();
  for (std::size_t found = within.find(kAddress); found != npos;
       found = within.find(kAddress, found + 1)) {
    // Attributes are not allowed: the name is followed directly by ">".
    if (!StartsAfterTagOpen(within, found) || At(within, found + length) != '>') {
      continue;
    }
    std::size_t text_begin = found + length + 1;
    for (std::size_t end = within.find(kAddress, text_begin); end != npos;
         end = within.find(kAddress, end + 1)) {
      if (!IsClosingName(within, end, length)) {
        continue;
      }
      std::optional<std::size_t> end_tag = EndTagOpening(within, end - 1);
      if (!end_tag) {
        return std::nullopt;
      }
      return within.substr(text_begin, *end_tag - text_begin);
    }
    return std::nullopt;
  }
  return std::nullopt;
}
