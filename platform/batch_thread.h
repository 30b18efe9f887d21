#pragma once

#include <condition_variable>
#include <functional>
#include <iterator>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "platform/thread_priority.h"
#include "platform/thread_start.h"

namespace platform {

// Hands batches of items to a thread of its own, started at the first batch and
// of lower priority (LowerThisThreadPriority), which passes them to handle in
// the order they came; so the caller does not wait for that work. When no
// thread can be had, or once Finish has begun, a batch is handled on the
// caller's thread.
template <typename Item>
class BatchThread {
 public:
  using Handler = std::function<void(std::vector<Item>&)>;

  explicit BatchThread(Handler handle) : m_handle(std::move(handle)) {}
  ~BatchThread() { Finish(); }
  BatchThread(const BatchThread&) = delete;
  BatchThread& operator=(const BatchThread&) = delete;

  void Add(std::vector<Item> items) {
    if (items.empty()) {
      return;
    }
    {
      std::lock_guard lock(m_mutex);
      bool running = !m_finishing &&
                     (m_thread.joinable() || TryStartThread(m_thread, &BatchThread::Run, this));
      if (running) {
        std::move(items.begin(), items.end(), std::back_inserter(m_waiting));
        m_changed.notify_one();
        return;
      }
    }
    m_handle(items);
  }

  // Returns once every item added so far is handled.
  void Finish() {
    {
      std::lock_guard lock(m_mutex);
      m_finishing = true;
    }
    m_changed.notify_one();
    if (m_thread.joinable()) {
      m_thread.join();
    }
  }

 private:
  void Run() {
    LowerThisThreadPriority();
    std::unique_lock lock(m_mutex);
    while (true) {
      m_changed.wait(lock, [this] { return !m_waiting.empty() || m_finishing; });
      if (m_waiting.empty()) {
        return;  // finishing, and nothing left
      }
      std::vector<Item> batch = std::move(m_waiting);
      m_waiting.clear();
      lock.unlock();
      m_handle(batch);
      lock.lock();
    }
  }

  const Handler m_handle;
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::vector<Item> m_waiting;  // guarded by m_mutex
  bool m_finishing = false;     // guarded by m_mutex
  std::thread m_thread;
};

}  // namespace platform
