// The discovery engine on a private network: a host namespace with two links,
// one peer namespace on each.
#include <net/if_arp.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <atomic>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "discovery/camera_searcher.h"
#include "discovery/ssdp.h"
#include "discovery/vendor_broadcast.h"
#include "tests/support/netns_thread.h"
#include "tests/support/poll_until.h"
#include "tests/support/recording_host.h"
#include "tests/support/thread_start_failure.h"

using namespace std::chrono_literals;
using platform::SocketHandle;

namespace {

struct Datagram {
  std::vector<std::uint8_t> bytes;
  std::string sender;
};

// A UDP socket in a peer's namespace, bound to the any-address and port.
SocketHandle OpenPeerListener(const LabPeer& peer, std::uint16_t port, bool join_multicast) {
  SocketHandle socket = platform::kInvalidSocket;
  RunInNetworkNamespace(peer.Netns, [&] {
    socket = platform::CreateUdpSocket();
    platform::SetReuseAddress(socket, true);
    platform::SetBroadcast(socket, true);
    ASSERT_TRUE(platform::BindSocket(socket, htonl(INADDR_ANY), port));
    if (join_multicast) {
      ip_mreq membership{};
      membership.imr_multiaddr.s_addr = *platform::ParseIpv4("239.255.255.250");
      membership.imr_interface.s_addr = *platform::ParseIpv4(peer.Address);
      ASSERT_EQ(::setsockopt(socket, IPPROTO_IP, IP_ADD_MEMBERSHIP, &membership, sizeof membership),
                0);
    }
  });
  return socket;
}

// Every datagram that arrives within wait, each wait restarting after an arrival.
std::vector<Datagram> Drain(SocketHandle socket, std::chrono::milliseconds wait) {
  std::vector<Datagram> received;
  std::vector<std::uint8_t> buffer(65536);
  while (platform::WaitReadable(socket, wait) == platform::WaitOutcome::Ready) {
    platform::Ipv4Address sender = 0;
    int length = platform::ReceiveDatagram(socket, buffer, &sender);
    if (length >= 0) {
      received.push_back({{buffer.begin(), buffer.begin() + length}, platform::FormatIpv4(sender)});
    }
    wait = 300ms;
  }
  return received;
}

std::string ReadHostMac(const std::string& device) {
  std::ifstream file("/sys/class/net/" + device + "/address");
  std::string mac;
  file >> mac;
  return mac;
}

// The host's neighbour table entry for address on device: whether it is complete,
// and its removal, as when the kernel has let it go.
arpreq NeighbourRequest(const std::string& device, const std::string& address) {
  arpreq request{};
  auto* protocol_address = reinterpret_cast<sockaddr_in*>(&request.arp_pa);
  protocol_address->sin_family = AF_INET;
  protocol_address->sin_addr.s_addr = *platform::ParseIpv4(address);
  device.copy(request.arp_dev, sizeof request.arp_dev - 1);
  return request;
}
bool NeighbourKnown(const std::string& device, const std::string& address) {
  arpreq request = NeighbourRequest(device, address);
  SocketHandle query = platform::CreateUdpSocket();
  bool known = ::ioctl(query, SIOCGARP, &request) == 0 && (request.arp_flags & ATF_COM) != 0;
  platform::CloseSocket(query);
  return known;
}
void ForgetNeighbour(const std::string& device, const std::string& address) {
  arpreq request = NeighbourRequest(device, address);
  SocketHandle query = platform::CreateUdpSocket();
  EXPECT_EQ(::ioctl(query, SIOCDARP, &request), 0);
  platform::CloseSocket(query);
}

// Handlers that record what the receive threads hand over.
struct HandledDatagrams {
  std::mutex mutex;
  std::vector<std::string> ws_texts;
  std::vector<std::string> ws_macs;
  int broadcasts = 0;
};
HandledDatagrams g_handled;

DiscoveryHandlers RecordingHandlers() {
  DiscoveryHandlers handlers;
  handlers.WsDiscovery = [](const SenderMacLookup& mac, std::string_view, CCameraSearcher*,
                            std::string_view text) {
    std::string mac_text;
    mac([&](std::string_view known) { mac_text = known; });
    std::lock_guard lock(g_handled.mutex);
    g_handled.ws_texts.emplace_back(text);
    g_handled.ws_macs.push_back(mac_text);
  };
  handlers.Ssdp = [](const SenderMacLookup&, std::string_view, std::string_view, CCameraSearcher*) {
  };
  handlers.Broadcast = [](std::string_view, std::span<const std::uint8_t> buffer,
                          CCameraSearcher*) {
    std::lock_guard lock(g_handled.mutex);
    // The whole zero-filled buffer is handed over, whatever the datagram's length.
    EXPECT_EQ(buffer.size(), kReceiveBufferSize);
    ++g_handled.broadcasts;
  };
  return handlers;
}

// Whether condition holds over the handled datagrams, checked under their lock.
template <typename Condition>
bool WaitForHandled(Condition condition, std::chrono::milliseconds timeout) {
  return PollUntil(
      [&] {
        std::lock_guard lock(g_handled.mutex);
        return condition();
      },
      timeout);
}

class EngineTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(lab.HostAddresses.size(), 2u);
    ASSERT_EQ(lab.Peers.size(), 2u);
  }
  void TearDown() override { DestroySearcher(searcher); }

  CCameraSearcher* Create(DiscoveryHandlers handlers = StandardDiscoveryHandlers()) {
    searcher = CreateSearcher({&host, IdleCameraWorker, handlers});
    return searcher;
  }

  Lab lab = CurrentLab();
  RecordingHost host;
  CCameraSearcher* searcher = nullptr;
};

TEST_F(EngineTest, TwoInterfacesGetSixSocketsAndSixReceiveThreads) {
  Create();
  std::vector<std::string> addresses;
  for (auto address : searcher->m_local_addrs) {
    addresses.push_back(platform::FormatIpv4(address));
  }
  EXPECT_EQ(addresses, lab.HostAddresses);
  for (const auto* sockets : {&searcher->m_WS_DISCOVERY_socks, &searcher->m_SSDP_socks,
                              &searcher->m_UDP_BROADCAST_SEND_socks}) {
    ASSERT_EQ(sockets->size(), 2u);
    EXPECT_NE((*sockets)[0], platform::kInvalidSocket);
    EXPECT_NE((*sockets)[1], platform::kInvalidSocket);
  }
  EXPECT_EQ(searcher->m_WS_DISCOVERY_threads.size(), 2u);
  EXPECT_EQ(searcher->m_SSDP_threads.size(), 2u);
  EXPECT_EQ(searcher->m_UDP_BROADCAST_threads.size(), 2u);
  EXPECT_EQ(searcher->m_UDP_BROADCAST_threads[1]->InterfaceAddress, searcher->m_local_addrs[1]);

  // The last adapter with a hardware address is the second link.
  std::string local_mac = FormatMacText(searcher->m_local_mac);
  std::string expected = ReadHostMac("lan1");
  std::transform(expected.begin(), expected.end(), expected.begin(), ::toupper);
  EXPECT_EQ(local_mac, expected);
}

TEST_F(EngineTest, OneProbeRoundSendsEachProbeOncePerInterface) {
  struct Listeners {
    SocketHandle ws, ssdp, vendor;
  };
  std::vector<Listeners> listeners;
  for (const LabPeer& peer : lab.Peers) {
    listeners.push_back({OpenPeerListener(peer, kWsDiscoveryPort, true),
                         OpenPeerListener(peer, kSsdpPort, true),
                         OpenPeerListener(peer, kVendorBroadcastPort, false)});
  }
  Create();
  SendProbes(searcher);

  for (std::size_t i = 0; i < lab.Peers.size(); ++i) {
    SCOPED_TRACE("peer on link " + std::to_string(lab.Peers[i].Link));
    const std::string& host_address = lab.HostAddresses[lab.Peers[i].Link];

    std::vector<Datagram> probes = Drain(listeners[i].ws, 3000ms);
    ASSERT_EQ(probes.size(), 1u);
    EXPECT_EQ(probes[0].bytes.size(), 803u);
    EXPECT_EQ(probes[0].sender, host_address);

    std::vector<Datagram> searches = Drain(listeners[i].ssdp, 3000ms);
    ASSERT_EQ(searches.size(), 1u);
    EXPECT_EQ(std::string(searches[0].bytes.begin(), searches[0].bytes.end()), kMSearchRequest);
    EXPECT_EQ(searches[0].sender, host_address);

    std::vector<Datagram> vendor = Drain(listeners[i].vendor, 3000ms);
    ASSERT_EQ(vendor.size(), 1u);
    EXPECT_EQ(vendor[0].bytes,
              BuildVendorPacket(kBroadcastTarget, searcher->m_local_mac, kSearchRequestPayload));
    EXPECT_EQ(vendor[0].sender, host_address);

    for (SocketHandle* socket : {&listeners[i].ws, &listeners[i].ssdp, &listeners[i].vendor}) {
      platform::CloseSocket(*socket);
    }
  }
}

TEST_F(EngineTest, DatagramsUpTo10239BytesReachTheHandlerWithTheSendersMac) {
  Create(RecordingHandlers());
  const LabPeer& peer = lab.Peers[0];
  SocketHandle sender = platform::kInvalidSocket;
  RunInNetworkNamespace(peer.Netns, [&] { sender = platform::CreateUdpSocket(); });
  auto host_ws = *platform::ParseIpv4(lab.HostAddresses[0]);

  std::vector<std::uint8_t> largest(10239, 'x');
  std::vector<std::uint8_t> too_long(10240, 'y');
  std::vector<std::uint8_t> marker = {'m'};
  for (const auto* datagram : {&largest, &too_long, &marker}) {
    ASSERT_EQ(platform::SendDatagram(sender, *datagram, host_ws, kWsDiscoveryPort),
              static_cast<int>(datagram->size()));
  }
  // The marker left last on the same path: once it is handled, so is all before it.
  ASSERT_TRUE(WaitForHandled([] { return g_handled.ws_texts.size() >= 2; }, 5000ms));
  std::lock_guard lock(g_handled.mutex);
  ASSERT_EQ(g_handled.ws_texts.size(), 2u);
  EXPECT_EQ(g_handled.ws_texts[0], std::string(10239, 'x'));
  EXPECT_EQ(g_handled.ws_texts[1], "m");
  EXPECT_EQ(g_handled.ws_macs[0], peer.Mac);
  platform::CloseSocket(sender);
}

TEST_F(EngineTest, VendorSocketsHearUnicastAndBroadcastOfTheirOwnLinkOnce) {
  Create(RecordingHandlers());
  const LabPeer& peer = lab.Peers[0];
  SocketHandle sender = platform::kInvalidSocket;
  RunInNetworkNamespace(peer.Netns, [&] {
    sender = platform::CreateUdpSocket();
    platform::SetBroadcast(sender, true);
    // Bound to its address, the limited broadcast leaves without a default route.
    ASSERT_TRUE(platform::BindSocket(sender, *platform::ParseIpv4(peer.Address), 0));
  });
  std::vector<std::uint8_t> reply = {0x14, 0x19};
  EXPECT_EQ(platform::SendDatagram(sender, reply, *platform::ParseIpv4("255.255.255.255"),
                                   kVendorBroadcastPort),
            2);
  EXPECT_EQ(platform::SendDatagram(sender, reply, *platform::ParseIpv4(lab.HostAddresses[0]),
                                   kVendorBroadcastPort),
            2);
  ASSERT_TRUE(WaitForHandled([] { return g_handled.broadcasts >= 2; }, 5000ms));
  // A socket that heard another link's datagrams would make a third call.
  DestroySearcher(searcher);
  std::lock_guard lock(g_handled.mutex);
  EXPECT_EQ(g_handled.broadcasts, 2);
  platform::CloseSocket(sender);
}

TEST_F(EngineTest, ACameraReplyFromASenderNotYetResolvedIsTakenOnceTheKernelHasResolvedIt) {
  host.search_running = true;
  Create();
  const LabPeer& peer = lab.Peers[0];
  SocketHandle sender = platform::kInvalidSocket;
  RunInNetworkNamespace(peer.Netns, [&] { sender = platform::CreateUdpSocket(); });
  auto host_ssdp = *platform::ParseIpv4(lab.HostAddresses[0]);
  auto send = [&](const std::string& text) {
    std::span bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    ASSERT_EQ(platform::SendDatagram(sender, bytes, host_ssdp, kSsdpPort),
              static_cast<int>(text.size()));
  };

  // The peer's ARP for the host, before its first datagram, teaches the host the
  // peer's address too; the host then forgets it, while the peer still knows the host.
  send("not a camera");
  ASSERT_TRUE(PollUntil([&] { return NeighbourKnown("lan0", peer.Address); }, 5000ms));
  ForgetNeighbour("lan0", peer.Address);

  // The reply starts the resolution, and waits for it aside.
  send("HTTP/1.1 200 OK\r\nLOCATION: http://" + peer.Address +
       ":8080/tvdevicedesc.xml\r\nUSN: uuid:1419D68A-1DDF-11BF-A10F-021A00000001"
       "::upnp:rootdevice\r\n\r\n");
  ASSERT_TRUE(host.WaitUntil([](const auto& posted) { return !posted.empty(); }, 5000ms));
  EXPECT_TRUE(NeighbourKnown("lan0", peer.Address));
  CameraTableLock lock(*searcher);
  ASSERT_EQ(searcher->m_cameras.size(), 1u);
  EXPECT_EQ(FieldText(searcher->m_cameras[0]->Info.MacAddress), peer.Mac);
  EXPECT_EQ(searcher->m_cameras[0]->Info.WebPort, 8080);
  platform::CloseSocket(sender);
}

// A WS-Discovery handler that the first datagram holds up until the test lets it
// go, as a receive thread is held up while it waits for the camera table's lock.
struct HeldHandler {
  platform::ManualResetEvent Holding;
  platform::ManualResetEvent Released;
  std::atomic<int> Handled{0};
};
HeldHandler g_held;

TEST_F(EngineTest, BurstOfRepliesBeyondTheDefaultReceiveBufferWaitsForABusyReceiveThread) {
  DiscoveryHandlers handlers = RecordingHandlers();
  handlers.WsDiscovery = [](const SenderMacLookup&, std::string_view, CCameraSearcher*,
                            std::string_view) {
    g_held.Holding.Set();
    g_held.Released.Wait();
    ++g_held.Handled;
  };
  Create(handlers);
  SocketHandle sender = platform::kInvalidSocket;
  RunInNetworkNamespace(lab.Peers[0].Netns, [&] { sender = platform::CreateUdpSocket(); });
  auto host_ws = *platform::ParseIpv4(lab.HostAddresses[0]);
  std::vector<std::uint8_t> reply(1400, 'r');  // about a ProbeMatches

  ASSERT_EQ(platform::SendDatagram(sender, reply, host_ws, kWsDiscoveryPort), 1400);
  ASSERT_TRUE(g_held.Holding.Wait(5000ms));
  // A burst such as a hundred cameras send in answer to one probe: more than the
  // system's default receive buffer (212992 bytes, about 90 of these) holds, and
  // less than the twice that which the system grants at least.
  constexpr int kBurst = 120;
  for (int i = 0; i < kBurst; ++i) {
    ASSERT_EQ(platform::SendDatagram(sender, reply, host_ws, kWsDiscoveryPort), 1400);
  }
  g_held.Released.Set();
  auto all_handled = [] { return g_held.Handled == kBurst + 1; };
  EXPECT_TRUE(WaitForHandled(all_handled, 5000ms)) << g_held.Handled << " handled";
  platform::CloseSocket(sender);
}

TEST_F(EngineTest, ReceiveThreadsThatCannotStartLeaveTheSocketsForSending) {
  {
    ThreadStartsFail no_threads;
    Create();
  }
  EXPECT_TRUE(searcher->m_WS_DISCOVERY_threads.empty());
  EXPECT_TRUE(searcher->m_SSDP_threads.empty());
  EXPECT_TRUE(searcher->m_UDP_BROADCAST_threads.empty());
  for (const auto* sockets : {&searcher->m_WS_DISCOVERY_socks, &searcher->m_SSDP_socks,
                              &searcher->m_UDP_BROADCAST_SEND_socks}) {
    ASSERT_EQ(sockets->size(), 2u);
    EXPECT_NE((*sockets)[0], platform::kInvalidSocket);
    EXPECT_NE((*sockets)[1], platform::kInvalidSocket);
  }
}

std::atomic<int> g_workers_stopped{0};

void CountingWorker(CameraThreadData* data) {
  data->Started.Set();
  data->Stop.Wait();
  ++g_workers_stopped;
  data->Stopped.Set();
}

TEST_F(EngineTest, DestroyStopsEveryThreadAndClearsTheReference) {
  searcher = CreateSearcher({&host, CountingWorker, StandardDiscoveryHandlers()});
  {
    CameraTableLock lock(*searcher);
    CameraInfo info = EmptyCameraInfo();
    for (int i = 0; i < 5; ++i) {
      AddCamera(lock, &info, false);
    }
  }
  host.ClearNotifications();
  DestroySearcher(searcher);
  EXPECT_EQ(searcher, nullptr);
  EXPECT_EQ(g_workers_stopped, 5);
  EXPECT_TRUE(host.Notifications().empty());
  DestroySearcher(searcher);  // a null reference does nothing
}

}  // namespace
