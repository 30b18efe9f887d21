#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/ipv4.h"

// What the host knows about its own network: interface addresses, neighbours'
// hardware addresses, its adapters' hardware addresses.
namespace platform {

using HardwareAddress = std::array<std::uint8_t, 6>;

// An interface with one of its IPv4 addresses. A socket bound to the device
// holds the interface's index, so a new interface under an old name and address
// is another one.
struct LocalInterface {
  std::string Name;  // empty when no interface holds the address
  Ipv4Address Address = 0;
  Ipv4Address Netmask = 0;
  unsigned Index = 0;

  friend bool operator==(const LocalInterface&, const LocalInterface&) = default;
  friend auto operator<=>(const LocalInterface&, const LocalInterface&) = default;
};

// The interfaces that are up and not loopback, one entry per IPv4 address, in
// the kernel's order. (The host's own name resolves to a loopback address on
// many Linux systems, so the interfaces are enumerated instead.)
std::vector<LocalInterface> LocalInterfaces();

// The interface that holds a local address.
LocalInterface FindLocalInterface(Ipv4Address address);

// The hardware address of remote as seen from the local interface link, as the
// kernel's neighbour table holds it now; empty when it is not there. Never waits.
std::vector<std::uint8_t> KnownHardwareAddress(const LocalInterface& link, Ipv4Address remote);

// Asks the kernel to resolve remote's hardware address (an ARP request), so that
// KnownHardwareAddress finds it once the answer is in. False, and nothing asked,
// for a remote outside the interface's subnet (one behind a router), which ARP
// cannot reach.
bool StartResolution(const LocalInterface& link, Ipv4Address remote);

// The hardware address of the last non-loopback adapter that has one, in
// enumeration order; all zero when there is none.
HardwareAddress LocalAdapterHardwareAddress();

}  // namespace platform
