#include "scan/scan_host.h"

#include "discovery/camera_table.h"

void ScanHost::PostCameraNotify(CameraNotifyCode code, std::int32_t id) {
  // A camera that moved comes back under a new Id as an added one; the other
  // codes report changes that the final table shows anyway.
  if (code == CAMERA_ADDED || code == CAMERA_SELECTED_ADDED) {
    Queue({ScanEvent::CameraAdded, id});
  }
}

void ScanHost::CameraDetailsRead(std::int32_t id) {
  Queue({ScanEvent::DetailsRead, id});
}

void ScanHost::Interrupt() {
  {
    std::lock_guard lock(m_mutex);
    m_interrupted = true;
  }
  m_queued.notify_all();
}

bool ScanHost::Interrupted() const {
  std::lock_guard lock(m_mutex);
  return m_interrupted;
}

std::vector<ScanEvent> ScanHost::WaitForEvents(std::chrono::steady_clock::time_point deadline) {
  std::unique_lock lock(m_mutex);
  m_queued.wait_until(lock, deadline, [this] { return !m_events.empty() || m_interrupted; });
  std::vector<ScanEvent> events(m_events.begin(), m_events.end());
  m_events.clear();
  return events;
}

void ScanHost::Queue(ScanEvent event) {
  {
    std::lock_guard lock(m_mutex);
    m_events.push_back(event);
  }
  m_queued.notify_all();
}

void ContactlessCameraWorker(CameraThreadData* data) {
  data->Started.Set();
  data->Stopped.Set();
}
