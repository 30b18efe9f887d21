#pragma once

#include <string>

namespace platform {

// A lock that at most one process of the user holds under a name at a time. The
// operating system releases it when its holder ends, also when the holder dies,
// so a lock left by a crashed copy counts as free.
class InstanceLock {
 public:
  InstanceLock() = default;
  ~InstanceLock();
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  // Tries to take the lock without waiting; true when this process now holds it.
  bool TryAcquire(const std::string& name);
  void Release();

 private:
  int m_fd = -1;
};

}  // namespace platform
