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

// The IPv4 addresses of the interfaces that are up and not loopback, in the
// kernel's order. (The host's own name resolves to a loopback address on many
// Linux systems, so the interfaces are enumerated instead.)
std::vector<Ipv4Address> LocalInterfaceAddresses();

// The interface that holds a local address.
struct LocalInterface {
  std::string Name;  // empty when no interface holds the address
  Ipv4Address Address = 0;
  Ipv4Address Netmask = 0;
};

LocalInterface FindLocalInterface(Ipv4Address address);

// Every IPv4 address of an interface that is up and not loopback, with its
// interface, in the kernel's order (an interface with two addresses comes twice).
std::vector<LocalInterface> LocalInterfaces();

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
