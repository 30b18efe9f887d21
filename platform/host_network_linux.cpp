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
#include <functional>
#include <map>
#include <string_view>

#include "platform/socket.h"

namespace platform {

namespace {

constexpr std::uint16_t kDiscardPort = 9;

// Walks the interface list: its entries that have an address.
template <typename Visit>
void ForEachInterface(Visit visit) {
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) {
    return;
  }
  for (ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
    if (entry->ifa_addr != nullptr) {
      visit(*entry);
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
  device.copy(request.arp_dev, sizeof request.arp_dev - 1);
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
  if (BindSocket(trigger, local, 0)) {
    SendDatagram(trigger, {}, remote, kDiscardPort);
  }
  CloseSocket(trigger);
}

struct Ipv4Entry {
  LocalInterface Interface;
  unsigned Flags = 0;
};

// Every IPv4 address of the host with its interface, from one walk of the list.
std::vector<Ipv4Entry> Ipv4Entries() {
  std::vector<Ipv4Entry> entries;
  std::map<std::string, unsigned, std::less<>> indexes;  // of every link, by device name
  ForEachInterface([&](const ifaddrs& entry) {
    if (entry.ifa_addr->sa_family == AF_PACKET) {
      indexes[entry.ifa_name] =
          static_cast<unsigned>(reinterpret_cast<const sockaddr_ll*>(entry.ifa_addr)->sll_ifindex);
    } else if (entry.ifa_addr->sa_family == AF_INET) {
      Ipv4Entry found;
      found.Interface.Name = entry.ifa_name;
      found.Interface.Address =
          reinterpret_cast<const sockaddr_in*>(entry.ifa_addr)->sin_addr.s_addr;
      if (entry.ifa_netmask != nullptr) {
        found.Interface.Netmask =
            reinterpret_cast<const sockaddr_in*>(entry.ifa_netmask)->sin_addr.s_addr;
      }
      found.Flags = entry.ifa_flags;
      entries.push_back(found);
    }
  });
  for (Ipv4Entry& entry : entries) {
    // An address with a label ("eth0:1") belongs to the device before the colon.
    const std::string& name = entry.Interface.Name;
    auto index = indexes.find(std::string_view(name).substr(0, name.find(':')));
    if (index != indexes.end()) {
      entry.Interface.Index = index->second;
    }
  }
  return entries;
}

}  // namespace

std::vector<LocalInterface> LocalInterfaces() {
  std::vector<LocalInterface> found;
  for (const Ipv4Entry& entry : Ipv4Entries()) {
    if ((entry.Flags & IFF_UP) != 0 && (entry.Flags & IFF_LOOPBACK) == 0) {
      found.push_back(entry.Interface);
    }
  }
  return found;
}

LocalInterface FindLocalInterface(Ipv4Address address) {
  for (const Ipv4Entry& entry : Ipv4Entries()) {
    if (entry.Interface.Address == address) {
      return entry.Interface;
    }
  }
  return {};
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
      return;
    }
    const auto* link = reinterpret_cast<const sockaddr_ll*>(entry.ifa_addr);
    HardwareAddress candidate{};
    if (link->sll_halen == candidate.size()) {
      std::copy_n(link->sll_addr, candidate.size(), candidate.begin());
      if (candidate != HardwareAddress{}) {
        hardware = candidate;
      }
    }
  });
  return hardware;
}

}  // namespace platform
