#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

#include "discovery/camera_events.h"

struct CameraThreadData;

// What the camera table tells velarion-scan, queued for its main thread.
struct ScanEvent {
  enum Kind { CameraAdded, DetailsRead } Type;
  std::int32_t Id;

  bool operator==(const ScanEvent&) const = default;
};

// The camera table's host in velarion-scan: it stands where the main window
// stands in the desktop program, without a selected camera. Its members are
// called from any thread and never wait for the main thread.
class ScanHost : public CameraTableHost {
 public:
  void PostCameraNotify(CameraNotifyCode code, std::int32_t id) override;
  std::int32_t SelectedCameraId() override { return 0; }
  bool IsSearchRunning() override { return m_search_running; }
  void CameraDetailsRead(std::int32_t id) override;

  void SetSearchRunning(bool running) { m_search_running = running; }
  // Ends the run early (Ctrl+C); any thread.
  void Interrupt();
  bool Interrupted() const;

  // The events queued until now, once one is queued, the run is interrupted or
  // deadline has passed, whichever comes first.
  std::vector<ScanEvent> WaitForEvents(std::chrono::steady_clock::time_point deadline);

 private:
  void Queue(ScanEvent event);

  std::atomic<bool> m_search_running{false};
  mutable std::mutex m_mutex;
  std::condition_variable m_queued;
  std::deque<ScanEvent> m_events;  // guarded by m_mutex
  bool m_interrupted = false;      // guarded by m_mutex
};

// A camera worker that contacts nobody: it ends at once, as the handshake allows.
// For runs that need no details from the cameras' web interfaces.
void ContactlessCameraWorker(CameraThreadData* data);
