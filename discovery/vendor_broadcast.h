#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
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
inline constexpr std::size_t kSetNetworkPayloadSize = 33;

// The header followed by the payload.
std::vector<std::uint8_t> BuildVendorPacket(const platform::HardwareAddress& target,
                                            const platform::HardwareAddress& sender,
                                            std::span<const std::uint8_t> payload);

// Sends one packet from m_local_mac to target on every vendor socket, to
// 255.255.255.255 port 8992 (main window's thread). A null searcher sends nothing.
void SendBroadcast(CCameraSearcher* searcher, const platform::HardwareAddress& target,
                   std::span<const std::uint8_t> payload);

// Six hexadecimal numbers of one or two digits joined by ":"; nothing otherwise.
std::optional<platform::HardwareAddress> ParseMacText(std::string_view text);

// The set-network-settings payload; nothing when an address is not dotted-decimal.
std::optional<std::array<std::uint8_t, kSetNetworkPayloadSize>> BuildSetNetworkPayload(
    bool dhcp, std::string_view ip, std::string_view mask, std::string_view gateway,
    std::string_view dns1, std::string_view dns2);

// Sends the set-network-settings message to the camera with the hardware address
// mac (MacAddress text) through SendBroadcast; no answer is expected. Returns
// false, sending nothing, when mac or an address cannot be read, or when mac is
// the broadcast address (which would configure every camera alike).
bool SendSetNetwork(CCameraSearcher* searcher, std::string_view mac, bool dhcp, std::string_view ip,
                    std::string_view mask, std::string_view gateway, std::string_view dns1,
                    std::string_view dns2);

// A camera's search reply, with the details it carries.
struct VendorSearchReply {
  std::string MacText;  // the sender field, in the MacAddress form
  std::string Uuid;     // "1419D68A-1DDF-11BF-A10F-" and the sender field's twelve digits
  std::string Model;
  std::string SerialNumber;
  std::string FirmwareVersion;
  std::uint8_t DhcpEnable = 0;
  // Dotted text; "0.0.0.0" when the reply lacks the item.
  std::string NetIp;
  std::string NetMask;
  std::string Gateway;
  std::string DnsIp1;
  std::string DnsIp2;

  bool operator==(const VendorSearchReply&) const = default;
};

// Reads buffer (the whole zero-filled receive buffer, or just the datagram:
// bytes past its end read as zero). Nothing unless it carries the protocol
// identifier, is addressed to local_mac and is a search reply.
std::optional<VendorSearchReply> ParseVendorSearchReply(std::span<const std::uint8_t> buffer,
                                                        const platform::HardwareAddress& local_mac);

// Handles one datagram received on port 8992 (vendor receive threads): reports
// the camera (port 80 when it is new) and fills the details of its records whose
// worker could not reach the camera's web interface (NeedUdpBroadcastData) or
// whose address is shared with other cameras (IsAddressShared).
void HandleBroadcastReply(std::string_view sender, std::span<const std::uint8_t> buffer,
                          CCameraSearcher* searcher);
