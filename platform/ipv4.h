#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// An IPv4 address in network byte order, as the socket calls take it.
using Ipv4Address = std::uint32_t;

// "a.b.c.d" for an address in network byte order.
std::string FormatIpv4(Ipv4Address address);

// Parses strict dotted-decimal text (four numbers 0..255); nothing for anything else.
std::optional<Ipv4Address> ParseIpv4(std::string_view text);

// The address as a number with its first octet in the most significant byte, as
// address entry fields take it, and back.
std::uint32_t HostOrderOf(Ipv4Address address);
Ipv4Address NetworkOrderOf(std::uint32_t host_order);

}  // namespace platform
