#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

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
  friend const ManualResetEvent* WaitForEither(const ManualResetEvent& first,
                                               const ManualResetEvent& second,
                                               std::chrono::milliseconds timeout);
  // One wait on several events, told by each event's Set.
  struct Watcher {
    std::mutex Mutex;
    std::condition_variable Signalled;
    bool Set = false;  // guarded by Mutex
  };
  void Watch(Watcher& watcher) const;
  void Unwatch(Watcher& watcher) const;

  mutable std::mutex m_mutex;
  mutable std::condition_variable m_signalled;
  bool m_set = false;
  mutable std::vector<Watcher*> m_watchers;  // guarded by m_mutex
};

// Waits until first or second is set, at most timeout. Returns the one that is
// set when the wait ends (first when both are), or null when neither is.
const ManualResetEvent* WaitForEither(const ManualResetEvent& first, const ManualResetEvent& second,
                                      std::chrono::milliseconds timeout);

}  // namespace platform
