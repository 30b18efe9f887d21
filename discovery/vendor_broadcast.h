#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "platform/host_network.h"

class CCameraSearcher;

// The maker's UDP protocol on port 8992: a 24-byte header (identifier, target
// and sender hardware address, big-endian payload length) and a payload.

inline constexpr std::array<std::uint8_t, 10> kVendorProtocolId = {0x14, 0x19, 0xD6, 0x8A, 0x1D,
                                                                   0xDF, 0x11, 0xBF, 0xA1, 0x0F};
inline constexpr std::size_t kVendorHeaderSize = 24;
inline constexpr platform::HardwareAddress kBroadcastTarget = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
inline constexpr std::array<std::uint8_t, 2> kSearchRequestPayload = {0x02, 0x01};

// The header followed by the payload.
std::vector<std::uint8_t> BuildVendorPacket(const platform::HardwareAddress& target,
                                            const platform::HardwareAddress& sender,
                                            std::span<const std::uint8_t> payload);

// Sends one packet from m_local_mac to target on every vendor socket, to
// 255.255.255.255 port 8992 (main window's thread). A null searcher sends nothing.
void SendBroadcast(CCameraSearcher* searcher, const platform::HardwareAddress& target,
                   std::span<const std::uint8_t> payload);

// Handles one datagram received on port 8992 (vendor receive threads).
void HandleBroadcastReply(std::string_view sender, std::span<const std::uint8_t> buffer,
                          CCameraSearcher* searcher);
