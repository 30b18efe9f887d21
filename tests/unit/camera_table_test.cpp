/*
 * Exercises the camera table of CCameraSearcher through ReportCamera sightings, AddCamera,
 * RemoveCamera, ClearCameras and lock-scoped lookups, checking both the table's rows and the
 * notification codes a RecordingHost records. Each fixture test builds a searcher with
 * NewTableOnlySearcher and destroys it in TearDown, and every read or write of m_cameras happens
 * under a CameraTableLock. Parameterised suites tabulate the sighting decisions (ignore, add,
 * move) and the address-sharing rule. The CameraTableWorkers tests install their own worker
 * functions, held back by process-wide events, to show that adding and removing cameras under the
 * table lock does not wait on a worker thread.
 */
#include "discovery/camera_table.h"

#include <atomic>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "discovery/camera_searcher.h"
#include "platform/manual_reset_event.h"
#include "tests/support/debug_output_on.h"
#include "tests/support/recording_host.h"
#include "tests/support/thread_start_failure.h"

using namespace std::chrono_literals;
using Notification = RecordingHost::Notification;

namespace {

// The identity of the camera most tests start from or report; sightings carrying these texts in
// any letter case match it.
constexpr const char* kMac = "00:1B:2C:3D:4E:5F";
constexpr const char* kUuid = "1419D68A-1DDF-11BF-A10F-001B2C3D4E5F";

// Starts from EmptyCameraInfo and fills the identity and address; the name defaults to empty, and
// the other details are fixed so a move can be checked for keeping them.
CameraInfo MakeInfo(const char* ip, std::int32_t port, const char* mac, const char* uuid,
                    const char* name = "") {
  CameraInfo info = EmptyCameraInfo();
  SetFieldText(info.IpAddress, ip);
  info.WebPort = port;
  SetFieldText(info.MacAddress, mac);
  SetFieldText(info.Uuid, uuid);
  SetFieldText(info.Name, name);
  SetFieldText(info.Model, "Model-X");
  SetFieldText(info.SerialNumber, "SN-1");
  SetFieldText(info.FirmwareVersion, "2.0");
  info.DhcpEnable = 1;
  SetFieldText(info.NetIp, "192.168.0.20");
  return info;
}

class CameraTableTest : public testing::Test {
 protected:
  // DestroySearcher is expected both to end the searcher and to reset the caller's pointer to
  // null.
  void TearDown() override {
    DestroySearcher(searcher);
    EXPECT_EQ(searcher, nullptr);
  }

  // Adds an unselected camera, holding the table lock for this call only, and returns its Id; the
  // full-table test expects 0 when nothing is added.
  std::int32_t Add(const CameraInfo& info) {
    CameraTableLock lock(*searcher);
    return AddCamera(lock, &info, false);
  }

  // The table's Ids and addresses in table order.
  std::vector<std::pair<std::int32_t, std::string>> Table() {
    std::vector<std::pair<std::int32_t, std::string>> rows;
    CameraTableLock lock(*searcher);
    // m_cameras is only walked while the lock is held, as every helper here does.
    for (const auto& record : searcher->m_cameras) {
      rows.emplace_back(record->Id, std::string(FieldText(record->Info.IpAddress)) + ":" +
                                        std::to_string(record->Info.WebPort));
    }
    return rows;
  }

  RecordingHost host;
  // Each test gets its own host and searcher; host fields such as search_running and selected_id
  // steer the searcher's decisions in the tests below.
  CCameraSearcher* searcher = NewTableOnlySearcher(host);
};

// One sighting against a table holding one known camera: whether a search runs, whether that
// camera is the selected one, and what identity and address the sighting claims.
struct SightingCase {
  const char* name;
  bool search_running;
  bool known_camera_selected;
  const char* ip;
  std::int32_t port;
  const char* mac;
  const char* uuid;
  // Expected notification codes; the first two entries of each list refer to the
  // known camera's Id ('old') or the Id of a newly made record ('new').
  std::vector<std::pair<CameraNotifyCode, const char*>> expected;
  std::vector<std::string> table_after;  // addresses; "10.1.1.9:80" is the known camera
};

class SightingRules : public CameraTableTest, public testing::WithParamInterface<SightingCase> {};

TEST_P(SightingRules, DecideBetweenNewMovedAndNothing) {
  const SightingCase& c = GetParam();
  std::int32_t known = Add(MakeInfo("10.1.1.9", 80, kMac, kUuid, "Lobby"));
  host.ClearNotifications();
  host.search_running = c.search_running;
  host.selected_id = c.known_camera_selected ? known : 0;

  ReportCamera(searcher, c.ip, c.port, c.mac, c.uuid);

  auto table = Table();
  std::vector<std::string> addresses;
  for (const auto& row : table) {
    addresses.push_back(row.second);
  }
  EXPECT_EQ(addresses, c.table_after);

  // A move or a new camera appends its record, so the last row holds the newest Id; an empty table
  // gives 0.
  std::int32_t newest = table.empty() ? 0 : table.back().first;
  std::vector<Notification> expected;
  for (const auto& [code, which] : c.expected) {
    // Any label other than "old" is read as the newest record's Id.
    expected.emplace_back(code, std::string(which) == "old" ? known : newest);
  }
  EXPECT_EQ(host.Notifications(), expected);
}

const char* kOtherMac = "AA:BB:CC:DD:EE:01";
const char* kOtherUuid = "1419D68A-1DDF-11BF-A10F-AABBCCDDEE01";

// MAC and UUID match without regard to case; a match at another address or port moves the camera
// even outside a search, with SELECTED codes when it is the selected one; an unknown camera is
// added only during a search; the same MAC with another UUID is another camera; a UUID too long
// for the record is ignored.
INSTANTIATE_TEST_SUITE_P(
    Cases, SightingRules,
    testing::Values(
        SightingCase{"SameAddressCaseDiffers",
                     true,
                     false,
                     "10.1.1.9",
                     80,
                     "00:1b:2c:3d:4e:5f",
                     "1419d68a-1ddf-11bf-a10f-001b2c3d4e5f",
                     {},
                     {"10.1.1.9:80"}},
        SightingCase{"MovedAddress",
                     false,
                     false,
                     "10.1.1.44",
                     80,
                     kMac,
                     kUuid,
                     {{CAMERA_REMOVED, "old"}, {CAMERA_ADDED, "new"}, {CAMERA_NAME_CHANGED, "new"}},
                     {"10.1.1.44:80"}},
        SightingCase{"MovedPortWhileSelected",
                     false,
                     true,
                     "10.1.1.9",
                     8080,
                     kMac,
                     kUuid,
                     {{CAMERA_SELECTED_REMOVED, "old"},
                      {CAMERA_SELECTED_ADDED, "new"},
                      {CAMERA_NAME_CHANGED, "new"}},
                     {"10.1.1.9:8080"}},
        SightingCase{"UnknownDuringSearch",
                     true,
                     false,
                     "10.1.1.50",
                     49152,
                     kOtherMac,
                     kOtherUuid,
                     {{CAMERA_ADDED, "new"}},
                     {"10.1.1.9:80", "10.1.1.50:49152"}},
        SightingCase{"UnknownOutsideSearch",
                     false,
                     false,
                     "10.1.1.50",
                     80,
                     kOtherMac,
                     kOtherUuid,
                     {},
                     {"10.1.1.9:80"}},
        SightingCase{"SameMacOtherUuidIsAnotherCamera",
                     true,
                     false,
                     "10.1.1.9",
                     80,
                     kMac,
                     kOtherUuid,
                     {{CAMERA_ADDED, "new"}},
                     {"10.1.1.9:80", "10.1.1.9:80"}},
        SightingCase{"UuidTooLongForRecordIgnored",
                     true,
                     false,
                     "10.1.1.50",
                     80,
                     kOtherMac,
                     "1419D68A-1DDF-11BF-A10F-"
                     "0123456789012345678901234567890123456789012345678901234567890123456789"
                     "0123456789012345678901234567890123456789012345678901234567890123456789"
                     "0123456789012345678901234567890123456789012345678901234567890123456789"
                     "0123456789012345678901234567890123456789",
                     {},
                     {"10.1.1.9:80"}}),
    [](const testing::TestParamInfo<SightingCase>& sighting) { return sighting.param.name; });

TEST_F(CameraTableTest, NewSightingStartsOnlineAndAMoveKeepsDetailsUnderANewId) {
  host.search_running = true;
  ReportCamera(searcher, "10.1.1.9", 80, kMac, kUuid);
  std::int32_t first = Table().at(0).first;
  {
    CameraTableLock lock(*searcher);
    MySearchResult* record = FindCamera(lock, first);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->Online, 1);
    EXPECT_EQ(record->Reachability, WebReachability::Undecided) << "nothing tried yet";
    EXPECT_EQ(FieldText(record->Info.Name), "");
    // Details written under the lock are what the move must carry over.
    SetFieldText(record->Info.Name, "Gate");
    record->Info.DhcpEnable = 1;
  }
  ReportCamera(searcher, "10.1.1.10", 81, kMac, kUuid);
  auto table = Table();
  ASSERT_EQ(table.size(), 1u);
  EXPECT_GT(table[0].first, first);
  CameraTableLock lock(*searcher);
  EXPECT_EQ(FindCamera(lock, first), nullptr);
  MySearchResult* moved = FindCamera(lock, table[0].first);
  ASSERT_NE(moved, nullptr);
  EXPECT_EQ(moved->Online, 0);
  EXPECT_EQ(FieldText(moved->Info.Name), "Gate");
  EXPECT_EQ(moved->Info.DhcpEnable, 1);
  EXPECT_EQ(moved->Info.WebPort, 81);
}

// RetryRefusedLogins is expected to set the Retry event only for records with LoginRefused set.
TEST_F(CameraTableTest, RetryRefusedLoginsWakesTheWorkersOfRefusedCamerasOnly) {
  std::int32_t refused = Add(MakeInfo("10.1.1.9", 80, kMac, kUuid));
  std::int32_t other = Add(MakeInfo("10.1.1.10", 80, kOtherMac, kOtherUuid));
  {
    CameraTableLock lock(*searcher);
    FindCamera(lock, refused)->LoginRefused = 1;
  }
  RetryRefusedLogins(searcher);
  CameraTableLock lock(*searcher);
  EXPECT_TRUE(FindCamera(lock, refused)->ThreadData->Retry.IsSet());
  EXPECT_FALSE(FindCamera(lock, other)->ThreadData->Retry.IsSet());
}

// The moved record stores the sighting's lower-case MAC and UUID texts, not the known record's
// upper-case ones.
TEST_F(CameraTableTest, AMoveTakesTheSightingsMacAndUuidTexts) {
  Add(MakeInfo("10.1.1.9", 80, kMac, kUuid));
  ReportCamera(searcher, "10.1.1.11", 80, "00:1b:2c:3d:4e:5f",
               "1419d68a-1ddf-11bf-a10f-001b2c3d4e5f");
  CameraTableLock lock(*searcher);
  ASSERT_EQ(searcher->m_cameras.size(), 1u);
  const CameraInfo& moved = searcher->m_cameras[0]->Info;
  EXPECT_EQ(FieldText(moved.IpAddress), "10.1.1.11");
  EXPECT_EQ(FieldText(moved.MacAddress), "00:1b:2c:3d:4e:5f");
  EXPECT_EQ(FieldText(moved.Uuid), "1419d68a-1ddf-11bf-a10f-001b2c3d4e5f");
}

// Two records with one identity: the sighting moves only the first, whose replacement is appended,
// so the twin becomes the first row.
TEST_F(CameraTableTest, SightingsUpdateOnlyTheFirstOfTwinRecords) {
  std::int32_t first = Add(MakeInfo("10.1.1.9", 80, kMac, kUuid));
  std::int32_t twin = Add(MakeInfo("10.1.1.9", 80, kMac, kUuid));
  ReportCamera(searcher, "10.1.1.77", 80, kMac, kUuid);
  auto table = Table();
  ASSERT_EQ(table.size(), 2u);
  EXPECT_EQ(table[0].first, twin);
  EXPECT_NE(table[1].first, first);
  EXPECT_EQ(table[1].second, "10.1.1.77:80");
}

// One row per record: records gives its address and MAC, shared the expected IsAddressShared
// result.
struct SharingCase {
  const char* name;
  std::vector<std::pair<const char*, const char*>> records;  // address, MAC
  std::vector<bool> shared;                                  // per record, in table order
};

class AddressSharing : public CameraTableTest, public testing::WithParamInterface<SharingCase> {};

// Each record is checked by its Id; CamerasAtSharedAddresses is expected to list the shared Ids in
// table order.
TEST_P(AddressSharing, IsAnotherMacAtTheSameAddress) {
  const SharingCase& c = GetParam();
  std::vector<std::int32_t> ids;
  for (const auto& [ip, mac] : c.records) {
    ids.push_back(Add(MakeInfo(ip, 80, mac, kUuid)));
  }
  CameraTableLock lock(*searcher);
  std::vector<std::int32_t> expected_ids;
  for (std::size_t i = 0; i < ids.size(); ++i) {
    EXPECT_EQ(IsAddressShared(lock, *FindCamera(lock, ids[i])), c.shared[i]) << "record " << i;
    if (c.shared[i]) {
      expected_ids.push_back(ids[i]);
    }
  }
  EXPECT_EQ(CamerasAtSharedAddresses(lock), expected_ids);
}

// An address is shared only when records there carry different MACs, compared without case; twins
// with one MAC count as one device, but another MAC at their address makes all three shared.
INSTANTIATE_TEST_SUITE_P(
    Cases, AddressSharing,
    testing::Values(
        SharingCase{"Alone", {{"10.1.1.9", kMac}}, {false}},
        SharingCase{"ThreeAtOneAddressAmongOthers",
                    {{"10.1.1.9", "02:00:00:00:00:01"},
                     {"10.1.1.8", "02:00:00:00:00:02"},
                     {"10.1.1.9", "02:00:00:00:00:03"},
                     {"10.1.1.90", "02:00:00:00:00:04"},
                     {"10.1.1.9", "02:00:00:00:00:05"}},
                    {true, false, true, false, true}},
        // Twin records of one camera (a cache may hold them) are one device.
        SharingCase{"TwinsOfOneCamera", {{"10.1.1.9", kMac}, {"10.1.1.9", kMac}}, {false, false}},
        SharingCase{"MacTextsDifferingInCase",
                    {{"10.1.1.9", "02:AB:00:00:00:01"}, {"10.1.1.9", "02:ab:00:00:00:01"}},
                    {false, false}},
        SharingCase{"TwinsAndAnother",
                    {{"10.1.1.9", kMac}, {"10.1.1.9", kMac}, {"10.1.1.9", kOtherMac}},
                    {true, true, true}}),
    [](const testing::TestParamInfo<SharingCase>& sharing) { return sharing.param.name; });

// With SightingPort::Default, a sighting at the known camera's own address keeps its port 8080 and
// posts nothing; at any other address the given port, 80, is taken.
TEST_F(CameraTableTest, ASightingWithoutPortKeepsAKnownCamerasPortAtItsAddress) {
  std::int32_t known = Add(MakeInfo("10.1.1.9", 8080, kMac, kUuid));
  host.search_running = true;
  host.ClearNotifications();
  ReportCamera(searcher, "10.1.1.9", 80, kMac, kUuid, SightingPort::Default);
  EXPECT_EQ(Table(), (std::vector<std::pair<std::int32_t, std::string>>{{known, "10.1.1.9:8080"}}));
  EXPECT_TRUE(host.Notifications().empty());

  // A new camera gets the default port; a known one at a new address moves.
  ReportCamera(searcher, "10.1.1.10", 80, kOtherMac, kOtherUuid, SightingPort::Default);
  ReportCamera(searcher, "10.1.1.11", 80, kMac, kUuid, SightingPort::Default);
  auto table = Table();
  ASSERT_EQ(table.size(), 2u);
  EXPECT_EQ(table[0].second, "10.1.1.10:80");
  EXPECT_EQ(table[1].second, "10.1.1.11:80");
  EXPECT_NE(table[1].first, known);
}

// AddCamera with no info returns 0; Ids follow one another, here plain then plain + 1; removing
// the unknown Id 9999 posts nothing. Each add posts ADDED then NAME_CHANGED, with SELECTED codes
// when the selected flag is true.
TEST_F(CameraTableTest, AddAndRemovePostTheirCodes) {
  CameraInfo info = MakeInfo("10.1.1.9", 80, kMac, kUuid);
  CameraTableLock lock(*searcher);
  EXPECT_EQ(AddCamera(lock, nullptr, false), 0);
  std::int32_t plain = AddCamera(lock, &info, false);
  std::int32_t selected = AddCamera(lock, &info, true);
  EXPECT_EQ(selected, plain + 1);
  RemoveCamera(lock, 9999, false);
  RemoveCamera(lock, plain, false);
  RemoveCamera(lock, selected, true);
  EXPECT_EQ(FindCamera(lock, plain), nullptr);
  EXPECT_EQ(host.Notifications(), (std::vector<Notification>{{CAMERA_ADDED, plain},
                                                             {CAMERA_NAME_CHANGED, plain},
                                                             {CAMERA_SELECTED_ADDED, selected},
                                                             {CAMERA_NAME_CHANGED, selected},
                                                             {CAMERA_REMOVED, plain},
                                                             {CAMERA_SELECTED_REMOVED, selected}}));
  EXPECT_TRUE(searcher->m_cameras.empty());
}

// Workers of this kind take the table lock on their way out, as a worker storing
// a detail does. Stopping one while the lock is held would deadlock.
void LockTakingWorker(CameraThreadData* data) {
  data->Started.Set();
  data->Stop.Wait();
  { std::lock_guard lock(data->Record->Searcher->m_camera_lock); }
  data->Stopped.Set();
}

TEST(CameraTableWorkers, RemovedWorkersAreStoppedAfterTheLockIsReleased) {
  RecordingHost host;
  CCameraSearcher* searcher = NewTableOnlySearcher(host, LockTakingWorker);
  auto removal = std::async(std::launch::async, [&] {
    CameraInfo info = MakeInfo("10.1.1.9", 80, kMac, kUuid);
    CameraTableLock lock(*searcher);
    std::int32_t id = AddCamera(lock, &info, false);
    AddCamera(lock, &info, false);
    RemoveCamera(lock, id, false);
    ClearCameras(lock);
  });
  // The 10 s bound turns such a deadlock into a failure instead of a hung run.
  ASSERT_EQ(removal.wait_for(10s), std::future_status::ready) << "deadlock under the table lock";
  DestroySearcher(searcher);
}

// Workers that end only when the test lets them, once told to stop.
platform::ManualResetEvent g_let_workers_end;
// Counts gated workers that reached their end; checked after DestroySearcher to show it outlasted
// all of them.
std::atomic<int> g_workers_ended{0};

void GatedWorker(CameraThreadData* data) {
  data->Started.Set();
  data->Stop.Wait();
  g_let_workers_end.Wait(5s);  // bounded: a remover that waited would wait this long
  ++g_workers_ended;
  data->Stopped.Set();
}

// A worker sees its stop only after its current wait: whoever removes cameras
// (the window at Search, a receive thread when a camera moves) must not wait
// for that, and the records must live until their workers have ended.
TEST(CameraTableWorkers, RemovedCamerasAreToldToStopAtOnceAndNotWaitedForByTheRemover) {
  RecordingHost host;
  CCameraSearcher* searcher = NewTableOnlySearcher(host, GatedWorker);
  std::vector<CameraThreadData*> workers;
  {
    CameraTableLock lock(*searcher);
    CameraInfo info = MakeInfo("10.1.1.9", 80, kMac, kUuid);
    for (int i = 0; i < 3; ++i) {
      AddCamera(lock, &info, false);
    }
    // Raw pointers to each worker's data, read after ClearCameras has emptied the table.
    for (const auto& record : searcher->m_cameras) {
      workers.push_back(record->ThreadData.get());
    }
    ClearCameras(lock);
    EXPECT_TRUE(searcher->m_cameras.empty());
  }
  // Each worker has been told to stop, yet none has ended, since all still wait on
  // g_let_workers_end.
  for (CameraThreadData* worker : workers) {
    EXPECT_TRUE(worker->Stop.IsSet());
    EXPECT_FALSE(worker->Stopped.IsSet());
  }
  // Releasing the workers before DestroySearcher lets it wait for all three, which g_workers_ended
  // then shows.
  g_let_workers_end.Set();
  DestroySearcher(searcher);
  EXPECT_EQ(g_workers_ended, 3) << "the searcher ended before its removed cameras' workers";
}

// Camera n of a sender: an identity of its own, as a host can claim any number.
struct Claim {
  std::string mac, uuid;
};
// For n = 300 (0x012C) the MAC is "02:00:00:00:01:2C" and the UUID ends in "02000000012C"; the
// buffers of 18 and 37 fit 17 and 36 characters plus the terminator.
Claim ClaimedCamera(int n) {
  char mac[18], uuid[37];
  std::snprintf(mac, sizeof mac, "02:00:00:00:%02X:%02X", n >> 8 & 0xFF, n & 0xFF);
  std::snprintf(uuid, sizeof uuid, "1419D68A-1DDF-11BF-A10F-02000000%04X", n & 0xFFFF);
  return {mac, uuid};
}

std::size_t Occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  // The search resumes one past each match, so overlapping matches each count.
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

TEST_F(CameraTableTest, OneSenderAddsAtMostItsShareOfNewCamerasInOneSearch) {
  host.search_running = true;
  DebugOutputOn debug_output;
  testing::internal::CaptureStderr();
  for (int n = 0; n < kMaxNewCamerasPerSender + 3; ++n) {
    Claim claim = ClaimedCamera(n);
    ReportCamera(searcher, "10.1.1.50", 80, claim.mac, claim.uuid);
  }
  Claim other = ClaimedCamera(1000);
  ReportCamera(searcher, "10.1.1.51", 80, other.mac, other.uuid);
  std::string debug = testing::internal::GetCapturedStderr();
  EXPECT_EQ(Table().size(), static_cast<std::size_t>(kMaxNewCamerasPerSender) + 1);
  EXPECT_EQ(Occurrences(debug, "10.1.1.50 : more than 64 new cameras in one search"), 1u);
  // Counting the debug prefix shows the three refusals produced a single debug line in all.
  EXPECT_EQ(Occurrences(debug, "~~[Rtp]"), 1u);

  // A known camera of that sender that moves is not a new one.
  Claim first = ClaimedCamera(0);
  // ClaimedCamera(0) was admitted first, so this sighting at port 8080 is a move and its record is
  // appended as the last row.
  ReportCamera(searcher, "10.1.1.50", 8080, first.mac, first.uuid);
  EXPECT_EQ(Table().back().second, "10.1.1.50:8080");

  // The next search starts the count again.
  {
    CameraTableLock lock(*searcher);
    // ClearCameras is expected to reset the per-sender count, so a camera from past the limit is
    // admitted and is the only row.
    ClearCameras(lock);
  }
  Claim late = ClaimedCamera(kMaxNewCamerasPerSender + 5);
  ReportCamera(searcher, "10.1.1.50", 80, late.mac, late.uuid);
  EXPECT_EQ(Table().size(), 1u);
}

// The table is filled to kMaxCameras with records that have no worker; then two new sightings and
// one AddCamera are refused, with one debug line, no notifications and 0 from Add, while a known
// camera still moves.
TEST_F(CameraTableTest, FullTableIgnoresNewCamerasButStillFollowsKnownOnes) {
  {
    // Workers play no part in the bound. Without them the table fills at once,
    // also under ThreadSanitizer, whose cost grows with the threads alive.
    ThreadStartsFail no_workers;
    testing::internal::CaptureStderr();  // a line for each camera without a worker
    CameraTableLock lock(*searcher);
    for (int n = 0; n < static_cast<int>(kMaxCameras); ++n) {
      Claim claim = ClaimedCamera(n);
      CameraInfo info = MakeInfo("10.2.0.1", 80, claim.mac.c_str(), claim.uuid.c_str());
      AddCamera(lock, &info, false);
    }
    // Discards the per-camera lines so only the later capture is examined.
    testing::internal::GetCapturedStderr();
  }
  host.search_running = true;
  ASSERT_EQ(Table().size(), kMaxCameras);
  host.ClearNotifications();

  DebugOutputOn debug_output;
  testing::internal::CaptureStderr();
  for (int n : {9000, 9001}) {
    Claim claim = ClaimedCamera(n);
    ReportCamera(searcher, "10.3.0.1", 80, claim.mac, claim.uuid);
  }
  EXPECT_EQ(Add(MakeInfo("10.3.0.2", 80, kMac, kUuid)), 0);
  std::string debug = testing::internal::GetCapturedStderr();
  EXPECT_EQ(Occurrences(debug, "camera table full (4096 cameras)"), 1u);
  EXPECT_EQ(Occurrences(debug, "~~[Rtp]"), 1u);
  EXPECT_TRUE(host.Notifications().empty());

  Claim first = ClaimedCamera(0);
  ReportCamera(searcher, "10.2.0.200", 80, first.mac, first.uuid);
  auto table = Table();
  EXPECT_EQ(table.size(), kMaxCameras);
  // The move removes one record and appends another, so the table stays full.
  EXPECT_EQ(table.back().second, "10.2.0.200:80");
}

// Workers that run only when the test lets them.
platform::ManualResetEvent g_let_workers_run;

// Holds each worker off for up to 10 s before it runs as an idle worker, so a report that waited
// for it would miss the 5 s bound.
void LateWorker(CameraThreadData* data) {
  g_let_workers_run.Wait(10s);
  IdleCameraWorker(data);
}

// A receive thread takes in new cameras under the table lock: it must not wait
// there for a worker thread to get a processor.
TEST(CameraTableWorkers, ANewCameraIsListedWithoutWaitingForItsWorkerToRun) {
  RecordingHost host;
  host.search_running = true;
  CCameraSearcher* searcher = NewTableOnlySearcher(host, LateWorker);
  auto report =
      std::async(std::launch::async, [&] { ReportCamera(searcher, "10.1.1.9", 80, kMac, kUuid); });
  EXPECT_EQ(report.wait_for(5s), std::future_status::ready) << "waited for the worker";
  // A new sighting during a search posts CAMERA_ADDED alone, as in UnknownDuringSearch.
  EXPECT_EQ(host.Notifications().size(), 1u);
  g_let_workers_run.Set();
  report.wait();
  DestroySearcher(searcher);  // a worker told to stop before it ran still ends
}

// Workers of cameras from the cache that run only when the test lets them.
platform::ManualResetEvent g_let_cached_workers_run;

void HeldCachedWorker(CameraThreadData* data) {
  g_let_cached_workers_run.Wait(10s);
  IdleCameraWorker(data);
}

// The window's thread loads the cache: a thousand thread starts there, each a
// fraction of a millisecond or a wait for a processor, kept it from showing.
TEST(CameraTableWorkers, CamerasFromTheCacheAreListedWithoutWaitingForTheirWorkers) {
  constexpr int kCached = 8;
  RecordingHost host;
  CCameraSearcher* searcher = NewTableOnlySearcher(host, HeldCachedWorker);
  std::vector<CameraInfo> infos;
  for (int i = 0; i < kCached; ++i) {
    infos.push_back(MakeInfo(("10.1.2." + std::to_string(i + 1)).c_str(), 80, kMac, kUuid));
  }
  auto add = std::async(std::launch::async, [&] {
    CameraTableLock lock(*searcher);
    return AddCameras(lock, infos);
  });
  ASSERT_EQ(add.wait_for(5s), std::future_status::ready) << "waited for a worker";
  // AddCameras returns how many records it added, here all eight.
  EXPECT_EQ(add.get(), static_cast<std::size_t>(kCached));
  std::vector<Notification> expected;
  for (const auto& record : searcher->m_cameras) {
    // Each cached camera is expected to post ADDED then NAME_CHANGED, in table order.
    expected.insert(expected.end(),
                    {{CAMERA_ADDED, record->Id}, {CAMERA_NAME_CHANGED, record->Id}});
  }
  EXPECT_EQ(host.Notifications(), expected);
  g_let_cached_workers_run.Set();
  for (const auto& record : searcher->m_cameras) {
    // Once released, each worker is expected to show Started within 10 s.
    EXPECT_TRUE(record->ThreadData->Started.Wait(10s)) << "every worker is started";
  }
  DestroySearcher(searcher);
}

}  // namespace
