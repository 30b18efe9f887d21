#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "camera_web/snapshot_worker.h"

// Stands in for the main window's preview in the snapshot worker's lab tests:
// counts the pictures handed over and the times the preview was cleared since
// the last Reset. The worker calls it on its own thread.
class RecordingPreview : public PreviewSink {
 public:
  std::mutex& PictureMutex() override { return m_picture_mutex; }
  bool SetPictureBytes(const std::uint8_t*, std::size_t size) override {
    std::lock_guard lock(m_mutex);
    m_pictures += size > 0 ? 1 : 0;
    m_changed.notify_all();
    return true;
  }
  void ClearPicture() override {
    std::lock_guard lock(m_mutex);
    ++m_clears;
    m_changed.notify_all();
  }
  void InvalidateMainWindow() override {}

  void Reset() {
    std::lock_guard lock(m_mutex);
    m_pictures = 0;
    m_clears = 0;
  }
  bool WaitForPicture(std::chrono::milliseconds timeout) {
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, timeout, [&] { return m_pictures > 0; });
  }
  bool WaitForClear(std::chrono::milliseconds timeout) {
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, timeout, [&] { return m_clears > 0; });
  }
  int Pictures() {
    std::lock_guard lock(m_mutex);
    return m_pictures;
  }

 private:
  std::mutex m_picture_mutex;
  std::mutex m_mutex;
  std::condition_variable m_changed;
  int m_pictures = 0;
  int m_clears = 0;
};
