// Workers that the system cannot start: the program carries on without them.
#include <cstring>

#include <gtest/gtest.h>

#include "camera_web/firmware_upgrade_worker.h"
#include "camera_web/network_settings_worker.h"
#include "camera_web/snapshot_worker.h"
#include "discovery/camera_searcher.h"
#include "tests/support/recording_host.h"
#include "tests/support/thread_start_failure.h"

using Notification = RecordingHost::Notification;

namespace {

class ThreadStartFailureTest : public testing::Test {
 protected:
  void TearDown() override { DestroySearcher(searcher); }

  RecordingHost host;
  CCameraSearcher* searcher = NewTableOnlySearcher(host);
};

TEST_F(ThreadStartFailureTest, CameraWithoutAWorkerStaysInTheTableOffline) {
  // Set so that the sighting is taken into the table.
  host.search_running = true;
  // Only the address is set on this cached record; the notifications below expect a name change
  // for it after it is added.
  CameraInfo cached = EmptyCameraInfo();
  SetFieldText(cached.IpAddress, "10.1.1.8");
  {
    // Thread starts fail only while no_threads lives, so both records are added without a worker
    // and the checks below run with normal threads.
    ThreadStartsFail no_threads;
    ReportCamera(searcher, "10.1.1.9", 80, "00:1B:2C:3D:4E:5F",
                 "1419D68A-1DDF-11BF-A10F-001B2C3D4E5F");
    CameraTableLock lock(*searcher);
    AddCamera(lock, &cached, false);
  }
  CameraTableLock lock(*searcher);
  // The sighting comes first and the cached record second; both are expected offline, unreachable,
  // with Stopped set and no joinable thread.
  ASSERT_EQ(searcher->m_cameras.size(), 2u);
  for (const auto& record : searcher->m_cameras) {
    EXPECT_EQ(record->Online, 0);
    EXPECT_EQ(record->Reachability, WebReachability::Unreachable) << "no worker will reach it";
    EXPECT_TRUE(record->ThreadData->Stopped.IsSet());
    EXPECT_FALSE(record->ThreadData->Thread.joinable());
  }
  std::int32_t found = searcher->m_cameras[0]->Id;
  std::int32_t added = searcher->m_cameras[1]->Id;
  EXPECT_EQ(host.Notifications(),
            (std::vector<Notification>{{CAMERA_ADDED, found},
                                       {CAMERA_ONLINE_CHANGED, found},  // a sighting starts online
                                       {CAMERA_ADDED, added},
                                       {CAMERA_NAME_CHANGED, added}}));
  ClearCameras(lock);  // the workers that never ran are stopped when the lock goes
}

TEST_F(ThreadStartFailureTest, SnapshotWorkerThatCannotStartCountsAsEnded) {
  SnapshotThreadData job;
  job.CameraId = 5;
  std::strcpy(job.Address, "127.0.0.1");
  {
    ThreadStartsFail no_threads;
    StartSnapshot(job);
  }
  // Started stays unset while Stopped is set, so the job looks like a worker that has already
  // ended.
  EXPECT_FALSE(job.Started.IsSet());
  EXPECT_TRUE(job.Stopped.IsSet());
  StopSnapshot(job);  // nothing to stop
}

TEST_F(ThreadStartFailureTest, NetworkSettingsThatCannotStartFailTheCamera) {
  SetNetworkThreadData job;
  job.Searcher = searcher;
  job.CameraId = 7;
  // Preset to 1 so the check below proves that the failed start writes 0.
  job.Result = 1;
  {
    ThreadStartsFail no_threads;
    StartSetNetwork(job);
  }
  EXPECT_TRUE(job.Stopped.IsSet());
  EXPECT_EQ(job.Result, 0);
  // The failure reaches the host under the job's own camera id, with no other notification.
  EXPECT_EQ(host.Notifications(), (std::vector<Notification>{{CAMERA_STATUS_FAIL, 7}}));
  StopSetNetwork(job);
}

TEST_F(ThreadStartFailureTest, FirmwareUploadThatCannotStartFailsEveryCamera) {
  FirmwareUpgradeThreadData job;
  job.Searcher = searcher;
  // Two ids, so the expected notifications show one failure for each id, in the order given.
  job.CameraIds = {3, 4};
  {
    ThreadStartsFail no_threads;
    StartFirmwareUpgrade(job);
  }
  EXPECT_TRUE(job.Stopped.IsSet());
  EXPECT_EQ(host.Notifications(),
            (std::vector<Notification>{{CAMERA_STATUS_FAIL, 3}, {CAMERA_STATUS_FAIL, 4}}));
  StopFirmwareUpgrade(job);
}

}  // namespace
