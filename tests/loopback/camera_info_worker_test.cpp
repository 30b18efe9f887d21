// The information query worker against a fake camera on 127.0.0.1, with short
// waits so that a whole round of queries and the monitor take well under a second.
#include "camera_web/camera_info_worker.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <future>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "camera_web/credential_store.h"
#include "discovery/camera_searcher.h"
#include "tests/support/connect_route.h"
#include "tests/support/debug_output_on.h"
#include "tests/support/fake_camera.h"
#include "tests/support/poll_until.h"
#include "tests/support/recording_host.h"
#include "tests/support/socket_shortage.h"

using namespace std::chrono_literals;

namespace {

constexpr auto kDeadline = 20s;  // far beyond what any of these waits should take

const std::vector<std::string> kTargets = {
    "/cgi-bin/get_maintenance.cgi?name",
    "/cgi-bin/get_firmware.cgi?model",
    "/vb.htm?getserialnum",
    "/cgi-bin/get_firmware.cgi?version",
    "/cgi-bin/get_ipaddr.cgi?dhcpenable",
    "/cgi-bin/get_ipaddr.cgi?netip",
    "/cgi-bin/get_ipaddr.cgi?netmask",
    "/cgi-bin/get_ipaddr.cgi?gateway",
    "/cgi-bin/get_ipaddr.cgi?dnsip1",
    "/cgi-bin/get_ipaddr.cgi?dnsip2",
};

// What a well-behaved camera says for each key.
std::map<std::string, std::string> StandardBodies() {
  return {
      {"/cgi-bin/get_maintenance.cgi?name", "name=Gate-West\r\n"},
      {"/cgi-bin/get_firmware.cgi?model", "model=VX-200\r\n"},
      {"/vb.htm?getserialnum", "OK getserialnum=SN0042\r\n"},
      {"/cgi-bin/get_firmware.cgi?version", "version=2.1.7\r\n"},
      {"/cgi-bin/get_ipaddr.cgi?dhcpenable", "dhcpenable=0\r\n"},
      {"/cgi-bin/get_ipaddr.cgi?netip", "netip=10.1.1.20\r\n"},
      {"/cgi-bin/get_ipaddr.cgi?netmask", "netmask=255.255.255.0\r\n"},
      {"/cgi-bin/get_ipaddr.cgi?gateway", "gateway=10.1.1.1\r\n"},
      {"/cgi-bin/get_ipaddr.cgi?dnsip1", "dnsip1=10.1.1.2\r\n"},
      {"/cgi-bin/get_ipaddr.cgi?dnsip2", "dnsip2=10.1.1.3\r\n"},
  };
}

FakeCamera::Responder Answering(std::map<std::string, std::string> bodies) {
  return [bodies = std::move(bodies)](const std::string& target) -> std::optional<std::string> {
    auto found = bodies.find(target);
    return CgiAnswer(found != bodies.end() ? found->second : "");
  };
}

// A record as the cache would give it: details from an earlier run.
CameraInfo OldDetails(std::int32_t web_port) {
  CameraInfo info = EmptyCameraInfo();
  SetFieldText(info.IpAddress, "127.0.0.1");
  info.WebPort = web_port;
  SetFieldText(info.MacAddress, "00:1B:2C:3D:4E:5F");
  SetFieldText(info.Uuid, "1419D68A-1DDF-11BF-A10F-001B2C3D4E5F");
  SetFieldText(info.Name, "old name");
  SetFieldText(info.Model, "old model");
  SetFieldText(info.SerialNumber, "old serial");
  SetFieldText(info.FirmwareVersion, "old version");
  info.DhcpEnable = 7;
  SetFieldText(info.NetIp, "192.168.0.9");
  SetFieldText(info.NetMask, "255.255.0.0");
  SetFieldText(info.Gateway, "192.168.0.1");
  SetFieldText(info.DnsIp1, "192.168.0.2");
  SetFieldText(info.DnsIp2, "192.168.0.3");
  return info;
}

std::size_t CountOf(const std::vector<std::string>& connections, bool requests) {
  return std::count_if(connections.begin(), connections.end(),
                       [&](const std::string& c) { return c.empty() != requests; });
}

class CameraInfoWorkerTest : public testing::Test {
 protected:
  void SetUp() override { SetCameraInfoTimeoutsForTesting({50ms, 5ms, 10min}); }

  void TearDown() override {
    DestroySearcher(searcher);
    SetCameraInfoTimeoutsForTesting(kCameraInfoTimeouts);
    SetHttpCredential(DefaultHttpCredential());
  }

  std::int32_t AddCameraAt(std::int32_t web_port) {
    CameraInfo info = OldDetails(web_port);
    CameraTableLock lock(*searcher);
    return AddCamera(lock, &info, false);
  }

  // The record's details and flags, copied under the table lock.
  struct Snapshot {
    CameraInfo Info;
    std::int32_t Online;
    std::int32_t NeedUdpBroadcastData;
    CameraThreadData* ThreadData;
    WebReachability Reachability;
    std::int32_t LoginRefused;
  };
  Snapshot Read(std::int32_t id) {
    CameraTableLock lock(*searcher);
    MySearchResult* record = FindCamera(lock, id);
    if (record == nullptr) {
      ADD_FAILURE() << "camera " << id << " left the table";
      return {EmptyCameraInfo(), -1, -1, nullptr, WebReachability::Undecided, -1};
    }
    return {record->Info,
            record->Online,
            record->NeedUdpBroadcastData,
            record->ThreadData.get(),
            record->Reachability,
            record->LoginRefused};
  }

  // The worker's first codes for the camera in posting order (it goes on posting
  // while the test looks). The table's own first CAMERA_ADDED and
  // CAMERA_NAME_CHANGED are left out: the worker posts its online code without
  // the table lock, so it may come before them.
  std::vector<CameraNotifyCode> WorkerCodesFor(std::int32_t id, std::size_t count = SIZE_MAX) {
    std::vector<CameraNotifyCode> codes;
    bool added_seen = false;
    bool name_seen = false;
    for (const auto& [code, camera_id] : host.Notifications()) {
      if (camera_id != id || (code == CAMERA_ADDED && !std::exchange(added_seen, true)) ||
          (code == CAMERA_NAME_CHANGED && !std::exchange(name_seen, true))) {
        continue;
      }
      if (codes.size() < count) {
        codes.push_back(code);
      }
    }
    EXPECT_TRUE(added_seen);
    return codes;
  }

  bool WaitForCode(std::int32_t id, CameraNotifyCode code, int count) {
    return host.WaitUntil(
        [&](const std::vector<RecordingHost::Notification>& posted) {
          return std::count(posted.begin(), posted.end(), RecordingHost::Notification{code, id}) >=
                 count;
        },
        kDeadline);
  }

  RecordingHost host;
  FakeCamera camera;
  CCameraSearcher* searcher = NewTableOnlySearcher(host, CameraInfoThreadProc);
};

TEST_F(CameraInfoWorkerTest, QueriesTenKeysInOrderThenMonitorsAndQueriesAgain) {
  // A wait long enough that a connection the busy camera takes late still
  // counts as made: only the number of monitor passes decides the count below.
  SetCameraInfoTimeoutsForTesting({5s, 5ms, 10min});
  SetHttpCredential({"installer", "s3cret"});
  camera.SetResponder(Answering(StandardBodies()));
  // Port bits above the low 16 only show in the host line.
  std::int32_t web_port = 0x10000 | camera.Port();
  std::int32_t id = AddCameraAt(web_port);

  ASSERT_TRUE(camera.WaitUntil([](const auto& c) { return CountOf(c, true) >= 20; }, kDeadline));
  ASSERT_TRUE(WaitForCode(id, CAMERA_VERSION_CHANGED, 2));

  std::vector<std::string> connections = camera.Connections();
  std::vector<std::string> requests = camera.Requests();
  for (std::size_t i = 0; i < 20; ++i) {
    EXPECT_EQ(requests[i], "GET " + kTargets[i % 10] +
                               " HTTP/1.1\r\n"
                               "HOST: 127.0.0.1:" +
                               std::to_string(web_port) +
                               "\r\n"
                               "Authorization: Basic aW5zdGFsbGVyOnMzY3JldA==\r\n"
                               "\r\n")
        << "request " << i;
  }
  // Ten requests, then the monitor's connections without a request, then the next
  // round. The 61 passes make 62 connections: one before the first pass and one
  // after each, the last closed at once by the next round. On loopback even that
  // one reaches the camera, since the handshake ends within the connect call.
  auto tenth = std::find(connections.begin(), connections.end(), requests[9]);
  auto eleventh = std::find(tenth + 1, connections.end(), requests[10]);
  EXPECT_EQ(CountOf({connections.begin(), tenth}, false), 0u);
  EXPECT_EQ(CountOf({tenth + 1, eleventh}, false), 62u);

  EXPECT_EQ(WorkerCodesFor(id, 9),
            (std::vector<CameraNotifyCode>{
                CAMERA_ONLINE_CHANGED, CAMERA_NAME_CHANGED, CAMERA_MODEL_CHANGED,
                CAMERA_SERIAL_CHANGED, CAMERA_VERSION_CHANGED, CAMERA_NAME_CHANGED,
                CAMERA_MODEL_CHANGED, CAMERA_SERIAL_CHANGED, CAMERA_VERSION_CHANGED}));
  Snapshot record = Read(id);
  EXPECT_EQ(record.Online, 1);
  EXPECT_EQ(record.Reachability, WebReachability::Reachable);
  EXPECT_EQ(record.LoginRefused, 0);
  EXPECT_EQ(record.NeedUdpBroadcastData, 0);
  EXPECT_EQ(FieldText(record.Info.Name), "Gate-West");
  EXPECT_EQ(FieldText(record.Info.Model), "VX-200");
  EXPECT_EQ(FieldText(record.Info.SerialNumber), "SN0042");
  EXPECT_EQ(FieldText(record.Info.FirmwareVersion), "2.1.7");
  EXPECT_EQ(record.Info.DhcpEnable, 0);
  EXPECT_EQ(FieldText(record.Info.NetIp), "10.1.1.20");
  EXPECT_EQ(FieldText(record.Info.NetMask), "255.255.255.0");
  EXPECT_EQ(FieldText(record.Info.Gateway), "10.1.1.1");
  EXPECT_EQ(FieldText(record.Info.DnsIp1), "10.1.1.2");
  EXPECT_EQ(FieldText(record.Info.DnsIp2), "10.1.1.3");
  EXPECT_EQ(FieldText(record.Info.IpAddress), "127.0.0.1");
  EXPECT_EQ(record.Info.WebPort, web_port);
}

TEST_F(CameraInfoWorkerTest, AtASharedAddressNothingIsTakenFromTheAnswersUntilItIsNoLongerShared) {
  camera.SetResponder(Answering(StandardBodies()));
  CameraInfo info = OldDetails(camera.Port());
  CameraInfo neighbour_info = OldDetails(camera.Port());
  SetFieldText(neighbour_info.MacAddress, "00:1B:2C:3D:4E:60");
  std::int32_t id = 0;
  std::int32_t neighbour = 0;
  {
    // Both under one lock, so that neither worker can ask before the address is shared.
    CameraTableLock lock(*searcher);
    id = AddCamera(lock, &info, false);
    neighbour = AddCamera(lock, &neighbour_info, false);
  }

  // Both workers have asked all ten keys, and any of the answers may be either's.
  ASSERT_TRUE(camera.WaitUntil([](const auto& c) { return CountOf(c, true) >= 20; }, kDeadline));
  for (std::int32_t each : {id, neighbour}) {
    EXPECT_EQ(WorkerCodesFor(each), std::vector<CameraNotifyCode>{CAMERA_ONLINE_CHANGED});
    Snapshot record = Read(each);
    EXPECT_EQ(FieldText(record.Info.Name), "old name");
    EXPECT_EQ(FieldText(record.Info.SerialNumber), "old serial");
    EXPECT_EQ(FieldText(record.Info.NetIp), "192.168.0.9");
  }

  {
    CameraTableLock lock(*searcher);
    RemoveCamera(lock, neighbour, false);
  }
  // The next round of queries stores the answers again.
  ASSERT_TRUE(WaitForCode(id, CAMERA_VERSION_CHANGED, 1));
  Snapshot record = Read(id);
  EXPECT_EQ(FieldText(record.Info.Name), "Gate-West");
  EXPECT_EQ(FieldText(record.Info.SerialNumber), "SN0042");
}

TEST_F(CameraInfoWorkerTest, UnusualAnswersLeaveFieldsAsTheyWere) {
  auto bodies = StandardBodies();
  bodies["/cgi-bin/get_maintenance.cgi?name"] = "UW name\r\n";  // unknown key
  bodies["/cgi-bin/get_firmware.cgi?model"] = "error\r\n";      // no value at all
  bodies["/vb.htm?getserialnum"] = "getserialnum=" + std::string(256, 's') + "\r\n";
  bodies["/cgi-bin/get_ipaddr.cgi?netip"] = "netip=100.100.100.100\r\n";  // 15 characters
  bodies["/cgi-bin/get_ipaddr.cgi?netmask"] = "netmask=255.255.255.255.0\r\n";
  bodies["/cgi-bin/get_ipaddr.cgi?gateway"] = "UW gateway\r\n";
  camera.SetResponder(Answering(bodies));
  std::int32_t id = AddCameraAt(camera.Port());

  // The dnsip1 request comes only after gateway's answer was handled.
  ASSERT_TRUE(camera.WaitUntil([](const auto& c) { return CountOf(c, true) >= 9; }, kDeadline));
  EXPECT_EQ(WorkerCodesFor(id, 4),
            (std::vector<CameraNotifyCode>{CAMERA_ONLINE_CHANGED, CAMERA_NAME_CHANGED,
                                           CAMERA_SERIAL_CHANGED, CAMERA_VERSION_CHANGED}));
  Snapshot record = Read(id);
  EXPECT_EQ(FieldText(record.Info.Name), "old name");
  EXPECT_EQ(FieldText(record.Info.Model), "old model");
  EXPECT_EQ(FieldText(record.Info.SerialNumber), "") << "a value too long to take is empty";
  EXPECT_EQ(FieldText(record.Info.FirmwareVersion), "2.1.7");
  EXPECT_EQ(FieldText(record.Info.NetIp), "100.100.100.100");
  EXPECT_EQ(FieldText(record.Info.NetMask), "255.255.0.0") << "too long for its field";
  EXPECT_EQ(FieldText(record.Info.Gateway), "192.168.0.1");
}

struct DhcpCase {
  const char* name;
  std::string body;
  std::uint8_t expected;
};

void PrintTo(const DhcpCase& c, std::ostream* out) {
  *out << c.name;
}

class DhcpEnableAnswers : public CameraInfoWorkerTest,
                          public testing::WithParamInterface<DhcpCase> {};

TEST_P(DhcpEnableAnswers, OnlyZeroMeansStaticAddress) {
  auto bodies = StandardBodies();
  bodies["/cgi-bin/get_ipaddr.cgi?dhcpenable"] = GetParam().body;
  camera.SetResponder(Answering(bodies));
  std::int32_t id = AddCameraAt(camera.Port());
  // The netip request comes only after dhcpenable's answer was handled.
  ASSERT_TRUE(camera.WaitUntil([](const auto& c) { return CountOf(c, true) >= 6; }, kDeadline));
  EXPECT_EQ(Read(id).Info.DhcpEnable, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, DhcpEnableAnswers,
                         testing::Values(DhcpCase{"Zero", "dhcpenable=0\r\n", 0},
                                         DhcpCase{"One", "dhcpenable=1\r\n", 1},
                                         DhcpCase{"Empty", "dhcpenable=\r\n", 1},
                                         DhcpCase{"Word", "dhcpenable=off\r\n", 1},
                                         DhcpCase{"ZeroZero", "dhcpenable=00\r\n", 1},
                                         DhcpCase{"ZeroAtEndOfText", "dhcpenable=0", 0},
                                         DhcpCase{"Unsupported", "UW dhcpenable\r\n", 7},
                                         DhcpCase{"Absent", "\r\n", 7}),
                         [](const testing::TestParamInfo<DhcpCase>& c) { return c.param.name; });

TEST_F(CameraInfoWorkerTest, RefusingCameraGoesOfflineAndStopEndsTheSlowChecks) {
  RefusingPort refusing;
  ConnectRoute route(refusing.Port(), [&](int) { return refusing.Port(); });
  host.search_running = true;
  DebugOutputOn debug_output;
  testing::internal::CaptureStderr();
  // A fresh sighting: the record starts online.
  ReportCamera(searcher, "127.0.0.1", refusing.Port(), "00:1B:2C:3D:4E:5F",
               "1419D68A-1DDF-11BF-A10F-001B2C3D4E5F");
  std::int32_t id = 0;
  {
    CameraTableLock lock(*searcher);
    ASSERT_EQ(searcher->m_cameras.size(), 1u);
    id = searcher->m_cameras[0]->Id;
  }

  ASSERT_TRUE(WaitForCode(id, CAMERA_ONLINE_CHANGED, 1)) << "the camera never went offline";
  // Offline at the third refusal; the quick attempts go on to the 98th.
  ASSERT_TRUE(PollUntil([&] { return route.Attempts() >= 98; }, kDeadline));
  Snapshot record = Read(id);
  EXPECT_EQ(record.Online, 0);
  EXPECT_EQ(record.Reachability, WebReachability::Unreachable);
  EXPECT_EQ(record.NeedUdpBroadcastData, 1);
  // Between two slow checks (ten minutes here) only a stop ends the worker.
  CameraThreadData* worker = record.ThreadData;
  EXPECT_FALSE(worker->Stopped.IsSet());
  worker->Stop.Set();
  ASSERT_TRUE(worker->Stopped.Wait(kDeadline));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "~~[Rtp]127.0.0.1 : NeedUdpBroadcastData = 1\n"
            "~~[Rtp]127.0.0.1 : HTTP connection failed..\n");
  EXPECT_EQ(WorkerCodesFor(id), (std::vector<CameraNotifyCode>{CAMERA_ONLINE_CHANGED}));
}

struct FailureCountCase {
  const char* name;
  std::set<int> answered;          // attempts that reach the camera; every other one is refused
  int first_attempt_with_request;  // the first to start with NeedUdpBroadcastData set
  int last_attempt;                // the failed attempt after which only slow checks follow
  int requests;                    // each time the count reaches five, one request line
};

void PrintTo(const FailureCountCase& c, std::ostream* out) {
  *out << c.name;
}

class FailureCounting : public CameraInfoWorkerTest,
                        public testing::WithParamInterface<FailureCountCase> {};

TEST_P(FailureCounting, AsksForABroadcastAfterFiveAndSlowsDownAfterNinetyEight) {
  const FailureCountCase& c = GetParam();
  RefusingPort refusing;
  camera.SetResponder(Answering(StandardBodies()));
  std::vector<int> request_at_start;  // by attempt, from 1
  ConnectRoute route(refusing.Port(), [&](int attempt) {
    {
      CameraTableLock lock(*searcher);
      request_at_start.push_back(searcher->m_cameras.at(0)->NeedUdpBroadcastData);
    }
    return c.answered.contains(attempt) ? camera.Port() : refusing.Port();
  });
  DebugOutputOn debug_output;
  testing::internal::CaptureStderr();
  std::int32_t id = AddCameraAt(refusing.Port());

  // The record starts offline, undecided: the third refusal in a row marks it
  // unreachable, each answered attempt brings it online and the third refusal
  // after it takes it offline again; the first slow check is ten minutes away.
  int online_codes = 2 * static_cast<int>(c.answered.size()) + 1;
  ASSERT_TRUE(WaitForCode(id, CAMERA_ONLINE_CHANGED, online_codes));
  ASSERT_TRUE(PollUntil([&] { return route.Attempts() >= c.last_attempt; }, kDeadline))
      << "still trying quickly";
  CameraThreadData* worker = Read(id).ThreadData;
  worker->Stop.Set();
  ASSERT_TRUE(worker->Stopped.Wait(kDeadline));
  std::string said;
  for (int i = 0; i < c.requests; ++i) {
    said += "~~[Rtp]127.0.0.1 : NeedUdpBroadcastData = 1\n";
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            said + "~~[Rtp]127.0.0.1 : HTTP connection failed..\n");
  EXPECT_EQ(route.Attempts(), c.last_attempt);
  auto first = std::find(request_at_start.begin(), request_at_start.end(), 1);
  EXPECT_EQ(first - request_at_start.begin() + 1, c.first_attempt_with_request);
  Snapshot record = Read(id);
  EXPECT_EQ(record.NeedUdpBroadcastData, 1);
  EXPECT_EQ(record.Online, 0);
}
INSTANTIATE_TEST_SUITE_P(
    Cases, FailureCounting,
    testing::Values(
        // The sixth attempt waits with five failures counted and asks for the broadcast.
        FailureCountCase{"AllRefused", {}, 7, 98, 1},
        // A connection that stands starts the count again.
        FailureCountCase{"AnsweredAfterFour", {5}, 12, 103, 1},
        // The worker never takes the request back (the vendor reply does), and
        // asks again when the count reaches five anew.
        FailureCountCase{"AnsweredAfterTheRequest", {7}, 7, 105, 2}),
    [](const testing::TestParamInfo<FailureCountCase>& c) { return c.param.name; });

TEST_F(CameraInfoWorkerTest, SilentCameraGoesOfflineAndComesBackWhenItCloses) {
  SetCameraInfoTimeoutsForTesting({5ms, 5ms, 10min});
  camera.SetResponder([first = true, standard = Answering(StandardBodies())](
                          const std::string& target) mutable -> std::optional<std::string> {
    if (std::exchange(first, false)) {
      return std::nullopt;
    }
    return standard(target);
  });
  std::int32_t id = AddCameraAt(camera.Port());

  // Online on connecting, then offline once the unanswered waits passed the limit.
  ASSERT_TRUE(WaitForCode(id, CAMERA_ONLINE_CHANGED, 2));
  Snapshot silent = Read(id);
  EXPECT_EQ(silent.Online, 0);
  EXPECT_EQ(silent.Reachability, WebReachability::Unreachable) << "connected, but it never answers";
  EXPECT_EQ(silent.NeedUdpBroadcastData, 0) << "only failed connections ask for a broadcast";
  EXPECT_EQ(camera.Requests().size(), 1u) << "the worker keeps waiting for its answer";

  // The camera closes the connection: reachable again, and the name is asked anew.
  camera.Release();
  ASSERT_TRUE(WaitForCode(id, CAMERA_MODEL_CHANGED, 1));
  EXPECT_EQ(WorkerCodesFor(id, 5),
            (std::vector<CameraNotifyCode>{CAMERA_ONLINE_CHANGED, CAMERA_ONLINE_CHANGED,
                                           CAMERA_ONLINE_CHANGED, CAMERA_NAME_CHANGED,
                                           CAMERA_MODEL_CHANGED}));
  EXPECT_EQ(Read(id).Online, 1);
  std::vector<std::string> requests = camera.Requests();
  ASSERT_GE(requests.size(), 3u);
  EXPECT_EQ(requests[0], requests[1]);
  EXPECT_NE(requests[1].find(kTargets[0]), std::string::npos);
  EXPECT_NE(requests[2].find(kTargets[1]), std::string::npos);
}

// A camera unplugged in the middle of an exchange looks silent: offline after
// five unanswered waits, not before (a slow camera takes seconds to answer), and
// long before the failure limit (a hundred waits, 30 s here).
TEST_F(CameraInfoWorkerTest, SilenceInTheMiddleOfAnExchangeIsOfflineAfterFiveWaits) {
  SetCameraInfoTimeoutsForTesting({300ms, 5ms, 10min});
  camera.SetResponder([](const std::string&) { return std::nullopt; });
  std::int32_t id = AddCameraAt(camera.Port());
  ASSERT_TRUE(WaitForCode(id, CAMERA_ONLINE_CHANGED, 1));
  const auto connected = std::chrono::steady_clock::now();
  ASSERT_TRUE(WaitForCode(id, CAMERA_ONLINE_CHANGED, 2)) << "still online";
  EXPECT_GE(std::chrono::steady_clock::now() - connected, 4 * 300ms);
  EXPECT_EQ(Read(id).Reachability, WebReachability::Unreachable);
}

TEST_F(CameraInfoWorkerTest, StopEndsTheWorkerWhileItWaitsForAnAnswer) {
  SetCameraInfoTimeoutsForTesting({100ms, 5ms, 10min});
  camera.SetResponder([](const std::string&) { return std::nullopt; });
  std::int32_t id = AddCameraAt(camera.Port());
  ASSERT_TRUE(camera.WaitUntil([](const auto& c) { return CountOf(c, true) >= 1; }, kDeadline));
  CameraThreadData* worker = Read(id).ThreadData;
  worker->Stop.Set();
  EXPECT_TRUE(worker->Stopped.Wait(kDeadline));
}

// A search (or the end) stops every worker together; one that waits for an
// answer must not wait out its wait. The wait here is longer than the test may take.
TEST_F(CameraInfoWorkerTest, ClearingTheTableEndsAWaitForAnAnswerAtOnce) {
  SetCameraInfoTimeoutsForTesting({10min, 10min, 10min});
  camera.SetResponder([](const std::string&) { return std::nullopt; });
  AddCameraAt(camera.Port());
  ASSERT_TRUE(camera.WaitUntil([](const auto& c) { return CountOf(c, true) >= 1; }, kDeadline));
  {
    CameraTableLock lock(*searcher);
    ClearCameras(lock);
  }
  auto freed = std::async(std::launch::async, [this] { searcher->m_retired_workers.Finish(); });
  EXPECT_EQ(freed.wait_for(kDeadline), std::future_status::ready) << "the worker waited on";
}

TEST_F(CameraInfoWorkerTest, StopDuringAMonitorWaitEndsTheWorkerAtOnce) {
  // A monitor wait far longer than the test may take: only the stop can end it.
  SetCameraInfoTimeoutsForTesting({50ms, 10min, 10min});
  camera.SetResponder(Answering(StandardBodies()));
  std::int32_t id = AddCameraAt(camera.Port());
  // Ten queries, then the monitor's first connection.
  ASSERT_TRUE(camera.WaitUntil([](const auto& c) { return CountOf(c, true) >= 10; }, kDeadline));
  ASSERT_TRUE(WaitForCode(id, CAMERA_VERSION_CHANGED, 1));
  ASSERT_TRUE(camera.WaitUntilAccepted(11, kDeadline));
  CameraThreadData* worker = Read(id).ThreadData;
  worker->Stop.Set();
  EXPECT_TRUE(worker->Stopped.Wait(kDeadline));
}

TEST_F(CameraInfoWorkerTest, ACameraThatStopsTakingConnectionsIsOfflineAtTheThirdCheck) {
  RefusingPort refusing;
  camera.SetResponder(Answering(StandardBodies()));
  constexpr int kLastTaken = 10 + 2;        // the ten queries, then two of the monitor's checks
  std::atomic<int> first_seen_offline = 0;  // the attempt that starts with the camera unreachable
  ConnectRoute route(refusing.Port(), [&](int attempt) {
    CameraTableLock lock(*searcher);
    if (searcher->m_cameras.at(0)->Reachability == WebReachability::Unreachable) {
      int none = 0;
      first_seen_offline.compare_exchange_strong(none, attempt);
    }
    return attempt <= kLastTaken ? camera.Port() : refusing.Port();
  });
  std::int32_t id = AddCameraAt(refusing.Port());

  // Online at the first connection, offline three refused checks after the
  // last one taken: long before the monitor's minute is over.
  ASSERT_TRUE(WaitForCode(id, CAMERA_ONLINE_CHANGED, 2));
  Snapshot record = Read(id);
  EXPECT_EQ(record.Online, 0);
  EXPECT_EQ(record.Reachability, WebReachability::Unreachable);
  ASSERT_TRUE(PollUntil([&] { return first_seen_offline != 0; }, kDeadline));
  EXPECT_EQ(first_seen_offline, kLastTaken + 4);
  EXPECT_EQ(camera.Requests().size(), 10u) << "no query between the checks";
}

TEST_F(CameraInfoWorkerTest, RestartedCameraComesBackOnlineAndIsReadAgain) {
  SetCameraInfoTimeoutsForTesting({50ms, 5ms, 20ms});
  RefusingPort refusing;
  camera.SetResponder(Answering(StandardBodies()));
  constexpr int kRefused = 98 + 3;  // the quick attempts, then three slow checks
  ConnectRoute route(refusing.Port(), [&](int attempt) {
    return attempt <= kRefused ? refusing.Port() : camera.Port();
  });
  std::int32_t id = AddCameraAt(refusing.Port());

  ASSERT_TRUE(WaitForCode(id, CAMERA_VERSION_CHANGED, 1));
  // Offline after the quick attempts, online at the check that connects, and
  // the details read again from the name on.
  EXPECT_EQ(WorkerCodesFor(id, 5),
            (std::vector<CameraNotifyCode>{CAMERA_ONLINE_CHANGED, CAMERA_ONLINE_CHANGED,
                                           CAMERA_NAME_CHANGED, CAMERA_MODEL_CHANGED,
                                           CAMERA_SERIAL_CHANGED}));
  std::vector<std::string> requests = camera.Requests();
  ASSERT_GE(requests.size(), 4u);
  EXPECT_NE(requests[0].find(kTargets[0]), std::string::npos);
  Snapshot record = Read(id);
  EXPECT_EQ(record.Online, 1);
  EXPECT_EQ(FieldText(record.Info.Name), "Gate-West");
  EXPECT_EQ(FieldText(record.Info.FirmwareVersion), "2.1.7");
  EXPECT_EQ(record.NeedUdpBroadcastData, 1) << "taken back by the vendor reply only";
}

// A web server's refusal of the credential, whose login page holds text that
// would read as the name's value.
const std::string kLoginPage =
    "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"IPCamera\"\r\n"
    "Content-Type: text/html\r\n\r\n"
    "<html><form><input name=user><input name=pass type=password></form></html>\r\n";

// Where the worker of a camera that refused the credential waits when the
// credential changes.
struct RetryCase {
  const char* name;
  CameraInfoTimeouts timeouts;  // the pause it waits in lasts far longer than the test may
  bool goes_offline;            // after its refusal the camera takes no connection
  int online_codes;             // until it waits: reached, refused, and perhaps unreachable
  int attempts;                 // connections tried until it waits
  WebReachability waiting;
};

void PrintTo(const RetryCase& c, std::ostream* out) {
  *out << c.name;
}

class RefusedLogin : public CameraInfoWorkerTest, public testing::WithParamInterface<RetryCase> {};

TEST_P(RefusedLogin, KeepsTheDetailsAndIsRetriedAtOnceWithANewCredential) {
  const RetryCase& c = GetParam();
  SetCameraInfoTimeoutsForTesting(c.timeouts);
  SetHttpCredential({"admin", "wrong"});
  camera.SetResponder([](const std::string&) { return kLoginPage; });
  RefusingPort refusing;
  std::atomic<bool> camera_up = !c.goes_offline;
  ConnectRoute route(refusing.Port(), [&](int attempt) {
    return attempt == 1 || camera_up ? camera.Port() : refusing.Port();
  });
  std::int32_t id = AddCameraAt(refusing.Port());

  ASSERT_TRUE(WaitForCode(id, CAMERA_ONLINE_CHANGED, c.online_codes));
  // The first attempt, the monitor's 62 connections and the quick attempts: then it waits.
  ASSERT_TRUE(PollUntil([&] { return route.Attempts() >= c.attempts; }, kDeadline));
  Snapshot refused = Read(id);
  EXPECT_EQ(refused.LoginRefused, 1);
  EXPECT_EQ(refused.Reachability, c.waiting);
  EXPECT_EQ(refused.NeedUdpBroadcastData, 1) << "its vendor search reply is to fill it";
  CameraInfo old_details = OldDetails(refusing.Port());
  EXPECT_EQ(std::memcmp(&refused.Info, &old_details, sizeof old_details), 0)
      << "nothing of the login page is stored";
  EXPECT_EQ(camera.Requests().size(), 1u) << "no other key is asked with a refused credential";

  camera.SetResponder(Answering(StandardBodies()));
  camera_up = true;
  SetHttpCredential({"admin", "right"});
  RetryRefusedLogins(searcher);
  ASSERT_TRUE(WaitForCode(id, CAMERA_VERSION_CHANGED, 1));
  Snapshot record = Read(id);
  EXPECT_EQ(record.LoginRefused, 0);
  EXPECT_EQ(record.Reachability, WebReachability::Reachable);
  EXPECT_EQ(FieldText(record.Info.Name), "Gate-West");
  std::vector<std::string> requests = camera.Requests();
  ASSERT_GE(requests.size(), 2u);
  EXPECT_NE(requests[1].find(kTargets[0]), std::string::npos) << "asked again from the name";
  EXPECT_NE(requests[1].find("Authorization: Basic YWRtaW46cmlnaHQ=\r\n"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedLogin,
    testing::Values(
        // Refused and still reachable: the monitor's pauses between its checks.
        RetryCase{"FromTheMonitor", {50ms, 10min, 10min}, false, 2, 2, WebReachability::Reachable},
        // Refused and then given up: the slow checks' pauses.
        RetryCase{"FromTheSlowChecks",
                  {50ms, 5ms, 10min},
                  true,
                  3,
                  1 + 62 + 98,
                  WebReachability::Unreachable}),
    [](const testing::TestParamInfo<RetryCase>& c) { return c.param.name; });

// How a device that accepts connections and answers nothing closes them.
struct ClosingCase {
  const char* name;
  bool reads_request;
};

void PrintTo(const ClosingCase& c, std::ostream* out) {
  *out << c.name;
}

class ClosingDevice : public CameraInfoWorkerTest,
                      public testing::WithParamInterface<ClosingCase> {};

TEST_P(ClosingDevice, IsTriedAgainOnlyAfterAWait) {
  // A wait that only a stop ends, so that the device can see a second
  // connection only from a worker that tries again at once.
  SetCameraInfoTimeoutsForTesting({10min, 5ms, 10min});
  if (GetParam().reads_request) {
    camera.SetResponder([](const std::string&) { return std::string(); });
  } else {
    camera.CloseEachConnectionAtOnce();
  }
  std::int32_t id = AddCameraAt(camera.Port());
  ASSERT_TRUE(camera.WaitUntil([](const auto& c) { return !c.empty(); }, kDeadline));
  // A worker that tried again at once would be back within microseconds; a
  // refusing camera sees 98 attempts in this time.
  EXPECT_FALSE(camera.WaitUntilAccepted(2, 300ms));

  CameraThreadData* worker = Read(id).ThreadData;
  worker->Stop.Set();
  EXPECT_TRUE(worker->Stopped.Wait(kDeadline)) << "the wait did not end at the stop";
  EXPECT_EQ(camera.Accepted(), 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, ClosingDevice,
                         testing::Values(ClosingCase{"AtOnce", false},
                                         ClosingCase{"AfterTheRequest", true}),
                         [](const testing::TestParamInfo<ClosingCase>& c) { return c.param.name; });

// The name's answer as the camera sends it, and what the worker makes of it:
// each answer is read whole, to its Content-Length or else to the camera's
// close, and judged by what fits the 10239 bytes of the answer buffer.
struct PiecesCase {
  const char* name;
  std::vector<std::string> pieces;
  FakeCamera::PieceGate gate;
  // With the Release gate: the online codes after which the test releases the rest.
  int release_after_online_codes;
  std::chrono::milliseconds wait;
  std::string stored_name;
  std::vector<CameraNotifyCode> codes;  // the worker's, up to the model's
  int name_requests;                    // more than one after a failed exchange
};

void PrintTo(const PiecesCase& c, std::ostream* out) {
  *out << c.name;
}

class AnswerInPieces : public CameraInfoWorkerTest,
                       public testing::WithParamInterface<PiecesCase> {};

TEST_P(AnswerInPieces, IsJudgedWhole) {
  const PiecesCase& c = GetParam();
  SetCameraInfoTimeoutsForTesting({c.wait, 5ms, 10min});
  camera.SetResponder(Answering(StandardBodies()));
  camera.AnswerInPieces(kTargets[0], c.pieces, c.gate);
  std::int32_t id = AddCameraAt(camera.Port());
  if (c.gate == FakeCamera::PieceGate::Release) {
    ASSERT_TRUE(WaitForCode(id, CAMERA_ONLINE_CHANGED, c.release_after_online_codes));
    camera.Release();
  }

  ASSERT_TRUE(WaitForCode(id, CAMERA_MODEL_CHANGED, 1));
  EXPECT_EQ(WorkerCodesFor(id, c.codes.size()), c.codes);
  Snapshot record = Read(id);
  EXPECT_EQ(FieldText(record.Info.Name), c.stored_name);
  EXPECT_EQ(record.Online, 1);
  std::vector<std::string> requests = camera.Requests();
  auto model = std::find_if(requests.begin(), requests.end(), [](const std::string& request) {
    return request.find(kTargets[1]) != std::string::npos;
  });
  EXPECT_EQ(model - requests.begin(), c.name_requests);
}

const std::string kHead = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n\r\n";
const std::string kSizedHead =
    "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 16\r\n\r\n";
const std::string kChunkedHead =
    "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nTransfer-Encoding: chunked\r\n\r\n";
const std::string kBody = "name=Gate-West\r\n";

std::vector<std::string> ByteByByte(const std::string& text) {
  std::vector<std::string> bytes;
  for (char each : text) {
    bytes.emplace_back(1, each);
  }
  return bytes;
}

// An answer whose first 10239 bytes end with its last: the rest of the
// answer's text goes beyond what the answer buffer holds. It comes in two
// pieces, parted in the middle of the buffer.
std::vector<std::string> FillingTheBuffer(const std::string& last, const std::string& rest) {
  std::string answer = kHead + std::string(10239 - kHead.size() - last.size(), '.') + last + rest;
  return {answer.substr(0, 5000), answer.substr(5000)};
}

constexpr auto kNext = FakeCamera::PieceGate::NextConnection;
constexpr auto kRelease = FakeCamera::PieceGate::Release;
constexpr auto kRead = FakeCamera::PieceGate::ClientRead;
// Long enough that only a fault of the worker could make it wait this long for a
// piece that the camera sends as soon as the piece before has been read.
constexpr auto kPatient = 5s;
const std::vector<CameraNotifyCode> kNameSkipped{CAMERA_ONLINE_CHANGED, CAMERA_MODEL_CHANGED};
const std::vector<CameraNotifyCode> kNameTaken{CAMERA_ONLINE_CHANGED, CAMERA_NAME_CHANGED,
                                               CAMERA_MODEL_CHANGED};

INSTANTIATE_TEST_SUITE_P(
    Cases, AnswerInPieces,
    testing::Values(
        // Without a Content-Length the camera's close ends the answer.
        PiecesCase{
            "HeaderThenBody", {kHead, kBody}, kRead, 0, kPatient, "Gate-West", kNameTaken, 1},
        PiecesCase{"KeyCutInTwo",
                   {kHead + "na", "me=Gate-West\r\n"},
                   kRead,
                   0,
                   kPatient,
                   "Gate-West",
                   kNameTaken,
                   1},
        PiecesCase{"ValueCutInTwo",
                   {kHead + "name=Gate-", "West\r\n"},
                   kRead,
                   0,
                   kPatient,
                   "Gate-West",
                   kNameTaken,
                   1},
        PiecesCase{"ByteByByte", ByteByByte(kSizedHead + kBody), kRead, 0, kPatient, "Gate-West",
                   kNameTaken, 1},
        // The announced length ends the answer: the camera holds the connection
        // open until the worker connects for the next key.
        PiecesCase{"AnnouncedLengthWithTheConnectionHeld",
                   {kSizedHead + kBody, ""},
                   kNext,
                   0,
                   50ms,
                   "Gate-West",
                   kNameTaken,
                   1},
        // A web server that knows no length and holds the connection open ends
        // the body with an empty chunk.
        PiecesCase{"LastChunkWithTheConnectionHeld",
                   {kChunkedHead + "10\r\nname=Gate-West\r\n\r\n0\r\n\r\n", ""},
                   kNext,
                   0,
                   50ms,
                   "Gate-West",
                   kNameTaken,
                   1},
        // The rest comes only once the worker has given up after a wait and
        // connects anew: a failed exchange, of which nothing is stored (one name
        // code), and the name is asked again.
        PiecesCase{"StopsInTheMiddle",
                   {kHead + "name=Gate-", "West\r\n"},
                   kNext,
                   0,
                   50ms,
                   "Gate-West",
                   kNameTaken,
                   2},
        PiecesCase{"ClosesBeforeTheAnnouncedLength",
                   {kSizedHead + "name=Gate-"},
                   kNext,
                   0,
                   50ms,
                   "Gate-West",
                   kNameTaken,
                   2},
        // Connected, then the answer comes after a while that only a stop could end.
        PiecesCase{"SlowWithinTheWait",
                   {"", kHead + kBody},
                   kRelease,
                   1,
                   10min,
                   "Gate-West",
                   kNameTaken,
                   1},
        // A hundred empty waits take the camera offline; the late answer brings
        // it back and is taken.
        PiecesCase{"SlowBeyondTheWait",
                   {"", kHead + kBody},
                   kRelease,
                   2,
                   5ms,
                   "Gate-West",
                   {CAMERA_ONLINE_CHANGED, CAMERA_ONLINE_CHANGED, CAMERA_ONLINE_CHANGED,
                    CAMERA_NAME_CHANGED, CAMERA_MODEL_CHANGED},
                   1},
        PiecesCase{"OversizedWithTheKeyBeyondTheBuffer", FillingTheBuffer("\r\n", kBody), kRead, 0,
                   kPatient, "old name", kNameSkipped, 1},
        PiecesCase{"OversizedWithTheValueCutByTheBuffer",
                   FillingTheBuffer("\r\nname=Gate-", "West\r\n"), kRead, 0, kPatient, "Gate-",
                   kNameTaken, 1},
        PiecesCase{"LongestValue",
                   {kHead + "name=" + std::string(255, 'n') + "\r\n"},
                   kNext,
                   0,
                   50ms,
                   std::string(255, 'n'),
                   kNameTaken,
                   1},
        // Too long to take: stored empty, and the row refreshed.
        PiecesCase{"ValueTooLong",
                   {kHead + "name=" + std::string(256, 'n') + "\r\n"},
                   kNext,
                   0,
                   50ms,
                   "",
                   kNameTaken,
                   1}),
    [](const testing::TestParamInfo<PiecesCase>& c) { return c.param.name; });

TEST_F(CameraInfoWorkerTest, NoSocketToBeHadIsNoFailureOfTheCamera) {
  SetCameraInfoTimeoutsForTesting({5ms, 5ms, 10min});
  camera.SetResponder(Answering(StandardBodies()));
  std::int32_t id = 0;
  {
    SocketShortage shortage;
    id = AddCameraAt(camera.Port());
    // Counted as failures, 98 of these would have left only slow checks, ten
    // minutes apart here.
    ASSERT_TRUE(shortage.WaitUntilRefused(120, kDeadline));
    EXPECT_EQ(Read(id).NeedUdpBroadcastData, 0);
    EXPECT_EQ(WorkerCodesFor(id), std::vector<CameraNotifyCode>{});
  }
  // Sockets to be had again: the worker goes on as if nothing happened.
  ASSERT_TRUE(WaitForCode(id, CAMERA_VERSION_CHANGED, 1));
  EXPECT_EQ(WorkerCodesFor(id, 4),
            (std::vector<CameraNotifyCode>{CAMERA_ONLINE_CHANGED, CAMERA_NAME_CHANGED,
                                           CAMERA_MODEL_CHANGED, CAMERA_SERIAL_CHANGED}));
  EXPECT_EQ(Read(id).Online, 1);
}

// 0.0.0.0 reaches this PC's own listeners: a record there (from a cache file or
// an unconfigured camera's vendor reply) must never carry the credential to them.
TEST_F(CameraInfoWorkerTest, ARecordAtAnAddressNoCameraCanHaveIsNeverConnectedTo) {
  camera.SetResponder(Answering(StandardBodies()));
  CameraInfo nowhere = OldDetails(camera.Port());
  SetFieldText(nowhere.IpAddress, "0.0.0.0");
  SetFieldText(nowhere.MacAddress, "00:1B:2C:3D:4E:60");
  std::int32_t unusable = 0;
  {
    CameraTableLock lock(*searcher);
    unusable = AddCamera(lock, &nowhere, false);
  }
  ASSERT_TRUE(WaitForCode(unusable, CAMERA_ONLINE_CHANGED, 1));
  Snapshot record = Read(unusable);
  EXPECT_EQ(record.Reachability, WebReachability::Unreachable);
  EXPECT_EQ(record.Online, 0);
  EXPECT_EQ(record.NeedUdpBroadcastData, 1) << "its vendor reply brings its details";

  // A camera at a real address on the same port is read whole meanwhile; the
  // camera never heard of the other record.
  std::int32_t reachable = AddCameraAt(camera.Port());
  ASSERT_TRUE(WaitForCode(reachable, CAMERA_VERSION_CHANGED, 1));
  for (const std::string& request : camera.Requests()) {
    EXPECT_NE(request.find("HOST: 127.0.0.1:"), std::string::npos) << request;
  }
  EXPECT_EQ(WorkerCodesFor(unusable), std::vector<CameraNotifyCode>{CAMERA_ONLINE_CHANGED});
}

}  // namespace
