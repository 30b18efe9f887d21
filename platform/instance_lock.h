#pragma once

#include <string>

namespace platform {

// A lock that at most one process of the user holds under a name at a time (a
// lock file on Linux, a named mutex of the session on Windows). The operating
// system releases it when its holder ends, also when the holder dies, so a lock
// left by a crashed copy counts as free.
class InstanceLock {
 public:
  InstanceLock() = default;
  ~InstanceLock();
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  enum class Attempt {
    Acquired,
    HeldByAnother,  // another process holds it
    Unavailable,    // the lock file cannot be made or opened: see Problem()
  };

  // Tries to take the lock without waiting.
  Attempt TryAcquire(const std::string& name);
  void Release();

  // Why the last attempt found the lock unavailable: the file and the reason.
  const std::string& Problem() const { return m_problem; }

 private:
#if defined(_WIN32)
  void* m_mutex = nullptr;  // the named mutex's handle while held
#else
  int m_fd = -1;
#endif
  std::string m_problem;
};

}  // namespace platform
