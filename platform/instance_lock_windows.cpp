#include "platform/instance_lock.h"

#include <windows.h>

#include <cstring>

#include "platform/win32_support_windows.h"

namespace platform {

InstanceLock::~InstanceLock() {
  Release();
}

// A named mutex of the user's session: whoever made it first holds the lock
// until the handle is closed, which the system does when the holder ends.
InstanceLock::Attempt InstanceLock::TryAcquire(const std::string& name) {
  Release();
  m_problem.clear();
  HANDLE mutex = ::CreateMutexW(nullptr, FALSE, win32::WideText(name).c_str());
  const DWORD error = ::GetLastError();
  if (mutex == nullptr) {
    if (error == ERROR_ACCESS_DENIED) {
      return Attempt::HeldByAnother;  // made by another copy that runs elevated
    }
    m_problem = name + ": " + std::strerror(win32::ErrorNumberOf(error));
    return Attempt::Unavailable;
  }
  if (error == ERROR_ALREADY_EXISTS) {
    ::CloseHandle(mutex);
    return Attempt::HeldByAnother;
  }
  m_mutex = mutex;
  return Attempt::Acquired;
}

void InstanceLock::Release() {
  if (m_mutex != nullptr) {
    ::CloseHandle(m_mutex);
    m_mutex = nullptr;
  }
}

}  // namespace platform
