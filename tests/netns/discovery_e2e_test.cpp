// Discovery end to end: the engine with the program's reply handlers finds the
// simulated cameras of tests/netns/labs/discovery_cameras.json over real sockets,
// two host links, ARP and all.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "discovery/camera_cache.h"
#include "discovery/camera_searcher.h"
#include "tests/support/handled_datagrams.h"
#include "tests/support/netns_thread.h"
#include "tests/support/poll_until.h"
#include "tests/support/recording_host.h"
#include "tests/support/sim_camera.h"
#include "tests/support/temp_dir.h"

using namespace std::chrono_literals;

namespace {

constexpr std::chrono::milliseconds kDeadline = 10s;

// The cameras of the lab file, by index.
enum LabCamera : int {
  kVendorOnly = 0,
  kWsDiscoveryOnly = 1,  // web port 8080
  kSsdpOnly = 2,         // web port 49152
  kEveryMethod = 3,      // web port 8081
  kSecondLink = 4,
  // 10.99.0.5/24 on the first link, without a route to the host's subnet: only
  // its broadcasts reach the host. (It answers only the vendor search, since the
  // simulator's sockets are bound to the camera's device, where the kernel would
  // take the host as on-link and deliver its unicast answers all the same.)
  kOtherSubnet = 5,
  kOtherTarget = 6,
  kForeignUuid = 7,
  kOversize = 8,
  kMalformed = 9,  // web port 8090
  kCameraCount = 10,
};

const std::string kEveryAnswer = R"(["vendor", "ws_discovery", "ssdp"])";
const std::string kOversizeFaults =
    R"({"vendor_fault": "oversize", "wsd_fault": "oversize", "ssdp_fault": "oversize"})";

using Method = ReplyMethod;
const std::vector<Method> kEveryMethodList = {Method::Vendor, Method::WsDiscovery, Method::Ssdp};

std::string UuidOf(const LabPeer& camera) {
  std::string uuid = "1419D68A-1DDF-11BF-A10F-";
  std::copy_if(camera.Mac.begin(), camera.Mac.end(), std::back_inserter(uuid),
               [](char c) { return c != ':'; });
  return uuid;
}

struct RecordCopy {
  std::int32_t Id;
  CameraInfo Info;
};

class DiscoveryEndToEnd : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(lab.Peers.size(), static_cast<std::size_t>(kCameraCount));
    g_handled.Clear();
    searcher = CreateSearcher({&host, IdleCameraWorker, CountingStandardHandlers()});
  }
  void TearDown() override {
    DestroySearcher(searcher);
    // The options that tests change, back to the lab file's.
    EXPECT_TRUE(SetSimCameraOptions(kVendorOnly, R"({"reported_port": null})"));
    EXPECT_TRUE(SetSimCameraOptions(
        kEveryMethod, R"({"answers": )" + kEveryAnswer + R"(, "reported_port": null})"));
    EXPECT_TRUE(SetSimCameraOptions(kOversize, kOversizeFaults));
    // Every probe the cameras heard was the program's to the letter.
    EXPECT_EQ(SimRefusals(true), std::vector<std::string>{});
  }

  const LabPeer& Camera(LabCamera index) const { return lab.Peers.at(index); }

  std::vector<RecordCopy> RecordsOf(LabCamera index) {
    std::vector<RecordCopy> records;
    CameraTableLock lock(*searcher);
    for (const auto& record : searcher->m_cameras) {
      if (FieldText(record->Info.MacAddress) == Camera(index).Mac) {
        records.push_back({record->Id, record->Info});
      }
    }
    return records;
  }

  std::size_t TableSize() {
    CameraTableLock lock(*searcher);
    return searcher->m_cameras.size();
  }

  // The codes posted for any of ids, in posting order.
  std::vector<CameraNotifyCode> CodesFor(const std::vector<std::int32_t>& ids) const {
    std::vector<CameraNotifyCode> codes;
    for (const auto& [code, id] : host.Notifications()) {
      if (std::find(ids.begin(), ids.end(), id) != ids.end()) {
        codes.push_back(code);
      }
    }
    return codes;
  }

  // Waits until the camera's replies by each of methods have been handled count times.
  bool Handled(LabCamera index, const std::vector<Method>& methods, int count) {
    return std::all_of(methods.begin(), methods.end(), [&](Method method) {
      return g_handled.WaitFor(method, Camera(index).Address, count);
    });
  }

  // The camera has exactly one record, with its own address, MAC and uuid.
  void ExpectOneRecord(LabCamera index, std::int32_t port) {
    SCOPED_TRACE("camera " + std::to_string(index));
    std::vector<RecordCopy> records = RecordsOf(index);
    ASSERT_EQ(records.size(), 1u);
    const CameraInfo& info = records[0].Info;
    EXPECT_EQ(FieldText(info.IpAddress), Camera(index).Address);
    EXPECT_EQ(info.WebPort, port);
    EXPECT_EQ(FieldText(info.MacAddress), Camera(index).Mac);
    EXPECT_EQ(FieldText(info.Uuid), UuidOf(Camera(index)));
  }

  Lab lab = CurrentLab();
  RecordingHost host;
  CCameraSearcher* searcher = nullptr;
};

TEST_F(DiscoveryEndToEnd, EachMethodAloneMakesOneRecordWithTheCamerasIdentity) {
  struct Case {
    LabCamera camera;
    Method method;
    std::int32_t port;  // the vendor protocol names none: 80
  };
  const std::vector<Case> cases = {{kVendorOnly, Method::Vendor, 80},
                                   {kWsDiscoveryOnly, Method::WsDiscovery, 8080},
                                   {kSsdpOnly, Method::Ssdp, 49152}};
  host.search_running = true;
  for (int round = 1; round <= 2; ++round) {
    SendProbes(searcher);
    for (const Case& c : cases) {
      ASSERT_TRUE(Handled(c.camera, {c.method}, round)) << "camera " << c.camera;
    }
  }
  for (const Case& c : cases) {
    ExpectOneRecord(c.camera, c.port);
    // The second round's sighting is the same: nothing changed.
    EXPECT_EQ(CodesFor({RecordsOf(c.camera).at(0).Id}),
              std::vector<CameraNotifyCode>{CAMERA_ADDED});
  }
}

TEST_F(DiscoveryEndToEnd, CameraAnsweringEveryMethodKeepsOneRecordAndItsWebPort) {
  host.search_running = true;
  SendProbes(searcher);
  ASSERT_TRUE(Handled(kEveryMethod, kEveryMethodList, 1));
  // Its vendor reply may come first and add it with port 80; the other methods'
  // then move it to its own port.
  std::vector<RecordCopy> records = RecordsOf(kEveryMethod);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].Info.WebPort, 8081);
  const std::int32_t id = records[0].Id;
  host.ClearNotifications();
  for (int round = 2; round <= 4; ++round) {
    SendProbes(searcher);
    ASSERT_TRUE(Handled(kEveryMethod, kEveryMethodList, round));
  }
  ExpectOneRecord(kEveryMethod, 8081);
  EXPECT_EQ(RecordsOf(kEveryMethod).at(0).Id, id);
  EXPECT_TRUE(CodesFor({id}).empty());

  TempDir folder;
  SaveCameraCache(searcher, folder.File("velarion.cache"));
  std::ifstream file(folder.File("velarion.cache"), std::ios::binary);
  std::string cache((std::istreambuf_iterator<char>(file)), {});
  bool found = false;
  for (std::size_t at = 2; at + sizeof(CameraInfo) <= cache.size(); at += sizeof(CameraInfo)) {
    CameraInfo info;
    std::memcpy(&info, cache.data() + at, sizeof info);
    if (FieldText(info.MacAddress) == Camera(kEveryMethod).Mac) {
      EXPECT_FALSE(found) << "one cached record";
      found = true;
      EXPECT_EQ(info.WebPort, 8081);
    }
  }
  EXPECT_TRUE(found);

  // A method that names another port still moves it there, and a vendor reply
  // keeps that port.
  ASSERT_TRUE(SetSimCameraOptions(kEveryMethod, R"({"reported_port": 8082})"));
  const std::string& address = Camera(kEveryMethod).Address;
  struct Step {
    const char* answers;
    Method method;
    bool moves;
  };
  for (const Step& step : {Step{R"({"answers": ["ssdp"]})", Method::Ssdp, true},
                           Step{R"({"answers": ["vendor"]})", Method::Vendor, false},
                           Step{R"({"answers": ["ws_discovery"]})", Method::WsDiscovery, false}}) {
    SCOPED_TRACE(step.answers);
    std::int32_t before = RecordsOf(kEveryMethod).at(0).Id;
    host.ClearNotifications();
    int handled = g_handled.Of(step.method, address);
    ASSERT_TRUE(SetSimCameraOptions(kEveryMethod, step.answers));
    SendProbes(searcher);
    ASSERT_TRUE(g_handled.WaitFor(step.method, address, handled + 1));
    ExpectOneRecord(kEveryMethod, 8082);
    std::int32_t after = RecordsOf(kEveryMethod).at(0).Id;
    const std::vector<CameraNotifyCode> moved = {CAMERA_REMOVED, CAMERA_ADDED, CAMERA_NAME_CHANGED};
    EXPECT_EQ(CodesFor({before, after}), step.moves ? moved : std::vector<CameraNotifyCode>{});
  }
}

TEST_F(DiscoveryEndToEnd, NothingIsTakenInOutsideASearchNorFromAnnouncements) {
  SendProbes(searcher);  // no search running
  ASSERT_TRUE(Handled(kVendorOnly, {Method::Vendor}, 1));
  ASSERT_TRUE(Handled(kWsDiscoveryOnly, {Method::WsDiscovery}, 1));
  ASSERT_TRUE(Handled(kSsdpOnly, {Method::Ssdp}, 1));
  EXPECT_EQ(TableSize(), 0u);
  EXPECT_TRUE(host.Notifications().empty());

  // Announcements, sent to the host's own addresses where its sockets listen,
  // take in no camera even while a search runs...
  host.search_running = true;
  const std::string ws_discovery_to = lab.HostAddresses[0] + ":3702";
  const std::string ssdp_to = lab.HostAddresses[0] + ":1900";
  auto announce_all = [&] {
    ASSERT_TRUE(SimAnnounce(kVendorOnly, "hello", ws_discovery_to));
    ASSERT_TRUE(SimAnnounce(kVendorOnly, "alive", ssdp_to));
    ASSERT_TRUE(SimAnnounce(kVendorOnly, "bye", ws_discovery_to));
    ASSERT_TRUE(SimAnnounce(kVendorOnly, "byebye", ssdp_to));
  };
  announce_all();
  ASSERT_TRUE(Handled(kVendorOnly, {Method::WsDiscovery, Method::Ssdp}, 2));
  // (Other cameras' late answers to the first round may be taken in now.)
  EXPECT_TRUE(RecordsOf(kVendorOnly).empty());

  // ...and change nothing of a known camera, though they name another port.
  SendProbes(searcher);
  ASSERT_TRUE(Handled(kVendorOnly, {Method::Vendor}, 2));
  ASSERT_EQ(RecordsOf(kVendorOnly).size(), 1u);
  std::int32_t id = RecordsOf(kVendorOnly)[0].Id;
  ASSERT_TRUE(SetSimCameraOptions(kVendorOnly, R"({"reported_port": 8088})"));
  announce_all();
  ASSERT_TRUE(Handled(kVendorOnly, {Method::WsDiscovery, Method::Ssdp}, 4));
  ExpectOneRecord(kVendorOnly, 80);
  EXPECT_EQ(RecordsOf(kVendorOnly).at(0).Id, id);
  EXPECT_EQ(CodesFor({id}), std::vector<CameraNotifyCode>{CAMERA_ADDED});
}

TEST_F(DiscoveryEndToEnd, CamerasOfBothLinksAndOfAnotherSubnetOnALinkAreFound) {
  host.search_running = true;
  SendProbes(searcher);
  ASSERT_TRUE(Handled(kEveryMethod, kEveryMethodList, 1));
  ASSERT_TRUE(Handled(kSecondLink, kEveryMethodList, 1));
  ASSERT_TRUE(Handled(kOtherSubnet, {Method::Vendor}, 1));

  ASSERT_EQ(RecordsOf(kEveryMethod).size(), 1u);
  ExpectOneRecord(kSecondLink, 80);
  ExpectOneRecord(kOtherSubnet, 80);
  EXPECT_EQ(Camera(kOtherSubnet).Address, "10.99.0.5");
}

TEST_F(DiscoveryEndToEnd, FaultyRepliesAddNothingAndDiscoveryGoesOn) {
  std::optional<SimDiscoveryCounts> asked = SimCameraCounts(kOversize);
  ASSERT_TRUE(asked);
  host.search_running = true;
  SendProbes(searcher);

  ASSERT_TRUE(Handled(kOtherTarget, {Method::Vendor}, 1));
  ASSERT_TRUE(Handled(kForeignUuid, {Method::WsDiscovery, Method::Ssdp}, 1));
  ASSERT_TRUE(Handled(kMalformed, kEveryMethodList, 1));
  EXPECT_TRUE(RecordsOf(kOtherTarget).empty()) << "a reply to another host";
  EXPECT_TRUE(RecordsOf(kForeignUuid).empty()) << "another maker's device";
  // The first half of a vendor search reply still holds its whole header, so it
  // reports the camera; the halves of the ProbeMatches and of the search
  // response lack the uuid, and would have named port 8090.
  std::vector<RecordCopy> malformed = RecordsOf(kMalformed);
  ASSERT_EQ(malformed.size(), 1u);
  EXPECT_EQ(malformed[0].Info.WebPort, 80);
  EXPECT_EQ(CodesFor({malformed[0].Id}), std::vector<CameraNotifyCode>{CAMERA_ADDED});

  // The oversize camera has sent its three replies; they are too long to receive.
  ASSERT_TRUE(PollUntil(
      [&] {
        std::optional<SimDiscoveryCounts> now = SimCameraCounts(kOversize);
        return now && now->VendorSearches > asked->VendorSearches && now->Probes > asked->Probes &&
               now->MSearches > asked->MSearches;
      },
      kDeadline));
  // Its normal replies of the next round come after them on the same paths: once
  // they are handled, the long ones were dropped before any handler saw them.
  ASSERT_TRUE(SetSimCameraOptions(
      kOversize, R"({"vendor_fault": "none", "wsd_fault": "none", "ssdp_fault": "none"})"));
  SendProbes(searcher);
  ASSERT_TRUE(Handled(kOversize, kEveryMethodList, 1));
  for (Method method : kEveryMethodList) {
    EXPECT_EQ(g_handled.Of(method, Camera(kOversize).Address), 1);
  }
  ExpectOneRecord(kOversize, 80);
  ASSERT_TRUE(Handled(kVendorOnly, {Method::Vendor}, 2));
  ExpectOneRecord(kVendorOnly, 80);
}

}  // namespace
