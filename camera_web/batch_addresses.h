#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <unordered_set>
#include <vector>

#include "camera_web/network_settings_rules.h"

// The addresses for cameras that are readdressed together, one each, or why
// there are none.
struct BatchAddressPlan {
  std::vector<std::uint32_t> Addresses;  // host order, ascending; empty when refused
  // The first address or the mask would cut the cameras off (FindCutOffSettings),
  // or too few addresses are free (Field IpAddress: the first address is the one
  // to change).
  std::optional<CutOffSetting> Refusal;
};

// count consecutive addresses from first_host on, all in first_host's subnet
// (mask_host): the subnet's network and broadcast addresses, addresses that no
// camera could be reached at, and the used ones are skipped. All values in host
// order (first octet in the most significant byte).
BatchAddressPlan PlanBatchAddresses(std::uint32_t first_host, std::uint32_t mask_host,
                                    std::size_t count,
                                    const std::unordered_set<std::uint32_t>& used_host);
