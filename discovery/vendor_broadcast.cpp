#include "discovery/vendor_broadcast.h"

#include <algorithm>

#include "discovery/camera_searcher.h"
#include "platform/debug_output.h"

namespace {

const platform::Ipv4Address kLimitedBroadcast = *platform::ParseIpv4("255.255.255.255");

}  // namespace

std::vector<std::uint8_t> BuildVendorPacket(const platform::HardwareAddress& target,
                                            const platform::HardwareAddress& sender,
                                            std::span<const std::uint8_t> payload) {
  std::vector<std::uint8_t> packet(kVendorProtocolId.begin(), kVendorProtocolId.end());
  packet.insert(packet.end(), target.begin(), target.end());
  packet.insert(packet.end(), sender.begin(), sender.end());
  packet.push_back(static_cast<std::uint8_t>(payload.size() >> 8));
  packet.push_back(static_cast<std::uint8_t>(payload.size() & 0xFF));
  packet.insert(packet.end(), payload.begin(), payload.end());
  return packet;
}

void SendBroadcast(CCameraSearcher* searcher, const platform::HardwareAddress& target,
                   std::span<const std::uint8_t> payload) {
  if (searcher == nullptr) {
    return;
  }
  std::vector<std::uint8_t> packet = BuildVendorPacket(target, searcher->m_local_mac, payload);
  for (std::size_t i = 0; i < searcher->m_UDP_BROADCAST_SEND_socks.size(); ++i) {
    int result = platform::SendDatagramFrom(searcher->m_UDP_BROADCAST_SEND_socks[i], packet,
                                            searcher->m_local_addrs[i], kLimitedBroadcast,
                                            kVendorBroadcastPort);
    platform::DebugPrint("send broadcast : %d\n", result);
  }
}

void HandleBroadcastReply(std::string_view, std::span<const std::uint8_t>, CCameraSearcher*) {
  // Search replies are read once the protocol's reply handling exists.
}
