#pragma once

#include <cstdint>
#include <string>

// The network settings that Assign IP gives one camera: what it sends and what
// the camera's new record carries.
struct NewNetworkSettings {
  std::uint8_t DhcpEnable = 0;  // 1: the camera takes its address by DHCP
  // Dotted-decimal texts. With DHCP on, the camera ignores them and its new
  // record keeps the address and settings it had.
  std::string Ip, NetMask, Gateway, Dns1, Dns2;
};

// How Assign IP ended for one camera.
enum class AssignIpOutcome {
  Applied,
  Failed,        // not sent, or the camera said it failed; also a camera that has left
  LoginRefused,  // the camera refused the user name and password
};
