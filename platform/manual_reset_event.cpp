#include "platform/manual_reset_event.h"

namespace platform {

void ManualResetEvent::Set() {
  {
    std::lock_guard lock(m_mutex);
    m_set = true;
  }
  m_signalled.notify_all();
}

void ManualResetEvent::Reset() {
  std::lock_guard lock(m_mutex);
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

}  // namespace platform
