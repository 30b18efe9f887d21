/*
 * Answers questions about the host's IPv4 interfaces and its neighbours from getifaddrs and ARP
 * ioctls. ForEachInterface walks one snapshot of the interface list, frees it, and the public
 * queries filter its entries by family and flags. A neighbour's hardware address is found in two
 * steps: StartResolution sends an empty datagram so the kernel issues an ARP request, and
 * KnownHardwareAddress later reads the neighbour table through SIOCGARP without waiting. Addresses
 * stay in network byte order, as sockaddr_in holds them.
 */
#include "platform/host_network.h"

#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <net/if_arp.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "platform/socket.h"

namespace platform {

namespace {

constexpr std::uint16_t kDiscardPort = 9;

// Walks the interface list; visit returns true to stop early.
template <typename Visit>
void ForEachInterface(Visit visit) {
  ifaddrs* list = nullptr;
  // On failure nothing is visited, so every query returns its empty or zero result.
  if (::getifaddrs(&list) != 0) {
    return;
  }
  for (ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
    // Entries without an address are skipped, so every visitor may dereference ifa_addr.
    if (entry->ifa_addr != nullptr && visit(*entry)) {
      break;
    }
  }
  ::freeifaddrs(list);
}

// Looks remote up in the neighbour table of device; empty when it has no valid entry.
std::vector<std::uint8_t> LookUpNeighbour(const std::string& device, Ipv4Address remote) {
  std::vector<std::uint8_t> hardware;
  SocketHandle query = CreateUdpSocket();
  if (query == kInvalidSocket) {
    return hardware;
  }
  arpreq request{};
  auto* protocol_address = reinterpret_cast<sockaddr_in*>(&request.arp_pa);
  protocol_address->sin_family = AF_INET;
  protocol_address->sin_addr.s_addr = remote;
  // The request is zeroed and at most size-1 bytes are copied, so the device name stays
  // nul-terminated even when it is too long.
  device.copy(request.arp_dev, sizeof request.arp_dev - 1);
  // ATF_COM marks a completed entry; a pending or failed lookup leaves the result empty.
  if (::ioctl(query, SIOCGARP, &request) == 0 && (request.arp_flags & ATF_COM) != 0) {
    hardware.assign(request.arp_ha.sa_data, request.arp_ha.sa_data + 6);
  }
  CloseSocket(query);
  return hardware;
}

// Makes the kernel resolve remote: an empty datagram to the discard port cannot
// leave before the neighbour is known, so the kernel sends an ARP request first.
void TriggerResolution(Ipv4Address local, Ipv4Address remote) {
  SocketHandle trigger = CreateUdpSocket();
  if (trigger == kInvalidSocket) {
    return;
  }
  // Binding to local makes it the datagram's source address; if binding fails nothing is sent.
  if (BindSocket(trigger, local, 0)) {
    SendDatagram(trigger, {}, remote, kDiscardPort);
  }
  CloseSocket(trigger);
}

}  // namespace

std::vector<Ipv4Address> LocalInterfaceAddresses() {
  std::vector<Ipv4Address> addresses;
  ForEachInterface([&](const ifaddrs& entry) {
    // Both listings keep only IPv4 entries of interfaces that are up and not loopback.
    if (entry.ifa_addr->sa_family == AF_INET && (entry.ifa_flags & IFF_UP) != 0 &&
        (entry.ifa_flags & IFF_LOOPBACK) == 0) {
      addresses.push_back(reinterpret_cast<const sockaddr_in*>(entry.ifa_addr)->sin_addr.s_addr);
    }
    return false;
  });
  return addresses;
}

std::vector<LocalInterface> LocalInterfaces() {
  std::vector<LocalInterface> links;
  ForEachInterface([&](const ifaddrs& entry) {
    if (entry.ifa_addr->sa_family == AF_INET && (entry.ifa_flags & IFF_UP) != 0 &&
        (entry.ifa_flags & IFF_LOOPBACK) == 0) {
      LocalInterface link;
      link.Name = entry.ifa_name;
      link.Address = reinterpret_cast<const sockaddr_in*>(entry.ifa_addr)->sin_addr.s_addr;
      // Without a netmask the field stays 0, which makes StartResolution treat every remote as on
      // the subnet.
      if (entry.ifa_netmask != nullptr) {
        link.Netmask = reinterpret_cast<const sockaddr_in*>(entry.ifa_netmask)->sin_addr.s_addr;
      }
      links.push_back(link);
    }
    return false;
  });
  return links;
}

LocalInterface FindLocalInterface(Ipv4Address address) {
  LocalInterface found;
  ForEachInterface([&](const ifaddrs& entry) {
    // Unlike the listings, this matches any interface holding the address, down or loopback too,
    // and stops at the first.
    if (entry.ifa_addr->sa_family == AF_INET &&
        reinterpret_cast<const sockaddr_in*>(entry.ifa_addr)->sin_addr.s_addr == address) {
      found.Name = entry.ifa_name;
      found.Address = address;
      if (entry.ifa_netmask != nullptr) {
        found.Netmask = reinterpret_cast<const sockaddr_in*>(entry.ifa_netmask)->sin_addr.s_addr;
      }
      return true;
    }
    return false;
  });
  return found;
}

std::vector<std::uint8_t> KnownHardwareAddress(const LocalInterface& link, Ipv4Address remote) {
  return link.Name.empty() ? std::vector<std::uint8_t>() : LookUpNeighbour(link.Name, remote);
}

bool StartResolution(const LocalInterface& link, Ipv4Address remote) {
  if (link.Name.empty() || (remote & link.Netmask) != (link.Address & link.Netmask)) {
    return false;
  }
  TriggerResolution(link.Address, remote);
  return true;
}

HardwareAddress LocalAdapterHardwareAddress() {
  HardwareAddress hardware{};
  ForEachInterface([&](const ifaddrs& entry) {
    if (entry.ifa_addr->sa_family != AF_PACKET || (entry.ifa_flags & IFF_LOOPBACK) != 0) {
      return false;
    }
    const auto* link = reinterpret_cast<const sockaddr_ll*>(entry.ifa_addr);
    HardwareAddress candidate{};
    // Only six-byte link addresses count; an all-zero one is passed over, and a later adapter's
    // address overwrites an earlier one.
    if (link->sll_halen == candidate.size()) {
      std::copy_n(link->sll_addr, candidate.size(), candidate.begin());
      if (candidate != HardwareAddress{}) {
        hardware = candidate;
      }
    }
    return false;
  });
  return hardware;
}

}  // namespace platform
