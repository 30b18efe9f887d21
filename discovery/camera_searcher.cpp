#include "discovery/camera_searcher.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <utility>

#include "discovery/pending_resolutions.h"
#include "discovery/ssdp.h"
#include "discovery/vendor_broadcast.h"
#include "discovery/ws_discovery.h"
#include "platform/debug_output.h"
#include "platform/system_clock.h"
#include "platform/thread_start.h"

namespace {

using platform::kInvalidSocket;
using platform::SocketHandle;

constexpr auto kReceiveWait = std::chrono::milliseconds(1000);
constexpr std::uint8_t kMulticastTtl = 4;
// Every camera answers a probe at once. The system's default receive buffer
// holds about 90 ProbeMatches (each takes some 2 KB of it), so a burst from a
// few hundred cameras would overflow it before the receive thread, which reads
// the replies one at a time and reports each camera, has read them.
constexpr int kDiscoveryReceiveBufferBytes = 2 * 1024 * 1024;
const platform::Ipv4Address kDiscoveryMulticastGroup = *platform::ParseIpv4("239.255.255.250");

enum class DiscoveryMethod { WsDiscovery, Ssdp, VendorBroadcast };

// The sender's hardware address for a handler: at once from the neighbour
// table; for a sender on the interface's subnet that is not there, once the
// kernel has resolved it, from the thread's pending resolutions, while the
// thread goes on with other datagrams. A sender behind a router, or one that
// does not resolve in time, is dropped.
SenderMacLookup MacLookupFor(SocketThreadData& data, PendingResolutions& pending,
                             platform::Ipv4Address sender) {
  return [&data, &pending, sender](const MacReport& report) {
    std::string mac = MacTextOf(platform::KnownHardwareAddress(data.Link, sender));
    if (!mac.empty()) {
      pending.ReportEarlier(sender, mac);
      report(mac);
    } else if (platform::StartResolution(data.Link, sender)) {
      pending.Add(sender, report, PendingResolutions::Clock::now());
    }
  };
}

void DispatchDatagram(DiscoveryMethod method, SocketThreadData& data, PendingResolutions& pending,
                      const std::array<std::uint8_t, kReceiveBufferSize>& buffer,
                      std::size_t length, platform::Ipv4Address sender) {
  CCameraSearcher* searcher = data.Searcher;
  std::string sender_text = platform::FormatIpv4(sender);
  if (method == DiscoveryMethod::VendorBroadcast) {
    searcher->m_handlers.Broadcast(sender_text, buffer, searcher);
    return;
  }
  SenderMacLookup mac = MacLookupFor(data, pending, sender);
  std::string_view text(reinterpret_cast<const char*>(buffer.data()), length);
  if (method == DiscoveryMethod::WsDiscovery) {
    searcher->m_handlers.WsDiscovery(mac, sender_text, searcher, text);
  } else {
    searcher->m_handlers.Ssdp(mac, text, sender_text, searcher);
  }
}

// The wait for the next datagram: a full second, or until the pending
// resolutions are due to be looked at again.
std::chrono::milliseconds ReceiveWait(const PendingResolutions& pending) {
  std::optional<PendingResolutions::Clock::time_point> next_poll = pending.NextPoll();
  if (!next_poll) {
    return kReceiveWait;
  }
  auto until_poll =
      std::chrono::ceil<std::chrono::milliseconds>(*next_poll - PendingResolutions::Clock::now());
  return std::clamp(until_poll, std::chrono::milliseconds(0), kReceiveWait);
}

void ReceiveThread(DiscoveryMethod method, SocketThreadData* data) {
  data->Started.Set();
  std::array<std::uint8_t, kReceiveBufferSize> buffer;
  PendingResolutions pending([data](platform::Ipv4Address sender) {
    return platform::KnownHardwareAddress(data->Link, sender);
  });
  while (!data->Stop.IsSet()) {
    pending.Poll(PendingResolutions::Clock::now());
    if (platform::WaitReadable(data->Socket, ReceiveWait(pending)) !=
        platform::WaitOutcome::Ready) {
      continue;
    }
    if (data->Stop.IsSet()) {
      break;
    }
    buffer.fill(0);
    platform::Ipv4Address sender = 0;
    int length = platform::ReceiveDatagram(
        data->Socket, std::span(buffer.data(), kReceiveBufferSize - 1), &sender);
    if (length <= 0) {
      continue;
    }
    if (data->Stop.IsSet()) {
      break;
    }
    DispatchDatagram(method, *data, pending, buffer, static_cast<std::size_t>(length), sender);
  }
  data->Stopped.Set();
}

void StartReceiveThread(CCameraSearcher* searcher, DiscoveryMethod method,
                        CCameraSearcher::SocketThreads& threads, SocketHandle socket,
                        const platform::LocalInterface& link, std::uint16_t port) {
  auto data = std::make_unique<SocketThreadData>();
  data->Searcher = searcher;
  data->Socket = socket;
  data->InterfaceAddress = link.Address;
  data->Link = link;
  data->Port = port;
  SocketThreadData* started = data.get();
  threads.push_back(std::move(data));
  // A thread that cannot be started leaves this interface without that kind of
  // receive thread; the array holds only threads that run.
  if (!platform::TryStartThread(started->Thread, ReceiveThread, method, started)) {
    threads.pop_back();
    return;
  }
  started->Started.Wait();
}

// The WS-Discovery and SSDP sockets: bound to the interface address, where the
// unicast replies to their multicast probes arrive.
void OpenMulticastProbeSockets(CCameraSearcher* searcher, DiscoveryMethod method,
                               std::vector<SocketHandle>& sockets,
                               CCameraSearcher::SocketThreads& threads, std::uint16_t port) {
  for (std::size_t i = 0; i < searcher->m_local_addrs.size(); ++i) {
    platform::Ipv4Address address = searcher->m_local_addrs[i];
    sockets[i] = platform::CreateUdpSocket();
    if (sockets[i] == kInvalidSocket || !platform::SetReuseAddress(sockets[i], true)) {
      continue;
    }
    platform::SetMulticastTtl(sockets[i], kMulticastTtl);
    platform::SetReceiveBufferSize(sockets[i], kDiscoveryReceiveBufferBytes);
    platform::BindSocket(sockets[i], address, port);
    StartReceiveThread(searcher, method, threads, sockets[i], searcher->m_local_interfaces[i],
                       port);
  }
}

void OpenVendorSockets(CCameraSearcher* searcher) {
  auto& sockets = searcher->m_UDP_BROADCAST_SEND_socks;
  for (std::size_t i = 0; i < searcher->m_local_addrs.size(); ++i) {
    platform::Ipv4Address address = searcher->m_local_addrs[i];
    sockets[i] = platform::CreateUdpSocket();
    if (sockets[i] == kInvalidSocket || !platform::SetReuseAddress(sockets[i], true)) {
      continue;
    }
    if (!platform::SetMulticastTtl(sockets[i], kMulticastTtl)) {
      platform::DebugPrint("m_UDP_BROADCAST_SEND_socks setting failed...\n");
    }
    platform::SetBroadcast(sockets[i], true);
    platform::SetReceiveBufferSize(sockets[i], kDiscoveryReceiveBufferBytes);
    if (!platform::BindToInterfacePort(sockets[i], address, kVendorBroadcastPort)) {
      platform::DebugPrint("bind m_UDP_BROADCAST_SEND_socks failed...\n");
    }
    StartReceiveThread(searcher, DiscoveryMethod::VendorBroadcast,
                       searcher->m_UDP_BROADCAST_threads, sockets[i],
                       searcher->m_local_interfaces[i], kVendorBroadcastPort);
  }
}

void SendMulticastProbe(CCameraSearcher* searcher, const std::vector<SocketHandle>& sockets,
                        std::string_view message, std::uint16_t port) {
  std::span bytes(reinterpret_cast<const std::uint8_t*>(message.data()), message.size());
  for (std::size_t i = 0; i < searcher->m_local_addrs.size(); ++i) {
    if (sockets[i] == kInvalidSocket ||
        !platform::SetMulticastInterface(sockets[i], searcher->m_local_addrs[i])) {
      continue;
    }
    platform::SendDatagram(sockets[i], bytes, kDiscoveryMulticastGroup, port);
  }
}

void StopReceiveThreads(CCameraSearcher::SocketThreads& threads,
                        std::vector<SocketHandle>& sockets) {
  for (auto& data : threads) {
    data->Stop.Set();
    data->Stopped.Wait();
    data->Thread.join();
  }
  threads.clear();
  for (SocketHandle& socket : sockets) {
    platform::CloseSocket(socket);
  }
  sockets.clear();
}

void UseInterfaces(CCameraSearcher* searcher, std::vector<platform::LocalInterface> interfaces) {
  searcher->m_local_addrs.clear();
  for (const platform::LocalInterface& entry : interfaces) {
    searcher->m_local_addrs.push_back(entry.Address);
  }
  CameraTableLock lock(*searcher);
  searcher->m_local_interfaces = std::move(interfaces);
}

void OpenDiscoverySockets(CCameraSearcher* searcher) {
  std::size_t count = searcher->m_local_addrs.size();
  searcher->m_WS_DISCOVERY_socks.assign(count, kInvalidSocket);
  searcher->m_SSDP_socks.assign(count, kInvalidSocket);
  searcher->m_UDP_BROADCAST_SEND_socks.assign(count, kInvalidSocket);

  OpenMulticastProbeSockets(searcher, DiscoveryMethod::WsDiscovery, searcher->m_WS_DISCOVERY_socks,
                            searcher->m_WS_DISCOVERY_threads, kWsDiscoveryPort);
  OpenMulticastProbeSockets(searcher, DiscoveryMethod::Ssdp, searcher->m_SSDP_socks,
                            searcher->m_SSDP_threads, kSsdpPort);
  OpenVendorSockets(searcher);
}

// Every receive thread is told to stop before the first is waited for, so that
// all wind down at once; a socket is closed only once its thread has ended.
void CloseDiscoverySockets(CCameraSearcher* searcher) {
  for (auto* threads : {&searcher->m_WS_DISCOVERY_threads, &searcher->m_SSDP_threads,
                        &searcher->m_UDP_BROADCAST_threads}) {
    for (auto& data : *threads) {
      data->Stop.Set();
      platform::InterruptWaits(data->Socket);  // rather than the end of its 1 s wait
    }
  }
  StopReceiveThreads(searcher->m_WS_DISCOVERY_threads, searcher->m_WS_DISCOVERY_socks);
  StopReceiveThreads(searcher->m_SSDP_threads, searcher->m_SSDP_socks);
  StopReceiveThreads(searcher->m_UDP_BROADCAST_threads, searcher->m_UDP_BROADCAST_SEND_socks);
}

// The kernel's order of the addresses plays no part: only what they are.
bool SameAddresses(std::vector<platform::LocalInterface> a,
                   std::vector<platform::LocalInterface> b) {
  std::sort(a.begin(), a.end());
  std::sort(b.begin(), b.end());
  return a == b;
}

}  // namespace

DiscoveryHandlers StandardDiscoveryHandlers() {
  return {HandleWsDiscoveryReply, HandleSsdpReply, HandleBroadcastReply};
}

CCameraSearcher* CreateSearcher(const SearcherConfig& config) {
  auto* searcher = new CCameraSearcher;
  searcher->m_host = config.Host;
  searcher->m_camera_worker = config.CameraWorker;
  searcher->m_handlers = config.Handlers;
  searcher->m_interface_names = config.InterfaceNames;
  UseInterfaces(searcher, SearchedInterfaces(searcher->m_interface_names));
  // Before any receive thread runs: the vendor threads read it for every reply.
  searcher->m_local_mac = platform::LocalAdapterHardwareAddress();
  OpenDiscoverySockets(searcher);
  return searcher;
}

bool RefreshInterfaces(CCameraSearcher* searcher) {
  if (searcher == nullptr) {
    return false;
  }
  std::vector<platform::LocalInterface> now = SearchedInterfaces(searcher->m_interface_names);
  if (SameAddresses(now, searcher->m_local_interfaces)) {
    return false;
  }
  // Only this thread sends on the sockets; once the receive threads have ended,
  // nothing else touches them or the address list.
  CloseDiscoverySockets(searcher);
  UseInterfaces(searcher, std::move(now));
  OpenDiscoverySockets(searcher);
  return true;
}

void DestroySearcher(CCameraSearcher*& searcher) {
  if (searcher == nullptr) {
    return;
  }
  CloseDiscoverySockets(searcher);
  {
    CameraTableLock lock(*searcher);
    ClearCameras(lock);
  }
  searcher->m_retired_workers.Finish();
  delete searcher;
  searcher = nullptr;
}

void SendProbes(CCameraSearcher* searcher) {
  if (searcher == nullptr) {
    return;
  }
  auto stamp = static_cast<unsigned>(platform::MillisecondsSinceSystemStart() % 0xFFFF);
  SendMulticastProbe(searcher, searcher->m_WS_DISCOVERY_socks, BuildProbeMessage(stamp),
                     kWsDiscoveryPort);
  SendMulticastProbe(searcher, searcher->m_SSDP_socks, kMSearchRequest, kSsdpPort);
  SendBroadcast(searcher, kBroadcastTarget, kSearchRequestPayload);
}

bool IsOutsideLocalSubnets(CameraTableLock& lock, std::string_view ip) {
  const std::vector<platform::LocalInterface>& interfaces = lock.Searcher().m_local_interfaces;
  std::optional<platform::Ipv4Address> address = platform::ParseIpv4(ip);
  if (!address || interfaces.empty()) {
    return false;
  }
  return std::none_of(interfaces.begin(), interfaces.end(), [&](const auto& link) {
    return (*address & link.Netmask) == (link.Address & link.Netmask);
  });
}

std::vector<platform::LocalInterface> SearchedInterfaces(const std::vector<std::string>& names) {
  std::vector<platform::LocalInterface> interfaces = platform::LocalInterfaces();
  if (!names.empty()) {
    std::erase_if(interfaces, [&](const platform::LocalInterface& link) {
      return std::find(names.begin(), names.end(), link.Name) == names.end();
    });
  }
  return interfaces;
}

CCameraSearcher* CreateTableOnlySearcher(const SearcherConfig& config) {
  auto* searcher = new CCameraSearcher;
  searcher->m_host = config.Host;
  searcher->m_camera_worker = config.CameraWorker;
  searcher->m_handlers = config.Handlers;
  return searcher;
}
