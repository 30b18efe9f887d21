/*
 * Implements the event over a mutex and condition variable, plus a list of Watchers so that
 * WaitForEither can sleep on one condition variable that either event's Set wakes. Watch and
 * Unwatch bracket that wait under each event's lock, and Set tells every watcher still listed.
 */
#include "platform/manual_reset_event.h"

#include <algorithm>

namespace platform {

// A watcher is told under the event's lock: its waiter takes it off the event,
// under the same lock, before the watcher goes.
void ManualResetEvent::Set() {
  std::lock_guard lock(m_mutex);
  m_set = true;
  m_signalled.notify_all();
  for (Watcher* watcher : m_watchers) {
    std::lock_guard watcher_lock(watcher->Mutex);
    watcher->Set = true;
    watcher->Signalled.notify_all();
  }
}

void ManualResetEvent::Reset() {
  std::lock_guard lock(m_mutex);
  // Only the flag changes: a watcher already told keeps its own Set flag.
  m_set = false;
}

bool ManualResetEvent::IsSet() const {
  std::lock_guard lock(m_mutex);
  return m_set;
}

bool ManualResetEvent::Wait(std::chrono::milliseconds timeout) const {
  std::unique_lock lock(m_mutex);
  return m_signalled.wait_for(lock, timeout, [this] { return m_set; });
}

void ManualResetEvent::Wait() const {
  std::unique_lock lock(m_mutex);
  m_signalled.wait(lock, [this] { return m_set; });
}

void ManualResetEvent::Watch(Watcher& watcher) const {
  std::lock_guard lock(m_mutex);
  m_watchers.push_back(&watcher);
  // An event set before the watcher joined will not call Set again, so its state is copied now; no
  // notify is needed because the waiter checks the flag before it sleeps.
  if (m_set) {
    std::lock_guard watcher_lock(watcher.Mutex);
    watcher.Set = true;
  }
}

void ManualResetEvent::Unwatch(Watcher& watcher) const {
  std::lock_guard lock(m_mutex);
  m_watchers.erase(std::find(m_watchers.begin(), m_watchers.end(), &watcher));
}

const ManualResetEvent* WaitForEither(const ManualResetEvent& first, const ManualResetEvent& second,
                                      std::chrono::milliseconds timeout) {
  ManualResetEvent::Watcher watcher;
  first.Watch(watcher);
  second.Watch(watcher);
  {
    std::unique_lock lock(watcher.Mutex);
    watcher.Signalled.wait_for(lock, timeout, [&watcher] { return watcher.Set; });
  }
  first.Unwatch(watcher);
  second.Unwatch(watcher);
  // Both events are checked again because watcher.Set does not say which one fired, and either may
  // have been reset since.
  if (first.IsSet()) {
    return &first;
  }
  return second.IsSet() ? &second : nullptr;
}

}  // namespace platform
