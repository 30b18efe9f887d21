#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>

#include "platform/manual_reset_event.h"

// Where the snapshot worker's pictures go: the main window's preview control.
// Called on the snapshot worker's thread.
class PreviewSink {
 public:
  // Guards the held picture against painting.
  virtual std::mutex& PictureMutex() = 0;
  // Replaces the held picture by a copy of the bytes; the caller holds PictureMutex.
  virtual bool SetPictureBytes(const std::uint8_t* data, std::size_t size) = 0;
  // Drops the held picture; takes PictureMutex itself.
  virtual void ClearPicture() = 0;
  // Asks for the main window to be repainted; returns at once.
  virtual void InvalidateMainWindow() = 0;

 protected:
  ~PreviewSink() = default;
};

// The one snapshot job of the program. The main window fills the camera's Id,
// address, port and MAC address while no worker runs; the worker only reads them.
struct SnapshotThreadData {
  std::int32_t CameraId = 0;
  char Address[16] = {};
  std::int32_t WebPort = 0;
  char MacAddress[18] = {};  // whose login each request presents (HttpCredentialFor)
  PreviewSink* Preview = nullptr;
  platform::ManualResetEvent Started;
  platform::ManualResetEvent Stop;
  platform::ManualResetEvent Stopped;
  std::thread Thread;
};

// The waits of the snapshot worker.
struct SnapshotTimeouts {
  std::chrono::milliseconds Wait;   // every wait for the connection or the answer
  std::chrono::milliseconds Pause;  // the wait on Stop after a picture or a failure
};
inline constexpr SnapshotTimeouts kSnapshotTimeouts{std::chrono::milliseconds(100),
                                                    std::chrono::milliseconds(1000)};

// Starts the worker for the job's camera and waits until it runs (user-interface
// thread). When no thread can be started no worker runs: Started stays unset
// and Stopped is set, as for a worker that has ended.
void StartSnapshot(SnapshotThreadData& job);
// Stops a running worker and waits for it; does nothing when none runs.
void StopSnapshot(SnapshotThreadData& job);

// The worker: fetches /cgi-bin/get_snapshot.cgi one picture after another, about
// once a second, hands each body to the preview, and clears the preview after a
// failed fetch. Each request presents the camera's login as it is at that
// moment, so a login mended meanwhile brings the pictures back.
void SnapshotThreadProc(SnapshotThreadData* job);
