// Forged senders do not blind discovery: a peer floods the host's WS-Discovery
// and SSDP sockets with camera replies whose source addresses are on the host's
// subnet but held by no device, so that they never resolve, while the simulated
// cameras of tests/netns/labs/forged_sender_cameras.json (half answering only
// WS-Discovery, half only SSDP) answer one probe round.
#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>
#include <cstdio>
#include <set>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "discovery/camera_searcher.h"
#include "discovery/ssdp.h"
#include "discovery/ws_discovery.h"
#include "tests/support/netns_thread.h"
#include "tests/support/poll_until.h"
#include "tests/support/recording_host.h"
#include "tests/support/sim_camera.h"

using namespace std::chrono_literals;

namespace {

// Only a bound against a hang: were each forged datagram to hold its receive
// thread up for a second of ARP waiting, the flood alone would outlast it.
constexpr std::chrono::milliseconds kDeadline = 30s;
constexpr int kForgedSenders = 100;  // each sends one ProbeMatches and one search response
constexpr int kFirstForgedHost = 150;

std::set<std::string> g_forged_addresses;  // filled before the receive threads start
std::atomic<int> g_forged_ws_handled{0};
std::atomic<int> g_forged_ssdp_handled{0};

// The program's own handlers, counting the forged datagrams they have dealt with.
DiscoveryHandlers CountingStandardHandlers() {
  DiscoveryHandlers handlers = StandardDiscoveryHandlers();
  handlers.WsDiscovery = [](const SenderMacLookup& mac, std::string_view sender,
                            CCameraSearcher* searcher, std::string_view text) {
    HandleWsDiscoveryReply(mac, sender, searcher, text);
    g_forged_ws_handled += static_cast<int>(g_forged_addresses.count(std::string(sender)));
  };
  handlers.Ssdp = [](const SenderMacLookup& mac, std::string_view text, std::string_view sender,
                     CCameraSearcher* searcher) {
    HandleSsdpReply(mac, text, sender, searcher);
    g_forged_ssdp_handled += static_cast<int>(g_forged_addresses.count(std::string(sender)));
  };
  return handlers;
}

std::string ForgedUuid(int index) {
  char uuid[64];
  std::snprintf(uuid, sizeof uuid, "1419D68A-1DDF-11BF-A10F-02FF0000%04X", index);
  return uuid;
}

std::string ForgedProbeMatches(const std::string& address, int index) {
  return "<Envelope><Body><ProbeMatches><ProbeMatch><EndpointReference><Address>urn:uuid:" +
         ForgedUuid(index) + "</Address></EndpointReference><d:XAddrs>http://" + address +
         "/onvif/device_service</d:XAddrs></ProbeMatch></ProbeMatches></Body></Envelope>";
}

std::string ForgedSearchResponse(const std::string& address, int index) {
  return "HTTP/1.1 200 OK\r\nLOCATION: http://" + address +
         ":80/tvdevicedesc.xml\r\nST: upnp:rootdevice\r\nUSN: uuid:" + ForgedUuid(index) +
         "::upnp:rootdevice\r\n\r\n";
}

std::span<const std::uint8_t> AsBytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Sends text from address:port, an address the sending namespace does not hold.
void SendForged(const std::string& address, std::uint16_t port, std::string_view text,
                platform::Ipv4Address to) {
  platform::SocketHandle socket = platform::CreateUdpSocket();
  int transparent = 1;
  ASSERT_EQ(::setsockopt(socket, SOL_IP, IP_TRANSPARENT, &transparent, sizeof transparent), 0);
  ASSERT_TRUE(platform::BindSocket(socket, *platform::ParseIpv4(address), port));
  EXPECT_EQ(platform::SendDatagram(socket, AsBytes(text), to, port), static_cast<int>(text.size()));
  platform::CloseSocket(socket);
}

class ForgedSenders : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(lab.Peers.size(), 21u);
    for (int i = 0; i < kForgedSenders; ++i) {
      g_forged_addresses.insert(ForgedAddress(i));
    }
    host.search_running = true;
    searcher = CreateSearcher({&host, IdleCameraWorker, CountingStandardHandlers()});
  }
  void TearDown() override {
    DestroySearcher(searcher);
    EXPECT_EQ(SimRefusals(true), std::vector<std::string>{});
  }

  static std::string ForgedAddress(int index) {
    return "10.77.1." + std::to_string(kFirstForgedHost + index);
  }

  // The flooder's datagrams leave at once, not after the ARP for the host, when
  // its kernel knows the host's hardware address first.
  void Flood() {
    const LabPeer& flooder = lab.Peers[0];
    platform::Ipv4Address host_address = *platform::ParseIpv4(lab.HostAddresses[0]);
    RunInNetworkNamespace(flooder.Netns, [&] {
      platform::LocalInterface link =
          platform::FindLocalInterface(*platform::ParseIpv4(flooder.Address));
      ASSERT_TRUE(platform::StartResolution(link, host_address));
      ASSERT_TRUE(PollUntil(
          [&] { return !platform::KnownHardwareAddress(link, host_address).empty(); }, 5000ms));
      for (int i = 0; i < kForgedSenders; ++i) {
        std::string address = ForgedAddress(i);
        SendForged(address, kWsDiscoveryPort, ForgedProbeMatches(address, i), host_address);
        SendForged(address, kSsdpPort, ForgedSearchResponse(address, i), host_address);
      }
    });
  }

  // How many of the lab's cameras have a record with their own address and MAC.
  std::size_t CamerasFound() {
    std::size_t found = 0;
    CameraTableLock lock(*searcher);
    for (std::size_t i = 1; i < lab.Peers.size(); ++i) {
      for (const auto& record : searcher->m_cameras) {
        if (FieldText(record->Info.IpAddress) == lab.Peers[i].Address &&
            FieldText(record->Info.MacAddress) == lab.Peers[i].Mac) {
          ++found;
          break;
        }
      }
    }
    return found;
  }

  std::size_t TableSize() {
    CameraTableLock lock(*searcher);
    return searcher->m_cameras.size();
  }

  Lab lab = CurrentLab();
  RecordingHost host;
  CCameraSearcher* searcher = nullptr;
};

TEST_F(ForgedSenders, AFloodOfForgedCameraRepliesLeavesEveryRealCameraFoundInTheFirstRound) {
  // The forged replies would each make a camera, were their senders resolvable.
  ASSERT_TRUE(ParseProbeMatches(ForgedProbeMatches(ForgedAddress(0), 0)));
  ASSERT_TRUE(ParseSsdpResponse(ForgedSearchResponse(ForgedAddress(0), 0)));

  Flood();
  // One probe round, whose answers queue behind the flood.
  SendProbes(searcher);
  const std::size_t cameras = lab.Peers.size() - 1;
  EXPECT_TRUE(PollUntil([&] { return CamerasFound() == cameras; }, kDeadline))
      << CamerasFound() << " of " << cameras << " cameras found";

  ASSERT_TRUE(PollUntil(
      [] {
        return g_forged_ws_handled == kForgedSenders && g_forged_ssdp_handled == kForgedSenders;
      },
      kDeadline));
  EXPECT_EQ(TableSize(), cameras) << "a forged sender made a record";
}

}  // namespace
