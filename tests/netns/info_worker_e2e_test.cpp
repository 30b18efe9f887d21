// The information worker end to end: cameras found by discovery over real
// sockets are queried by their workers over HTTP, against the simulated cameras
// of tests/netns/labs/info_worker_cameras.json.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "camera_web/camera_info_worker.h"
#include "camera_web/credential_store.h"
#include "discovery/camera_searcher.h"
#include "tests/support/netns_thread.h"
#include "tests/support/poll_until.h"
#include "tests/support/recording_host.h"
#include "tests/support/sim_camera.h"

using namespace std::chrono_literals;

namespace {

constexpr std::chrono::milliseconds kDeadline = 20s;

// The cameras of the lab file, by index.
enum LabCamera : int {
  kAnswering = 0,
  kRefusing = 1,  // no web server
  kSilent = 2,    // takes each request and holds it unanswered
  kLocked = 3,    // takes another password than the default
  kCameraCount = 4,
};

constexpr const char* kEveryMethod = R"(["vendor", "ws_discovery", "ssdp"])";

struct RecordCopy {
  std::int32_t Id = 0;
  CameraInfo Info = EmptyCameraInfo();
  std::int32_t Online = 0;
  std::int32_t NeedUdpBroadcastData = 0;
  CameraThreadData* ThreadData = nullptr;  // valid while the record is in the table
  std::int32_t LoginRefused = 0;
};

class InfoWorkerEndToEnd : public testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(lab.Peers.size(), static_cast<std::size_t>(kCameraCount)); }
  void TearDown() override {
    DestroySearcher(searcher);
    SetCameraInfoTimeoutsForTesting(kCameraInfoTimeouts);
    SetHttpCredential(DefaultHttpCredential());
    EXPECT_EQ(SimRefusals(true), std::vector<std::string>{});
  }

  // Only camera answers discovery, with the methods given as a JSON array;
  // the others keep quiet.
  void OnlyAnswering(LabCamera camera, const std::string& methods) {
    for (int other = 0; other < kCameraCount; ++other) {
      std::string answers = other == camera ? methods : "[]";
      ASSERT_TRUE(SetSimCameraOptions(other, R"({"answers": )" + answers + "}"));
    }
  }

  // Starts the engine with the program's worker and makes one search round.
  void Search() {
    searcher = CreateSearcher({&host, CameraInfoThreadProc, StandardDiscoveryHandlers()});
    host.search_running = true;
    SendProbes(searcher);
  }

  std::optional<RecordCopy> RecordOf(LabCamera camera) {
    CameraTableLock lock(*searcher);
    for (const auto& record : searcher->m_cameras) {
      if (FieldText(record->Info.MacAddress) == lab.Peers.at(camera).Mac) {
        return RecordCopy{record->Id,
                          record->Info,
                          record->Online,
                          record->NeedUdpBroadcastData,
                          record->ThreadData.get(),
                          record->LoginRefused};
      }
    }
    return std::nullopt;
  }

  // The camera's record once discovery has made it.
  RecordCopy FoundRecord(LabCamera camera) {
    std::optional<RecordCopy> record;
    EXPECT_TRUE(PollUntil([&] { return (record = RecordOf(camera)).has_value(); }, kDeadline))
        << "camera " << camera << " was not found";
    return record.value_or(RecordCopy{});
  }

  // Once the camera's record satisfies condition.
  RecordCopy RecordWhen(LabCamera camera, const std::function<bool(const RecordCopy&)>& condition) {
    std::optional<RecordCopy> record;
    EXPECT_TRUE(PollUntil(
        [&] {
          record = RecordOf(camera);
          return record && condition(*record);
        },
        kDeadline));
    return record.value_or(RecordCopy{});
  }

  // The camera's record once its last detail, the second DNS server, is stored.
  RecordCopy RecordWithDnsIp2(LabCamera camera, std::string_view dns_ip2) {
    std::optional<RecordCopy> record;
    EXPECT_TRUE(PollUntil(
        [&] {
          record = RecordOf(camera);
          return record && FieldText(record->Info.DnsIp2) == dns_ip2;
        },
        kDeadline));
    return record.value_or(RecordCopy{});
  }

  std::vector<CameraNotifyCode> CodesFor(std::int32_t id) const {
    std::vector<CameraNotifyCode> codes;
    for (const auto& [code, camera_id] : host.Notifications()) {
      if (camera_id == id) {
        codes.push_back(code);
      }
    }
    return codes;
  }

  // The worker's codes for a camera that discovery found: all but the table's
  // one CAMERA_ADDED, which the worker's first code may come before.
  std::vector<CameraNotifyCode> WorkerCodesFor(std::int32_t id) const {
    std::vector<CameraNotifyCode> codes = CodesFor(id);
    EXPECT_EQ(std::erase(codes, CAMERA_ADDED), 1u);
    return codes;
  }

  bool WaitForCode(std::int32_t id, CameraNotifyCode code, int count = 1) const {
    return host.WaitUntil(
        [&](const std::vector<RecordingHost::Notification>& posted) {
          return std::count(posted.begin(), posted.end(), RecordingHost::Notification{code, id}) >=
                 count;
        },
        kDeadline);
  }

  Lab lab = CurrentLab();
  RecordingHost host;
  CCameraSearcher* searcher = nullptr;
};

TEST_F(InfoWorkerEndToEnd, FoundCameraGetsItsTenQueriesAndItsDetailsAreStored) {
  OnlyAnswering(kAnswering, kEveryMethod);
  SimCameraRequests(kAnswering, true);
  Search();
  RecordCopy record = RecordWithDnsIp2(kAnswering, "192.168.7.3");

  // One connection per request, byte for byte; the monitor's connections that
  // follow carry no bytes. The camera is at 10.77.1.10 (the lab file), port 80,
  // and takes the default credential admin:admin.
  const std::vector<std::string> expected = {
      "GET /cgi-bin/get_maintenance.cgi?name HTTP/1.1\r\n"
      "HOST: 10.77.1.10:80\r\n"
      "Authorization: Basic YWRtaW46YWRtaW4=\r\n"
      "\r\n",
      "GET /cgi-bin/get_firmware.cgi?model HTTP/1.1\r\n"
      "HOST: 10.77.1.10:80\r\n"
      "Authorization: Basic YWRtaW46YWRtaW4=\r\n"
      "\r\n",
      "GET /vb.htm?getserialnum HTTP/1.1\r\n"
      "HOST: 10.77.1.10:80\r\n"
      "Authorization: Basic YWRtaW46YWRtaW4=\r\n"
      "\r\n",
      "GET /cgi-bin/get_firmware.cgi?version HTTP/1.1\r\n"
      "HOST: 10.77.1.10:80\r\n"
      "Authorization: Basic YWRtaW46YWRtaW4=\r\n"
      "\r\n",
      "GET /cgi-bin/get_ipaddr.cgi?dhcpenable HTTP/1.1\r\n"
      "HOST: 10.77.1.10:80\r\n"
      "Authorization: Basic YWRtaW46YWRtaW4=\r\n"
      "\r\n",
      "GET /cgi-bin/get_ipaddr.cgi?netip HTTP/1.1\r\n"
      "HOST: 10.77.1.10:80\r\n"
      "Authorization: Basic YWRtaW46YWRtaW4=\r\n"
      "\r\n",
      "GET /cgi-bin/get_ipaddr.cgi?netmask HTTP/1.1\r\n"
      "HOST: 10.77.1.10:80\r\n"
      "Authorization: Basic YWRtaW46YWRtaW4=\r\n"
      "\r\n",
      "GET /cgi-bin/get_ipaddr.cgi?gateway HTTP/1.1\r\n"
      "HOST: 10.77.1.10:80\r\n"
      "Authorization: Basic YWRtaW46YWRtaW4=\r\n"
      "\r\n",
      "GET /cgi-bin/get_ipaddr.cgi?dnsip1 HTTP/1.1\r\n"
      "HOST: 10.77.1.10:80\r\n"
      "Authorization: Basic YWRtaW46YWRtaW4=\r\n"
      "\r\n",
      "GET /cgi-bin/get_ipaddr.cgi?dnsip2 HTTP/1.1\r\n"
      "HOST: 10.77.1.10:80\r\n"
      "Authorization: Basic YWRtaW46YWRtaW4=\r\n"
      "\r\n",
  };
  EXPECT_EQ(SimCameraRequests(kAnswering), expected);

  const CameraInfo& info = record.Info;
  EXPECT_EQ(FieldText(info.Name), "Lobby-East");
  EXPECT_EQ(FieldText(info.Model), "IPC-3200");
  EXPECT_EQ(FieldText(info.SerialNumber), "SN-E2E-0001");
  EXPECT_EQ(FieldText(info.FirmwareVersion), "V2.3.4");
  EXPECT_EQ(info.DhcpEnable, 1);
  EXPECT_EQ(FieldText(info.NetIp), "192.168.7.20");
  EXPECT_EQ(FieldText(info.NetMask), "255.255.0.0");
  EXPECT_EQ(FieldText(info.Gateway), "192.168.7.1");
  EXPECT_EQ(FieldText(info.DnsIp1), "192.168.7.2");
  EXPECT_EQ(FieldText(info.DnsIp2), "192.168.7.3");
  EXPECT_EQ(record.Online, 1);
  // Seen by discovery it starts online; its first connection tells that it is
  // reachable indeed (code 8 with Online unchanged).
  EXPECT_EQ(WorkerCodesFor(record.Id),
            (std::vector<CameraNotifyCode>{CAMERA_ONLINE_CHANGED, CAMERA_NAME_CHANGED,
                                           CAMERA_MODEL_CHANGED, CAMERA_SERIAL_CHANGED,
                                           CAMERA_VERSION_CHANGED}));
}

TEST_F(InfoWorkerEndToEnd, RefusingCameraIsFilledFromItsNextVendorSearchReply) {
  // Found by WS-Discovery alone: no vendor reply comes before the worker marks
  // the camera offline (at its third refusal) and asks for one (at its fifth).
  OnlyAnswering(kRefusing, R"(["ws_discovery"])");
  Search();
  RecordCopy record = FoundRecord(kRefusing);
  ASSERT_NE(record.ThreadData, nullptr);
  ASSERT_TRUE(WaitForCode(record.Id, CAMERA_ONLINE_CHANGED)) << "the camera stayed online";
  ASSERT_TRUE(PollUntil([&] { return RecordOf(kRefusing)->NeedUdpBroadcastData == 1; }, kDeadline));
  record = *RecordOf(kRefusing);
  EXPECT_EQ(record.Online, 0);
  EXPECT_EQ(record.NeedUdpBroadcastData, 1);
  // The worker posts without the table lock, and may mark the camera offline
  // before the table has posted the camera's CAMERA_ADDED.
  std::vector<CameraNotifyCode> codes = CodesFor(record.Id);
  std::sort(codes.begin(), codes.end());
  EXPECT_EQ(codes, (std::vector<CameraNotifyCode>{CAMERA_ADDED, CAMERA_ONLINE_CHANGED}));

  host.ClearNotifications();
  OnlyAnswering(kRefusing, R"(["vendor"])");
  SendProbes(searcher);
  ASSERT_TRUE(WaitForCode(record.Id, CAMERA_VERSION_CHANGED));
  EXPECT_EQ(CodesFor(record.Id),
            (std::vector<CameraNotifyCode>{CAMERA_NAME_CHANGED, CAMERA_MODEL_CHANGED,
                                           CAMERA_SERIAL_CHANGED, CAMERA_VERSION_CHANGED}));
  RecordCopy filled = *RecordOf(kRefusing);
  EXPECT_EQ(filled.Id, record.Id) << "same address and port: the record stays";
  EXPECT_EQ(filled.NeedUdpBroadcastData, 0);
  EXPECT_EQ(filled.Online, 0);
  const CameraInfo& info = filled.Info;
  EXPECT_EQ(FieldText(info.Name), lab.Peers[kRefusing].Address) << "the list shows the address";
  EXPECT_EQ(FieldText(info.Model), "IPC-1100");
  EXPECT_EQ(FieldText(info.SerialNumber), "SN-E2E-0002");
  EXPECT_EQ(FieldText(info.FirmwareVersion), "V0.9.1");
  EXPECT_EQ(info.DhcpEnable, 1);
  EXPECT_EQ(FieldText(info.NetIp), "172.16.5.9");
  EXPECT_EQ(FieldText(info.NetMask), "255.255.255.0");
  EXPECT_EQ(FieldText(info.Gateway), "172.16.5.1");
  EXPECT_EQ(FieldText(info.DnsIp1), "172.16.5.2");
  EXPECT_EQ(FieldText(info.DnsIp2), "172.16.5.3");
}

TEST_F(InfoWorkerEndToEnd, SilentCameraGoesOfflineAndComesBackWhenItAnswers) {
  // Five unanswered waits of 20 ms mark it offline.
  SetCameraInfoTimeoutsForTesting({20ms, 20ms, 10min});
  OnlyAnswering(kSilent, kEveryMethod);
  ASSERT_TRUE(SetSimCameraOptions(kSilent, R"({"http_fault": "silent"})"));
  SimCameraRequests(kSilent, true);
  Search();
  std::int32_t id = FoundRecord(kSilent).Id;

  ASSERT_TRUE(WaitForCode(id, CAMERA_ONLINE_CHANGED, 2));  // reached, then unreachable
  EXPECT_EQ(RecordOf(kSilent)->Online, 0);
  EXPECT_EQ(RecordOf(kSilent)->NeedUdpBroadcastData, 0) << "its connections never failed";
  EXPECT_EQ(SimCameraRequests(kSilent).size(), 1u) << "the worker waits on for its answer";

  ASSERT_TRUE(SetSimCameraOptions(kSilent, R"({"http_fault": "none"})"));
  ASSERT_TRUE(WaitForCode(id, CAMERA_VERSION_CHANGED));
  EXPECT_EQ(
      WorkerCodesFor(id),
      (std::vector<CameraNotifyCode>{
          CAMERA_ONLINE_CHANGED, CAMERA_ONLINE_CHANGED, CAMERA_ONLINE_CHANGED, CAMERA_NAME_CHANGED,
          CAMERA_MODEL_CHANGED, CAMERA_SERIAL_CHANGED, CAMERA_VERSION_CHANGED}));
  RecordCopy record = *RecordOf(kSilent);
  EXPECT_EQ(record.Online, 1);
  EXPECT_EQ(FieldText(record.Info.Name), "Camera-3");
  // The held request was answered, not asked again.
  std::vector<std::string> requests = SimCameraRequests(kSilent);
  ASSERT_GE(requests.size(), 4u);
  EXPECT_NE(requests[0].find("?name "), std::string::npos);
  EXPECT_NE(requests[1].find("?model "), std::string::npos);
}

TEST_F(InfoWorkerEndToEnd, RefusedCameraKeepsItsVendorDetailsUntilTheCredentialIsRight) {
  // Pauses that only a retry or a stop ends.
  SetCameraInfoTimeoutsForTesting({1s, 10min, 10min});
  // Found by WS-Discovery alone: no vendor reply before the worker is refused.
  OnlyAnswering(kLocked, R"(["ws_discovery"])");
  SimCameraRequests(kLocked, true);
  Search();
  auto refused = [](const RecordCopy& r) {
    return r.LoginRefused == 1 && r.NeedUdpBroadcastData == 1;
  };
  std::int32_t id = RecordWhen(kLocked, refused).Id;

  OnlyAnswering(kLocked, R"(["vendor"])");
  SendProbes(searcher);
  ASSERT_TRUE(WaitForCode(id, CAMERA_VERSION_CHANGED));
  RecordCopy filled = *RecordOf(kLocked);
  EXPECT_EQ(filled.NeedUdpBroadcastData, 0);
  EXPECT_EQ(FieldText(filled.Info.Name), lab.Peers[kLocked].Address);
  EXPECT_EQ(FieldText(filled.Info.Model), "IPC-2200");
  EXPECT_EQ(FieldText(filled.Info.FirmwareVersion), "V1.4.2");
  EXPECT_EQ(FieldText(filled.Info.DnsIp2), "10.77.1.53");

  // Asked again with the same credential: refused again, and the vendor
  // reply's details stay as they are.
  RetryRefusedLogins(searcher);
  RecordCopy again = RecordWhen(kLocked, refused);
  EXPECT_EQ(std::memcmp(&again.Info, &filled.Info, sizeof filled.Info), 0);

  SetHttpCredential({"admin", "s3cret"});
  RetryRefusedLogins(searcher);
  ASSERT_TRUE(WaitForCode(id, CAMERA_VERSION_CHANGED, 2));  // the vendor's, then the camera's
  RecordCopy read = *RecordOf(kLocked);
  EXPECT_EQ(read.LoginRefused, 0);
  EXPECT_EQ(FieldText(read.Info.Name), "Locked-Gate");
  std::vector<std::string> requests = SimCameraRequests(kLocked);
  ASSERT_GE(requests.size(), 4u);
  EXPECT_EQ(requests[0], requests[1]) << "the name twice with the old credential";
  EXPECT_NE(requests[2].find("?name "), std::string::npos);
  EXPECT_NE(requests[2].find("Authorization: Basic YWRtaW46czNjcmV0\r\n"), std::string::npos);
}

TEST_F(InfoWorkerEndToEnd, StopEndsWorkersWithinOneWait) {
  // Only a stop can end a monitor pause this long; a wait for an answer ends by
  // itself after one time-out at most.
  constexpr auto kWait = 2s;
  SetCameraInfoTimeoutsForTesting({kWait, 10min, 10min});
  ASSERT_TRUE(SetSimCameraOptions(kSilent, R"({"http_fault": "silent"})"));
  OnlyAnswering(kAnswering, kEveryMethod);
  ASSERT_TRUE(SetSimCameraOptions(kSilent, std::string(R"({"answers": )") + kEveryMethod + "}"));
  SimCameraRequests(kSilent, true);
  Search();
  // The answering camera's worker has its details and monitors; the silent
  // camera's worker waits for the answer to its first request.
  CameraThreadData* monitoring = RecordWithDnsIp2(kAnswering, "192.168.7.3").ThreadData;
  CameraThreadData* waiting = FoundRecord(kSilent).ThreadData;
  ASSERT_TRUE(PollUntil([] { return !SimCameraRequests(kSilent).empty(); }, kDeadline));
  ASSERT_NE(monitoring, nullptr);
  ASSERT_NE(waiting, nullptr);

  const auto stop = std::chrono::steady_clock::now();
  monitoring->Stop.Set();
  waiting->Stop.Set();
  ASSERT_TRUE(monitoring->Stopped.Wait(kDeadline));
  ASSERT_TRUE(waiting->Stopped.Wait(kDeadline));
  EXPECT_LT(std::chrono::steady_clock::now() - stop, kWait + 1s);
}

}  // namespace
