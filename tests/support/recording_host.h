#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

#include "discovery/camera_events.h"
#include "discovery/camera_table.h"

// Stands in for the main window: records every notification in posting order.
class RecordingHost : public CameraTableHost {
 public:
  using Notification = std::pair<CameraNotifyCode, std::int32_t>;

  void PostCameraNotify(CameraNotifyCode code, std::int32_t id) override;
  std::int32_t SelectedCameraId() override { return selected_id.load(); }
  bool IsSearchRunning() override { return search_running.load(); }

  std::vector<Notification> Notifications() const;
  void ClearNotifications();
  // Waits until condition holds over the notifications, at most timeout.
  bool WaitUntil(const std::function<bool(const std::vector<Notification>&)>& condition,
                 std::chrono::milliseconds timeout) const;

  std::atomic<std::int32_t> selected_id{0};
  std::atomic<bool> search_running{false};

 private:
  mutable std::mutex m_mutex;
  mutable std::condition_variable m_posted;
  std::vector<Notification> m_notifications;
};

// A camera worker that only takes part in the start and stop handshake: for
// tables whose cameras must not be contacted.
void IdleCameraWorker(CameraThreadData* data);

// A searcher with a camera table only: no interfaces, sockets or threads, and
// camera workers that only take part in the handshake unless worker is given.
CCameraSearcher* NewTableOnlySearcher(CameraTableHost& host, CameraWorkerProc worker = nullptr);
