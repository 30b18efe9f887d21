/*
 * Formats and parses dotted-decimal text by hand, walking the four bytes of the network-order
 * value in memory order, where the first byte is the first octet; byte-order conversion uses
 * Winsock's ntohl and htonl.
 */
#include "platform/ipv4.h"

#include <winsock2.h>

namespace platform {

// The text forms are the same as on Linux: dotted decimal, each of the four
// numbers without leading zeros, nothing before or after.
std::string FormatIpv4(Ipv4Address address) {
  const auto* octets = reinterpret_cast<const unsigned char*>(&address);
  std::string text;
  for (int i = 0; i < 4; ++i) {
    if (i > 0) {
      text += '.';
    }
    text += std::to_string(octets[i]);
  }
  return text;
}

std::optional<Ipv4Address> ParseIpv4(std::string_view text) {
  Ipv4Address address = 0;
  auto* octets = reinterpret_cast<unsigned char*>(&address);
  int parts = 0;
  std::size_t at = 0;
  while (parts < 4) {
    std::size_t digits = 0;
    unsigned value = 0;
    // At most four digits are taken, which is enough to see a value above 255 without overflow:
    // "2560" reads 2560 and is refused below.
    while (at < text.size() && text[at] >= '0' && text[at] <= '9' && digits < 4) {
      value = value * 10 + static_cast<unsigned>(text[at] - '0');
      ++at;
      ++digits;
    }
    // A part of more than one digit that starts with '0', as "01" or "007", is refused, so each
    // address has a single spelling.
    if (digits == 0 || value > 255 || (digits > 1 && text[at - digits] == '0')) {
      return std::nullopt;
    }
    octets[parts++] = static_cast<unsigned char>(value);
    if (parts < 4) {
      if (at >= text.size() || text[at] != '.') {
        return std::nullopt;
      }
      ++at;
    }
  }
  if (at != text.size()) {
    return std::nullopt;
  }
  return address;
}

std::uint32_t HostOrderOf(Ipv4Address address) {
  return ntohl(address);
}

Ipv4Address NetworkOrderOf(std::uint32_t host_order) {
  return htonl(host_order);
}

}  // namespace platform
