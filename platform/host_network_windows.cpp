/*
 * Answers the same host network questions on Windows through the IP Helper API. ForEachAdapter
 * fetches one snapshot of the adapter list into a buffer and visits each adapter; Ipv4Entries
 * turns every IPv4 unicast address into an entry carrying name, address, netmask derived from the
 * prefix length and interface index. The index links the two steps of neighbour lookup:
 * StartResolution sends an empty datagram so the system issues an ARP request, and
 * KnownHardwareAddress later finds the answer in the neighbour table by index and address. An
 * index of 0 marks an interface that was not found.
 */
#include "platform/host_network.h"

// winsock2.h before windows.h; iphlpapi.h after both.
#include <winsock2.h>
#include <ws2ipdef.h>

#include <windows.h>

#include <iphlpapi.h>
#include <netioapi.h>

#include <algorithm>
#include <vector>

#include "platform/socket.h"
#include "platform/win32_support_windows.h"

namespace platform {

namespace {

constexpr std::uint16_t kDiscardPort = 9;

// Walks the adapter list of family (AF_INET, or AF_UNSPEC for every adapter).
template <typename Visit>
void ForEachAdapter(ULONG family, Visit visit) {
  const ULONG flags = GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER;
  // A first guess; GetAdaptersAddresses writes the needed size back into size when the buffer is
  // too small.
  ULONG size = 16 * 1024;
  std::vector<unsigned char> buffer;
  ULONG result = ERROR_BUFFER_OVERFLOW;
  // The list may grow between the two calls: a few tries with the size asked for.
  for (int attempt = 0; attempt < 4 && result == ERROR_BUFFER_OVERFLOW; ++attempt) {
    buffer.resize(size);
    result = ::GetAdaptersAddresses(family, flags, nullptr,
                                    reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()), &size);
  }
  // After four overflows, or any other error, nothing is visited.
  if (result != NO_ERROR) {
    return;
  }
  for (const auto* adapter = reinterpret_cast<const IP_ADAPTER_ADDRESSES*>(buffer.data());
       adapter != nullptr; adapter = adapter->Next) {
    visit(*adapter);
  }
}

Ipv4Address MaskOfPrefix(unsigned length) {
  // The shift by 32 for a zero length would be undefined, so 0 gives an empty mask; 24 gives
  // 0xFFFFFF00, then htonl puts it in network order, and lengths above 32 count as 32.
  std::uint32_t host_order = length == 0 ? 0 : ~std::uint32_t{0} << (32 - std::min(length, 32u));
  return htonl(host_order);
}

struct Ipv4Entry {
  LocalInterface Interface;
  bool UpAndNotLoopback = false;
};

// Every IPv4 address of the host with its adapter, in enumeration order.
std::vector<Ipv4Entry> Ipv4Entries() {
  std::vector<Ipv4Entry> entries;
  ForEachAdapter(AF_INET, [&](const IP_ADAPTER_ADDRESSES& adapter) {
    for (const auto* unicast = adapter.FirstUnicastAddress; unicast != nullptr;
         unicast = unicast->Next) {
      const sockaddr* address = unicast->Address.lpSockaddr;
      if (address == nullptr || address->sa_family != AF_INET) {
        continue;
      }
      Ipv4Entry entry;
      // The adapter's display name, not a device name; lookups here go by index instead.
      entry.Interface.Name = win32::Utf8Text(adapter.FriendlyName ? adapter.FriendlyName : L"");
      entry.Interface.Address = reinterpret_cast<const sockaddr_in*>(address)->sin_addr.s_addr;
      entry.Interface.Netmask = MaskOfPrefix(unicast->OnLinkPrefixLength);
      // Read by KnownHardwareAddress and StartResolution, which treat 0 as no interface.
      entry.Interface.Index = adapter.IfIndex;
      entry.UpAndNotLoopback =
          adapter.OperStatus == IfOperStatusUp && adapter.IfType != IF_TYPE_SOFTWARE_LOOPBACK;
      entries.push_back(entry);
    }
  });
  return entries;
}

// Makes the system resolve remote: an empty datagram to the discard port cannot
// leave before the neighbour is known, so the system sends an ARP request first.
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

}  // namespace

std::vector<LocalInterface> LocalInterfaces() {
  std::vector<LocalInterface> found;
  for (const Ipv4Entry& entry : Ipv4Entries()) {
    if (entry.UpAndNotLoopback) {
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
  std::vector<std::uint8_t> hardware;
  // An interface from a failed FindLocalInterface has index 0 and yields an empty result.
  if (link.Index == 0) {
    return hardware;
  }
  MIB_IPNET_TABLE2* table = nullptr;
  // The system allocates the table; FreeMibTable releases it once the rows are read.
  if (::GetIpNetTable2(AF_INET, &table) != NO_ERROR) {
    return hardware;
  }
  for (ULONG i = 0; i < table->NumEntries; ++i) {
    const MIB_IPNET_ROW2& row = table->Table[i];
    // Incomplete and unreachable entries hold no address yet.
    if (row.InterfaceIndex == link.Index && row.Address.Ipv4.sin_addr.s_addr == remote &&
        row.State != NlnsUnreachable && row.State != NlnsIncomplete &&
        row.PhysicalAddressLength == 6) {
      hardware.assign(row.PhysicalAddress, row.PhysicalAddress + 6);
      break;
    }
  }
  ::FreeMibTable(table);
  return hardware;
}

bool StartResolution(const LocalInterface& link, Ipv4Address remote) {
  // Same subnet test as on Linux: remote and local must agree under the netmask, else no ARP
  // request is possible.
  if (link.Index == 0 || (remote & link.Netmask) != (link.Address & link.Netmask)) {
    return false;
  }
  TriggerResolution(link.Address, remote);
  return true;
}

HardwareAddress LocalAdapterHardwareAddress() {
  HardwareAddress hardware{};
  ForEachAdapter(AF_UNSPEC, [&](const IP_ADAPTER_ADDRESSES& adapter) {
    if (adapter.IfType == IF_TYPE_SOFTWARE_LOOPBACK ||
        adapter.PhysicalAddressLength != hardware.size()) {
      return;
    }
    HardwareAddress candidate{};
    std::copy_n(adapter.PhysicalAddress, candidate.size(), candidate.begin());
    if (candidate != HardwareAddress{}) {
      hardware = candidate;
    }
  });
  return hardware;
}

}  // namespace platform
