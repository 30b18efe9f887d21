// Cameras with logins of their own beside cameras with the default, found by
// discovery and read by their workers over HTTP, against the simulated cameras of
// tests/netns/labs/camera_logins_cameras.json.
#include <chrono>
#include <cstring>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "camera_web/camera_info_worker.h"
#include "camera_web/credential_store.h"
#include "camera_web/snapshot_worker.h"
#include "discovery/camera_searcher.h"
#include "tests/support/netns_thread.h"
#include "tests/support/poll_until.h"
#include "tests/support/recording_host.h"
#include "tests/support/recording_preview.h"
#include "tests/support/sim_camera.h"

using namespace std::chrono_literals;

namespace {

constexpr auto kDeadline = 30s;

enum LabCamera : int {
  kDock = 0,  // admin / dock-s3cret
  kGate = 1,  // gatekeeper / gate-s3cret
  kLobby = 2,
  kYard = 3,
  kCameraCount = 4,
};

class CameraLoginsEndToEnd : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(lab.Peers.size(), static_cast<std::size_t>(kCameraCount));
    SetCameraInfoTimeoutsForTesting({1s, 10min, 10min});
  }
  void TearDown() override {
    StopSnapshot(snapshot);
    DestroySearcher(searcher);
    SetCameraInfoTimeoutsForTesting(kCameraInfoTimeouts);
    SetHttpCredential(DefaultHttpCredential());
    SetOwnHttpCredentials({});
    EXPECT_EQ(SimRefusals(true), std::vector<std::string>{});
  }

  void Search() {
    searcher = CreateSearcher({&host, CameraInfoThreadProc, StandardDiscoveryHandlers()});
    host.search_running = true;
    SendProbes(searcher);
  }

  // The camera's record once its worker has read every detail (the second DNS
  // server is the last) with no refusal in force, or nothing by the deadline.
  std::optional<CameraInfo> ReadDetails(LabCamera camera) {
    std::optional<CameraInfo> found;
    PollUntil(
        [&] {
          CameraTableLock lock(*searcher);
          for (const auto& record : searcher->m_cameras) {
            if (FieldText(record->Info.MacAddress) == lab.Peers[camera].Mac &&
                record->LoginRefused == 0 && !FieldText(record->Info.DnsIp2).empty()) {
              found = record->Info;
              return true;
            }
          }
          return false;
        },
        kDeadline);
    return found;
  }

  void PreviewOf(LabCamera camera) {
    StopSnapshot(snapshot);
    preview.Reset();
    std::memset(&snapshot.Address, 0, sizeof snapshot.Address);
    std::strcpy(snapshot.Address, lab.Peers[camera].Address.c_str());
    std::strcpy(snapshot.MacAddress, lab.Peers[camera].Mac.c_str());
    snapshot.WebPort = 80;
    snapshot.CameraId = camera + 1;
    snapshot.Preview = &preview;
    StartSnapshot(snapshot);
  }

  Lab lab = CurrentLab();
  RecordingHost host;
  CCameraSearcher* searcher = nullptr;
  RecordingPreview preview;
  SnapshotThreadData snapshot;
};

TEST_F(CameraLoginsEndToEnd, EachCameraWithItsOwnLoginAnswersAndTheOthersKeepTheDefault) {
  // Written as a user may write them: lower case, dashes.
  std::string dock_mac = lab.Peers[kDock].Mac;
  for (char& c : dock_mac) {
    c = c == ':' ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  ASSERT_TRUE(SetOwnHttpCredential(dock_mac, {"admin", "dock-s3cret"}));
  ASSERT_TRUE(SetOwnHttpCredential(lab.Peers[kGate].Mac, {"gatekeeper", "gate-s3cret"}));
  Search();

  const char* names[] = {"Loading Dock", "Gate", "Lobby", "Yard"};
  for (int camera = 0; camera < kCameraCount; ++camera) {
    SCOPED_TRACE(names[camera]);
    std::optional<CameraInfo> details = ReadDetails(static_cast<LabCamera>(camera));
    ASSERT_TRUE(details) << "not read with its login";
    EXPECT_EQ(FieldText(details->Name), names[camera]);
    PreviewOf(static_cast<LabCamera>(camera));
    EXPECT_TRUE(preview.WaitForPicture(kDeadline)) << "no picture";
  }
  // The default went only to the cameras without a login of their own.
  for (const std::string& request : SimCameraRequests(kLobby)) {
    EXPECT_NE(request.find("Authorization: Basic YWRtaW46YWRtaW4=\r\n"), std::string::npos)
        << request;
  }
  for (const std::string& request : SimCameraRequests(kDock)) {
    EXPECT_EQ(request.find("Authorization: Basic YWRtaW46YWRtaW4=\r\n"), std::string::npos)
        << request;
  }
}

TEST_F(CameraLoginsEndToEnd, ThePreviewComesBackOnceTheCamerasLoginIsMended) {
  ASSERT_TRUE(SetOwnHttpCredential(lab.Peers[kGate].Mac, {"gatekeeper", "wrong"}));
  PreviewOf(kGate);
  ASSERT_TRUE(preview.WaitForClear(kDeadline)) << "a refused snapshot clears the preview";
  EXPECT_EQ(preview.Pictures(), 0);

  // The worker keeps running: its next request carries the mended login.
  ASSERT_TRUE(SetOwnHttpCredential(lab.Peers[kGate].Mac, {"gatekeeper", "gate-s3cret"}));
  EXPECT_TRUE(preview.WaitForPicture(kDeadline));
}

}  // namespace
