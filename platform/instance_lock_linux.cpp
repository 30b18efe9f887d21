/*
 * Implements the single-instance lock with an exclusive flock on a per-user lock file. The lock
 * lives as long as the open descriptor, so closing it or the process ending frees it for the next
 * holder.
 */
#include "platform/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace platform {

namespace {

// The user's runtime folder, or the temporary folder with the user id in the name.
std::string LockPath(const std::string& name) {
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && *runtime) {
    return std::string(runtime) + "/" + name + ".lock";
  }
  // The user id in the name keeps users of a shared /tmp from colliding on one file.
  return "/tmp/" + name + "-" + std::to_string(::getuid()) + ".lock";
}

}  // namespace

InstanceLock::~InstanceLock() {
  Release();
}

InstanceLock::Attempt InstanceLock::TryAcquire(const std::string& name) {
  // Releasing first keeps a repeated call from leaking the descriptor already held.
  Release();
  m_problem.clear();
  const std::string path = LockPath(name);
  // O_NOFOLLOW makes open fail when the path is a symbolic link, so the lock is never taken
  // through a link.
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    m_problem = path + ": " + std::strerror(errno);
    return Attempt::Unavailable;
  }
  // LOCK_NB returns at once; EWOULDBLOCK means another open description holds the lock.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    ::close(fd);
    if (error == EWOULDBLOCK) {
      return Attempt::HeldByAnother;
    }
    m_problem = path + ": " + std::strerror(error);
    return Attempt::Unavailable;
  }
  m_fd = fd;
  return Attempt::Acquired;
}

void InstanceLock::Release() {
  if (m_fd >= 0) {
    ::flock(m_fd, LOCK_UN);
    ::close(m_fd);
    m_fd = -1;
  }
}

}  // namespace platform
