// Every thread of the core at once against forty simulated cameras: discovery
// finds them, their information workers read them, the snapshot worker moves
// from camera to camera, and the firmware worker uploads to some while the
// network-settings worker moves another, whose new address a second probe round
// then finds. Under ThreadSanitizer (the core's tests in ./test.sh) this is the
// run that shows races between the workers, the receive threads and the table.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "camera_web/camera_info_worker.h"
#include "camera_web/firmware_upgrade_worker.h"
#include "camera_web/network_settings_worker.h"
#include "camera_web/snapshot_worker.h"
#include "discovery/camera_searcher.h"
#include "tests/support/netns_thread.h"
#include "tests/support/poll_until.h"
#include "tests/support/recording_host.h"
#include "tests/support/recording_preview.h"
#include "tests/support/sim_camera.h"
#include "tests/support/temp_dir.h"

using namespace std::chrono_literals;

namespace {

// Generous: under ThreadSanitizer forty workers and the simulator share two cores.
constexpr auto kDeadline = 90s;
constexpr std::size_t kCameraCount = 40;
constexpr int kMovedCamera = 0;
constexpr const char* kNewAddress = "10.77.1.250";
const std::vector<int> kUpgradedCameras = {1, 2, 3, 4};
constexpr int kPreviewedCameras = 6;  // 5 to 10: the snapshot worker's cameras

// The progress dialog, up from the start; the worker's calls are only counted.
class CountingProgressView : public FirmwareProgressView {
 public:
  CountingProgressView() { ready.Set(); }
  const platform::ManualResetEvent& ReadyEvent() const override { return ready; }
  void SetPhaseText(std::string_view, std::string_view) override { ++calls; }
  void SetProgress(std::uint32_t, std::uint32_t) override { ++calls; }
  void SetCameraCount(std::uint32_t, std::uint32_t) override { ++calls; }
  void PostClose() override { ++closes; }

  platform::ManualResetEvent ready;
  std::atomic<int> calls{0};
  std::atomic<int> closes{0};
};

class AllWorkersEndToEnd : public testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(lab.Peers.size(), kCameraCount); }
  void TearDown() override {
    StopSnapshot(snapshot);
    StopFirmwareUpgrade(firmware);
    StopSetNetwork(settings);
    CurrentFirmwareDialog = nullptr;
    DestroySearcher(searcher);
  }

  // The record's Id once discovery has made it at the address, and its worker
  // has read the camera's name and network settings; 0 before.
  std::int32_t DetailedRecordId(int camera, const std::string& address) {
    CameraTableLock lock(*searcher);
    for (const auto& record : searcher->m_cameras) {
      const CameraInfo& info = record->Info;
      if (FieldText(info.MacAddress) == lab.Peers[camera].Mac &&
          FieldText(info.IpAddress) == address &&
          FieldText(info.Name) == "Camera-" + std::to_string(camera + 1) &&
          FieldText(info.DnsIp2) == "0.0.0.0") {
        return record->Id;
      }
    }
    return 0;
  }

  bool EveryCameraDetailed() {
    for (std::size_t camera = 0; camera < kCameraCount; ++camera) {
      if (DetailedRecordId(static_cast<int>(camera), addresses[camera]) == 0) {
        return false;
      }
    }
    return true;
  }

  void PointSnapshotAt(int camera) {
    StopSnapshot(snapshot);
    preview.Reset();
    std::strcpy(snapshot.Address, lab.Peers[camera].Address.c_str());
    snapshot.WebPort = 80;
    snapshot.CameraId = camera + 1;
    snapshot.Preview = &preview;
    StartSnapshot(snapshot);
  }

  Lab lab = CurrentLab();
  // Where each camera is expected: the lab's addresses, until one is moved.
  std::vector<std::string> addresses = [this] {
    std::vector<std::string> all;
    for (const LabPeer& peer : lab.Peers) {
      all.push_back(peer.Address);
    }
    return all;
  }();
  RecordingHost host;
  CCameraSearcher* searcher = nullptr;
  RecordingPreview preview;
  CountingProgressView progress;
  SnapshotThreadData snapshot;
  FirmwareUpgradeThreadData firmware;
  SetNetworkThreadData settings;
  TempDir folder;
};

TEST_F(AllWorkersEndToEnd, EveryWorkerRunsAtOnceAgainstManyCameras) {
  searcher = CreateSearcher({&host, CameraInfoThreadProc, StandardDiscoveryHandlers()});
  host.search_running = true;
  SendProbes(searcher);

  // The preview moves from camera to camera while the workers read them.
  for (int camera = 5; camera < 5 + kPreviewedCameras; ++camera) {
    PointSnapshotAt(camera);
    ASSERT_TRUE(preview.WaitForPicture(kDeadline)) << "no picture from camera " << camera;
  }
  ASSERT_TRUE(PollUntil([&] { return EveryCameraDetailed(); }, kDeadline, 100ms))
      << "not every camera was found and read";
  host.search_running = false;

  // Uploads to four cameras while a fifth is given a new address.
  for (int camera : kUpgradedCameras) {
    SimCameraUploads(camera, true);
    firmware.CameraIds.push_back(DetailedRecordId(camera, lab.Peers[camera].Address));
    firmware.Addresses.push_back(lab.Peers[camera].Address);
    firmware.WebPorts.push_back(80);
    firmware.Names.push_back(lab.Peers[camera].Address);
  }
  const std::string file = folder.File("ipc-2100.bin");
  std::ofstream(file, std::ios::binary) << std::string(300000, '\x5a');
  std::strcpy(firmware.FilePath, file.c_str());
  firmware.Searcher = searcher;
  CurrentFirmwareDialog = &progress;

  settings.Searcher = searcher;
  settings.CameraId = DetailedRecordId(kMovedCamera, lab.Peers[kMovedCamera].Address);
  std::strcpy(settings.Address, lab.Peers[kMovedCamera].Address.c_str());
  settings.WebPort = 80;
  std::strcpy(settings.NewIp, kNewAddress);
  std::strcpy(settings.NewNetMask, "255.255.255.0");
  std::strcpy(settings.NewGateway, "10.77.1.1");
  std::strcpy(settings.NewDns1, "10.77.1.1");
  std::strcpy(settings.NewDns2, "0.0.0.0");

  PointSnapshotAt(5 + kPreviewedCameras);
  StartFirmwareUpgrade(firmware);
  StartSetNetwork(settings);
  ASSERT_TRUE(settings.Stopped.Wait(kDeadline));
  StopSetNetwork(settings);
  EXPECT_EQ(settings.Result, 1);
  ASSERT_TRUE(PollUntil(
      [&] {
        return SimCameraIdentityOf(kMovedCamera).value_or(SimCameraIdentity{}).Address ==
               kNewAddress;
      },
      kDeadline))
      << "the camera did not move";
  addresses[kMovedCamera] = kNewAddress;

  // A known camera at a new address: the next round replaces its record.
  SendProbes(searcher);
  EXPECT_TRUE(
      PollUntil([&] { return DetailedRecordId(kMovedCamera, kNewAddress) != 0; }, kDeadline, 100ms))
      << "the moved camera was not found at its new address";

  ASSERT_TRUE(firmware.Stopped.Wait(kDeadline));
  StopFirmwareUpgrade(firmware);
  EXPECT_EQ(progress.closes, 1) << "the dialog was not closed after the last camera";
  for (std::size_t i = 0; i < kUpgradedCameras.size(); ++i) {
    std::vector<SimFirmwareUpload> uploads = SimCameraUploads(kUpgradedCameras[i]);
    ASSERT_EQ(uploads.size(), 1u) << "camera " << kUpgradedCameras[i];
    EXPECT_TRUE(uploads[0].Ok);
    EXPECT_EQ(uploads[0].Length, 300000);
    EXPECT_TRUE(host.WaitUntil(
        [&](const auto& posted) {
          return std::count(
                     posted.begin(), posted.end(),
                     RecordingHost::Notification{CAMERA_STATUS_DONE, firmware.CameraIds[i]}) == 1;
        },
        kDeadline));
  }
  EXPECT_TRUE(preview.WaitForPicture(kDeadline)) << "the preview stopped during the upload";

  // Search again: the table is emptied with every worker busy, and refilled.
  {
    CameraTableLock lock(*searcher);
    ClearCameras(lock);
  }
  host.search_running = true;
  SendProbes(searcher);
  EXPECT_TRUE(PollUntil([&] { return EveryCameraDetailed(); }, kDeadline, 100ms))
      << "the second search did not find and read every camera";
  // TearDown destroys the engine while every information worker is busy.
}

}  // namespace
