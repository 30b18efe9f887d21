/*
 * Records camera notifications for tests under a mutex and wakes waiters on each post. It also
 * supplies a camera worker that does only the start and stop handshake, and a factory for a
 * searcher that holds just a camera table.
 */
#include "tests/support/recording_host.h"

#include "discovery/camera_searcher.h"

void RecordingHost::PostCameraNotify(CameraNotifyCode code, std::int32_t id) {
  {
    std::lock_guard lock(m_mutex);
    m_notifications.emplace_back(code, id);
  }
  m_posted.notify_all();
}

std::vector<RecordingHost::Notification> RecordingHost::Notifications() const {
  std::lock_guard lock(m_mutex);
  return m_notifications;
}

void RecordingHost::ClearNotifications() {
  std::lock_guard lock(m_mutex);
  m_notifications.clear();
}

bool RecordingHost::WaitUntil(
    const std::function<bool(const std::vector<Notification>&)>& condition,
    std::chrono::milliseconds timeout) const {
  std::unique_lock lock(m_mutex);
  // condition runs while m_mutex is held, so it must not call Notifications or ClearNotifications,
  // which lock the same non-recursive mutex.
  return m_posted.wait_for(lock, timeout, [&] { return condition(m_notifications); });
}

void IdleCameraWorker(CameraThreadData* data) {
  // Signals start, blocks until told to stop, then signals stopped, never contacting the camera.
  data->Started.Set();
  data->Stop.Wait();
  data->Stopped.Set();
}

CCameraSearcher* NewTableOnlySearcher(CameraTableHost& host, CameraWorkerProc worker) {
  // The searcher is returned as a raw pointer; the caller must delete it.
  auto* searcher = new CCameraSearcher;
  searcher->m_host = &host;
  searcher->m_camera_worker = worker != nullptr ? worker : IdleCameraWorker;
  return searcher;
}
