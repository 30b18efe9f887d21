/*
 * Picks one address per camera when cameras are readdressed together. PlanBatchAddresses first
 * returns any refusal from FindCutOffSettings. It then counts upward from the first address within
 * that address's subnet. When too few addresses are left, it refuses the whole batch with a
 * message.
 */
#include "camera_web/batch_addresses.h"

#include <string>
#include <utility>

#include "platform/ipv4.h"

namespace {

std::string Dotted(std::uint32_t host_order) {
  return platform::FormatIpv4(platform::NetworkOrderOf(host_order));
}

std::string FreeAddressesText(std::size_t free) {
  if (free == 0) {
    return "no free address";
  }
  return "only " + std::to_string(free) + (free == 1 ? " free address" : " free addresses");
}

}  // namespace

BatchAddressPlan PlanBatchAddresses(std::uint32_t first_host, std::uint32_t mask_host,
                                    std::size_t count,
                                    const std::unordered_set<std::uint32_t>& used_host) {
  if (std::optional<CutOffSetting> cut_off = FindCutOffSettings(first_host, mask_host)) {
    return {{}, std::move(cut_off)};
  }
  const std::uint32_t network = first_host & mask_host;
  const std::uint32_t broadcast = network | ~mask_host;
  BatchAddressPlan plan;
  // 64 bits: a subnet may end at 255.255.255.255.
  for (std::uint64_t next = first_host; next <= broadcast && plan.Addresses.size() < count;
       ++next) {
    const auto address = static_cast<std::uint32_t>(next);
    if (address != network && address != broadcast && IsReachableAddress(address) &&
        !used_host.contains(address)) {
      plan.Addresses.push_back(address);
    }
  }
  if (plan.Addresses.size() < count) {
    plan.Refusal =
        CutOffSetting{CutOffField::IpAddress,
                      "The subnet of " + Dotted(first_host) + " with mask " + Dotted(mask_host) +
                          " has " + FreeAddressesText(plan.Addresses.size()) + " from " +
                          Dotted(first_host) + " on, and " + std::to_string(count) +
                          (count == 1 ? " camera needs one." : " cameras need one each.")};
    // A refused plan carries no partial list.
    plan.Addresses.clear();
  }
  return plan;
}
