/*
 * Judges a camera's proposed static IPv4 settings, all as 32-bit values in host order with the
 * first octet in the top byte. FindCutOffSettings refuses settings that would leave the camera
 * unreachable, checking the address before the mask, and IsReachableAddress uses the same address
 * test. FindSettingsWarnings only reports choices that may be mistakes. Dotted turns values back
 * into dotted text for the messages.
 */
#include "camera_web/network_settings_rules.h"

#include "platform/ipv4.h"

namespace {

std::string Dotted(std::uint32_t host_order) {
  return platform::FormatIpv4(platform::NetworkOrderOf(host_order));
}

// Why the camera cannot be reached at ip_host; nothing when it can.
const char* UnreachableAddressReason(std::uint32_t ip_host) {
  if (ip_host == 0) {
    return "it stands for no address at all";
  }
  if (ip_host == 0xFFFFFFFFu) {
    return "it is the broadcast address, which means every device at once";
  }
  if ((ip_host >> 24) == 127) {
    return "it is a loopback address, which never leaves the camera";
  }
  // The top four bits are 1110 for 224 (0xE0) through 239 (0xEF).
  if ((ip_host >> 28) == 0xE) {
    return "it is a multicast address (224.0.0.0 to 239.255.255.255)";
  }
  return nullptr;
}

// A mask is contiguous when its zeros, counted from the low end, form one run:
// then adding one to the inverted mask carries through all of them.
bool IsContiguousMask(std::uint32_t mask_host) {
  std::uint32_t host_bits = ~mask_host;
  return mask_host != 0 && (host_bits & (host_bits + 1)) == 0;
}

}  // namespace

std::optional<CutOffSetting> FindCutOffSettings(std::uint32_t ip_host, std::uint32_t mask_host) {
  if (const char* reason = UnreachableAddressReason(ip_host)) {
    return CutOffSetting{CutOffField::IpAddress,
                         "The IP address " + Dotted(ip_host) +
                             " would cut the camera off the network: " + reason + "."};
  }
  if (!IsContiguousMask(mask_host)) {
    return CutOffSetting{CutOffField::SubnetMask,
                         "The subnet mask " + Dotted(mask_host) +
                             " would cut the camera off the network: a subnet mask is a run of "
                             "ones followed by zeros, such as 255.255.255.0."};
  }
  return std::nullopt;
}

bool IsReachableAddress(std::uint32_t ip_host) {
  return UnreachableAddressReason(ip_host) == nullptr;
}

std::vector<std::string> FindSettingsWarnings(std::uint32_t ip_host, std::uint32_t mask_host,
                                              std::uint32_t gateway_host,
                                              const std::string& used_by) {
  std::vector<std::string> warnings;
  if (!used_by.empty()) {
    warnings.push_back("The IP address " + Dotted(ip_host) + " is already used by " + used_by +
                       ": two cameras at one address get in each other's way.");
  }
  if (gateway_host != 0 && (gateway_host & mask_host) != (ip_host & mask_host)) {
    warnings.push_back("The default gateway " + Dotted(gateway_host) +
                       " is outside the subnet of " + Dotted(ip_host) + " with mask " +
                       Dotted(mask_host) + ": the camera cannot reach it.");
  }
  return warnings;
}
