#include "discovery/reply_text.h"

#include <limits>

std::string_view DatagramText(std::string_view datagram) {
  return datagram.substr(0, datagram.find('\0'));
}

std::optional<std::int32_t> ReadWebPort(std::string_view host_and_port) {
  std::size_t colon = host_and_port.find(':');
  if (colon == std::string_view::npos) {
    return 80;
  }
  std::string_view port_text = host_and_port.substr(colon + 1);
  if (port_text.size() > kMaxReplyTextLength) {
    return std::nullopt;
  }
  std::int64_t port = 0;
  for (char c : port_text) {
    if (c < '0' || c > '9') {
      break;
    }
    port = port * 10 + (c - '0');
    if (port > std::numeric_limits<std::int32_t>::max()) {
      return std::nullopt;
    }
  }
  return static_cast<std::int32_t>(port);
}
