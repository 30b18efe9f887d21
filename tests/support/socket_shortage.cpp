/*
 * Defines socket() in the test binary so that it shadows the C library's. While a SocketShortage
 * lives, IPv4 stream requests are counted and refused with EMFILE. Every other request goes to the
 * next socket found through dlsym(RTLD_NEXT). The flag and the count share one mutex, and the
 * condition variable wakes WaitUntilRefused after each refusal.
 */
#include "tests/support/socket_shortage.h"

#include <dlfcn.h>
#include <sys/socket.h>

#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <stdexcept>

namespace {

std::mutex g_mutex;
std::condition_variable g_refused_more;
bool g_active = false;  // guarded by g_mutex
int g_refused = 0;      // guarded by g_mutex

using SocketFunction = int (*)(int, int, int);

SocketFunction SystemSocket() {
  // Looked up once. The initialisation of a function-local static is thread-safe.
  static const auto system_socket = reinterpret_cast<SocketFunction>(::dlsym(RTLD_NEXT, "socket"));
  return system_socket;
}

}  // namespace

SocketShortage::SocketShortage() {
  std::lock_guard lock(g_mutex);
  if (g_active) {
    throw std::logic_error("one socket shortage at a time");
  }
  g_active = true;
  // The count restarts with each shortage, so WaitUntilRefused counts from this constructor
  // onward.
  g_refused = 0;
}

SocketShortage::~SocketShortage() {
  std::lock_guard lock(g_mutex);
  g_active = false;
}

bool SocketShortage::WaitUntilRefused(int count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(g_mutex);
  return g_refused_more.wait_for(lock, timeout, [&] { return g_refused >= count; });
}

extern "C" int socket(int domain, int type, int protocol) {
  // Masking the creation flags means SOCK_STREAM | SOCK_NONBLOCK is refused too.
  if (domain == AF_INET && (type & ~(SOCK_NONBLOCK | SOCK_CLOEXEC)) == SOCK_STREAM) {
    std::unique_lock lock(g_mutex);
    if (g_active) {
      ++g_refused;
      // Unlocked before the notify so that woken waiters do not block again on the mutex.
      lock.unlock();
      g_refused_more.notify_all();
      errno = EMFILE;
      return -1;
    }
  }
  return SystemSocket()(domain, type, protocol);
}
