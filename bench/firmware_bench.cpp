// The firmware upload benchmark. Inside a lab with one simulated camera (see
// run_firmware_bench.sh), the program's upload worker sends one file to the
// camera as the Firmware Upgrade command does, with a progress view that takes
// every status call as the dialog does, and prints how long the upload took,
// whether the camera received the file whole, and the process's peak resident
// memory.
//   firmware_bench FILE
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include "camera_web/firmware_upgrade_worker.h"
#include "discovery/camera_searcher.h"
#include "tests/support/recording_host.h"
#include "tests/support/sim_camera.h"

namespace {

// Takes the worker's status calls and keeps only the last values, as the
// dialog's coalescing does.
class CountingView : public FirmwareProgressView {
 public:
  CountingView() { m_ready.Set(); }
  const platform::ManualResetEvent& ReadyEvent() const override { return m_ready; }
  void SetPhaseText(std::string_view, std::string_view) override {}
  void SetProgress(std::uint32_t done, std::uint32_t total) override {
    ++ProgressCalls;
    Done = done;
    Total = total;
  }
  void SetCameraCount(std::uint32_t, std::uint32_t) override {}
  void PostClose() override {}

  long ProgressCalls = 0;
  std::uint32_t Done = 0;
  std::uint32_t Total = 0;

 private:
  platform::ManualResetEvent m_ready;
};

long PeakResidentKb() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) == 0) {
      return std::stol(line.substr(6));
    }
  }
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: firmware_bench FILE\n");
    return 2;
  }
  std::optional<SimCameraIdentity> camera = SimCameraIdentityOf(0);
  if (!camera) {
    std::fprintf(stderr, "no simulated camera\n");
    return 1;
  }
  SimCameraUploads(0, true);

  RecordingHost host;
  CCameraSearcher* searcher = NewTableOnlySearcher(host);
  CameraInfo info = EmptyCameraInfo();
  SetFieldText(info.IpAddress, camera->Address);
  info.WebPort = camera->WebPort;
  FirmwareUpgradeThreadData job;
  {
    CameraTableLock lock(*searcher);
    std::int32_t id = AddCamera(lock, &info, false);
    FindCamera(lock, id)->Online = 1;
    job.CameraIds.push_back(id);
  }
  job.Searcher = searcher;
  job.Addresses.push_back(camera->Address);
  job.WebPorts.push_back(camera->WebPort);
  job.Names.push_back(camera->Address);
  std::string(argv[1]).copy(job.FilePath, sizeof job.FilePath - 1);

  CountingView view;
  CurrentFirmwareDialog = &view;
  const auto started = std::chrono::steady_clock::now();
  StartFirmwareUpgrade(job);
  job.Stopped.Wait();
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
  StopFirmwareUpgrade(job);
  CurrentFirmwareDialog = nullptr;

  std::vector<SimFirmwareUpload> uploads = SimCameraUploads(0);
  bool whole = uploads.size() == 1 && uploads[0].Ok && view.Done == view.Total;
  std::printf("velarion %.3f s  progress calls %ld  peak resident %ld kB  %s\n", took.count(),
              view.ProgressCalls, PeakResidentKb(), whole ? "received whole" : "NOT RECEIVED");
  if (whole) {
    std::printf("sha256 %s\n", uploads[0].Sha256.c_str());
  }
  DestroySearcher(searcher);
  return whole ? 0 : 1;
}
