#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace platform {

// An event that stays signalled from Set until Reset, releasing every waiter.
// All members may be called from any thread.
class ManualResetEvent {
 public:
  ManualResetEvent() = default;
  ManualResetEvent(const ManualResetEvent&) = delete;
  ManualResetEvent& operator=(const ManualResetEvent&) = delete;

  void Set();
  void Reset();
  bool IsSet() const;

  // Waits until the event is set; returns false when the time-out passed first.
  bool Wait(std::chrono::milliseconds timeout) const;
  void Wait() const;

 private:
  mutable std::mutex m_mutex;
  mutable std::condition_variable m_signalled;
  bool m_set = false;
};

}  // namespace platform
