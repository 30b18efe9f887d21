// Interfaces that come and go while the engine runs, as when an installer plugs
// the laptop into the camera switch after the program has started. The lab's
// host has two links with one simulated camera on each; each search uses the
// interfaces that are up as it starts.
#include <fcntl.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "discovery/camera_searcher.h"
#include "tests/support/debug_output_on.h"
#include "tests/support/handled_datagrams.h"
#include "tests/support/netns_thread.h"
#include "tests/support/poll_until.h"
#include "tests/support/recording_host.h"
#include "tests/support/sim_camera.h"

using namespace std::chrono_literals;

namespace {

constexpr std::chrono::milliseconds kDeadline = 10s;
// Answers to a round come within milliseconds. A round that goes unanswered (a
// bridge port that has just come up may not forward yet) is followed by
// another, as the program's probe timer does.
constexpr std::chrono::milliseconds kRoundWait = 500ms;
const std::vector<ReplyMethod> kEveryMethod = {ReplyMethod::Vendor, ReplyMethod::WsDiscovery,
                                               ReplyMethod::Ssdp};
// The host's interface on the second link, and its end on the switch.
const std::string kSecondLink = "lan1";
const std::string kSecondLinkPort = "h1";

bool Ip(const std::string& arguments) {
  return std::system(("ip " + arguments).c_str()) == 0;
}

std::string ReadMac(const std::string& device) {
  std::ifstream file("/sys/class/net/" + device + "/address");
  std::string mac;
  file >> mac;
  return mac;
}

// Every discovery request the camera has received, of any method.
int RequestsTo(int camera) {
  std::optional<SimDiscoveryCounts> counts = SimCameraCounts(camera);
  EXPECT_TRUE(counts);
  return counts ? counts->VendorSearches + counts->Probes + counts->MSearches : -1;
}

// A WS-Discovery handler that holds the first datagram until the test lets it go.
struct HeldHandler {
  platform::ManualResetEvent Holding;
  platform::ManualResetEvent Released;
};
HeldHandler g_held;

class InterfaceChanges : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(lab.HostAddresses.size(), 2u);
    ASSERT_EQ(lab.Peers.size(), 2u);
    ASSERT_FALSE(lab.Switch.empty());
    g_handled.Clear();
    // An earlier test's tear-down let its datagram go.
    g_held.Holding.Reset();
    g_held.Released.Reset();
    host.search_running = true;
  }
  void TearDown() override {
    g_held.Released.Set();  // should a test have stopped while a datagram was held
    DestroySearcher(searcher);
    RestoreSecondLink();
  }

  // The second link's interface as the lab made it: the same name, hardware
  // address and address, so that the camera's neighbour entry for the host holds.
  std::vector<std::string> PlugInSecondLink() const {
    return {"link add " + kSecondLink + " address " + second_link_mac + " type veth peer name " +
                kSecondLinkPort + " netns " + lab.Switch,
            "-n " + lab.Switch + " link set " + kSecondLinkPort + " master br1 up",
            "address add " + lab.HostAddresses[1] + "/24 dev " + kSecondLink,
            "link set " + kSecondLink + " up"};
  }
  std::vector<std::string> UnplugSecondLink() const { return {"link del " + kSecondLink}; }

  // Leaves the second link as the lab made it, for the next test.
  void RestoreSecondLink() const {
    std::vector<std::string> commands = {
        "link set " + kSecondLink + " up",
        "address replace " + lab.HostAddresses[1] + "/24 dev " + kSecondLink};
    if (!std::filesystem::exists("/sys/class/net/" + kSecondLink)) {
      commands = PlugInSecondLink();
    }
    for (const std::string& command : commands) {
      EXPECT_TRUE(Ip(command)) << command;
    }
  }

  std::vector<std::string> Addresses() const {
    std::vector<std::string> addresses;
    for (auto address : searcher->m_local_addrs) {
      addresses.push_back(platform::FormatIpv4(address));
    }
    return addresses;
  }

  // Camera Id by MAC.
  std::map<std::string, std::int32_t> Records() {
    std::map<std::string, std::int32_t> records;
    CameraTableLock lock(*searcher);
    for (const auto& record : searcher->m_cameras) {
      records[std::string(FieldText(record->Info.MacAddress))] = record->Id;
    }
    return records;
  }

  // Sends probe rounds until each of cameras has answered every method once more.
  bool ProbeUntilAnswered(const std::vector<int>& cameras) {
    std::vector<std::pair<ReplyMethod, std::string>> awaited;
    std::vector<int> targets;
    for (int camera : cameras) {
      for (ReplyMethod method : kEveryMethod) {
        awaited.emplace_back(method, lab.Peers[camera].Address);
        targets.push_back(g_handled.Of(method, lab.Peers[camera].Address) + 1);
      }
    }
    const auto deadline = std::chrono::steady_clock::now() + kDeadline;
    while (std::chrono::steady_clock::now() < deadline) {
      SendProbes(searcher);
      bool answered = true;
      for (std::size_t i = 0; i < awaited.size() && answered; ++i) {
        answered = g_handled.WaitFor(awaited[i].first, awaited[i].second, targets[i], kRoundWait);
      }
      if (answered) {
        return true;
      }
    }
    return false;
  }

  Lab lab = CurrentLab();
  const std::string second_link_mac = ReadMac(kSecondLink);
  RecordingHost host;
  CCameraSearcher* searcher = nullptr;
};

TEST_F(InterfaceChanges, EachSearchProbesTheInterfacesUpAsItStartsAndKeepsTheTable) {
  for (const std::string& command : UnplugSecondLink()) {
    ASSERT_TRUE(Ip(command));
  }
  searcher = CreateSearcher({&host, IdleCameraWorker, CountingStandardHandlers()});
  ASSERT_EQ(Addresses(), std::vector<std::string>{lab.HostAddresses[0]});
  ASSERT_TRUE(ProbeUntilAnswered({0}));

  auto joined = [](std::vector<std::string> first, const std::vector<std::string>& then) {
    first.insert(first.end(), then.begin(), then.end());
    return first;
  };
  struct Change {
    std::string what;
    std::vector<std::string> commands;
    bool second_link_searched;
  };
  const std::string second_address = lab.HostAddresses[1] + "/24 dev " + kSecondLink;
  const std::vector<Change> changes = {
      {"plugged in after the start", PlugInSecondLink(), true},
      {"taken down", {"link set " + kSecondLink + " down"}, false},
      {"brought up", {"link set " + kSecondLink + " up"}, true},
      {"its address removed", {"address del " + second_address}, false},
      {"its address given back", {"address add " + second_address}, true},
      // The same name and address on a new interface, as an adapter plugged in again.
      {"replaced", joined(UnplugSecondLink(), PlugInSecondLink()), true},
      {"unplugged", UnplugSecondLink(), false},
  };
  std::map<std::string, std::int32_t> records = Records();  // the first camera's
  ASSERT_EQ(records.size(), 1u);
  for (const Change& change : changes) {
    SCOPED_TRACE(change.what);
    for (const std::string& command : change.commands) {
      ASSERT_TRUE(Ip(command)) << command;
    }
    const int second_camera_requests = RequestsTo(1);
    std::vector<int> searched = {0};
    std::vector<std::string> addresses = {lab.HostAddresses[0]};
    if (change.second_link_searched) {
      searched.push_back(1);
      addresses.push_back(lab.HostAddresses[1]);
    }

    DebugOutputOn debug_output;
    testing::internal::CaptureStderr();
    const bool rebuilt = RefreshInterfaces(searcher);
    const bool answered = ProbeUntilAnswered(searched);
    std::istringstream debug(testing::internal::GetCapturedStderr());
    EXPECT_TRUE(rebuilt);
    EXPECT_TRUE(answered);
    EXPECT_EQ(Addresses(), addresses);
    for (const auto* threads : {&searcher->m_WS_DISCOVERY_threads, &searcher->m_SSDP_threads,
                                &searcher->m_UDP_BROADCAST_threads}) {
      EXPECT_EQ(threads->size(), addresses.size());
    }
    // Every vendor search went out whole; nothing failed on an interface that left.
    std::string line;
    int sends = 0;
    while (std::getline(debug, line)) {
      EXPECT_EQ(line, "~~[Rtp]send broadcast : 26");
      ++sends;
    }
    EXPECT_GT(sends, 0);
    if (!change.second_link_searched) {
      // Its probes would have left before the first link's answers came back.
      EXPECT_EQ(RequestsTo(1), second_camera_requests);
    }

    // Each camera stays in the table under its first Id, whatever the links do.
    std::map<std::string, std::int32_t> now = Records();
    records.insert(now.begin(), now.end());  // the second camera, once found
    EXPECT_EQ(now, records);
    EXPECT_EQ(now.size(), 2u);
  }
  EXPECT_FALSE(RefreshInterfaces(searcher)) << "nothing changed since the last search";
}

TEST_F(InterfaceChanges, ARebuildLetsTheDatagramBeingHandledFinishFirst) {
  DiscoveryHandlers handlers = StandardDiscoveryHandlers();
  handlers.WsDiscovery = [](const SenderMacLookup&, std::string_view, CCameraSearcher*,
                            std::string_view) {
    g_held.Holding.Set();
    g_held.Released.Wait();
  };
  searcher = CreateSearcher({&host, IdleCameraWorker, handlers});
  // The first link's WS-Discovery receive thread, which the first camera reaches.
  SocketThreadData* busy = nullptr;
  for (const auto& data : searcher->m_WS_DISCOVERY_threads) {
    if (platform::FormatIpv4(data->InterfaceAddress) == lab.HostAddresses[0]) {
      busy = data.get();
    }
  }
  ASSERT_NE(busy, nullptr);
  const platform::SocketHandle busy_socket = busy->Socket;

  platform::SocketHandle sender = platform::kInvalidSocket;
  RunInNetworkNamespace(lab.Peers[0].Netns, [&] { sender = platform::CreateUdpSocket(); });
  const std::vector<std::uint8_t> reply(1400, 'r');
  ASSERT_EQ(platform::SendDatagram(sender, reply, busy->InterfaceAddress, kWsDiscoveryPort), 1400);
  platform::CloseSocket(sender);
  ASSERT_TRUE(g_held.Holding.Wait(kDeadline));

  ASSERT_TRUE(Ip("link set " + kSecondLink + " down"));
  std::atomic<bool> rebuilt{false};
  std::thread rebuild([&] {
    RefreshInterfaces(searcher);
    rebuilt = true;
  });
  // The rebuild has told the busy thread to stop and waits for it, with its
  // socket still open.
  const bool stopping = PollUntil([&] { return busy->Stop.IsSet(); }, kDeadline);
  EXPECT_TRUE(stopping);
  EXPECT_FALSE(rebuilt);
  EXPECT_NE(::fcntl(busy_socket, F_GETFD), -1);
  g_held.Released.Set();
  rebuild.join();
  EXPECT_TRUE(rebuilt);
  EXPECT_EQ(Addresses(), std::vector<std::string>{lab.HostAddresses[0]});
}

}  // namespace
