/*
 * Converts between dotted-decimal text and network-order addresses with the C library's inet_ntop
 * and inet_pton, and between byte orders with ntohl and htonl.
 */
#include "platform/ipv4.h"

#include <arpa/inet.h>

namespace platform {

std::string FormatIpv4(Ipv4Address address) {
  char text[INET_ADDRSTRLEN] = {};
  in_addr in{};
  in.s_addr = address;
  inet_ntop(AF_INET, &in, text, sizeof text);
  return text;
}

std::optional<Ipv4Address> ParseIpv4(std::string_view text) {
  // Text of 16 or more characters cannot be a valid address and would leave the zeroed buffer with
  // no terminating zero.
  if (text.size() >= INET_ADDRSTRLEN) {
    return std::nullopt;
  }
  char buffer[INET_ADDRSTRLEN] = {};
  text.copy(buffer, text.size());
  in_addr in{};
  if (inet_pton(AF_INET, buffer, &in) != 1) {
    return std::nullopt;
  }
  return in.s_addr;
}

std::uint32_t HostOrderOf(Ipv4Address address) {
  return ntohl(address);
}

Ipv4Address NetworkOrderOf(std::uint32_t host_order) {
  return htonl(host_order);
}

}  // namespace platform
