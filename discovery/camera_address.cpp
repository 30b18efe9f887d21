/*
 * Decides which dotted IPv4 texts may be connected to, with a process-wide switch that lets tests
 * admit loopback.
 */
#include "discovery/camera_address.h"

#include <atomic>
#include <cstdint>
#include <optional>

#include "platform/ipv4.h"

namespace {

std::atomic<bool> g_loopback_allowed{false};

}  // namespace

void AllowLoopbackCamerasForTesting() {
  g_loopback_allowed = true;
}

bool IsCameraAddress(std::string_view text) {
  std::optional<platform::Ipv4Address> address = platform::ParseIpv4(text);
  if (!address) {
    return false;
  }
  const std::uint32_t host = platform::HostOrderOf(*address);
  const std::uint32_t first_octet = host >> 24;
  if (first_octet == 127) {
    return g_loopback_allowed;
  }
  return first_octet != 0 && (first_octet >> 4) != 0xE && host != 0xFFFFFFFFu;
}
