#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Static settings that would leave a camera unreachable once it takes them: an
// address that no host can be reached at (0.0.0.0, 255.255.255.255, loopback
// 127.x.x.x, multicast 224.0.0.0 to 239.255.255.255) or a subnet mask that is not
// a run of ones followed by zeros (0.0.0.0 included). Gateway and DNS servers are
// not judged: a wrong one leaves the camera reachable on its own subnet.
enum class CutOffField { IpAddress, SubnetMask };

struct CutOffSetting {
  CutOffField Field;
  std::string Message;  // for the user, naming the value and why it is refused
};

// The first setting of the two, address before mask, that would cut the camera
// off; nothing when both are usable. Both values in host order (first octet in
// the most significant byte).
std::optional<CutOffSetting> FindCutOffSettings(std::uint32_t ip_host, std::uint32_t mask_host);

// Whether a camera that takes the address ip_host (host order) can be reached at it.
bool IsReachableAddress(std::uint32_t ip_host);

// Static settings that may be a mistake but can be meant: the address is one
// that another camera already has (its name in used_by, empty when it is free),
// or the gateway (not 0.0.0.0, which means none) lies outside the address's
// subnet. One sentence each for the user, naming the values; none when neither.
// Values in host order.
std::vector<std::string> FindSettingsWarnings(std::uint32_t ip_host, std::uint32_t mask_host,
                                              std::uint32_t gateway_host,
                                              const std::string& used_by);
