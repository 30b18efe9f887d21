#pragma once

#include <optional>
#include <string_view>

// The small tag scanner that reads WS-Discovery replies. Elements are found by
// their local name, whatever their namespace prefix, by plain text rules; it is
// deliberately not an XML parser. Every result is a view into the scanned text.

// The first element inside a SOAP Body.
struct BodyChild {
  std::string_view LocalName;  // the name without its prefix
  std::string_view Extent;     // from its "<" to its end, or to the end of the text
};

// The Body's first child, which must follow the Body's start tag directly (no
// whitespace). Nothing when there is no Body or no name can be read, or when the
// name is longer than kMaxReplyTextLength.
std::optional<BodyChild> FindBodyChild(std::string_view text);

// The extent of the first EndpointReference element in within, from its "<" to
// its end tag; to the end of within when it has no end tag.
std::optional<std::string_view> FindEndpointReference(std::string_view within);

// The text of the first Address element in within (a start tag without
// attributes), up to its end tag.
std::optional<std::string_view> FindAddressText(std::string_view within);
