#include "discovery/retired_workers.h"

#include <iterator>
#include <utility>

#include "platform/thread_start.h"

void RetiredWorkers::Take(RetiredCameras records) {
  if (records.empty()) {
    return;
  }
  for (auto& record : records) {
    record->ThreadData->Stop.Set();  // all wind down at once, also while queued
  }
  {
    std::lock_guard lock(m_mutex);
    // After Finish the records are waited for here, with no new thread.
    bool running = !m_finishing && (m_thread.joinable() ||
                                    platform::TryStartThread(m_thread, &RetiredWorkers::Run, this));
    if (running) {
      std::move(records.begin(), records.end(), std::back_inserter(m_waiting));
      m_changed.notify_one();
      return;
    }
  }
  StopCameraThreads(records);
}

void RetiredWorkers::Finish() {
  {
    std::lock_guard lock(m_mutex);
    m_finishing = true;
  }
  m_changed.notify_one();
  if (m_thread.joinable()) {
    m_thread.join();
  }
}

void RetiredWorkers::Run() {
  std::unique_lock lock(m_mutex);
  while (true) {
    m_changed.wait(lock, [this] { return !m_waiting.empty() || m_finishing; });
    if (m_waiting.empty()) {
      return;  // finishing, and nothing left
    }
    RetiredCameras batch = std::move(m_waiting);
    m_waiting.clear();
    lock.unlock();
    StopCameraThreads(batch);
    lock.lock();
  }
}
