#pragma once

#include <pthread.h>

#include <cstddef>

// While one lives, every thread this process starts fails to start, as it does
// when the system's thread or memory limits are reached: new threads ask for a
// stack larger than the address space, so std::thread throws
// std::system_error. Threads that already run are not touched.
class ThreadStartsFail {
 public:
  ThreadStartsFail() {
    pthread_getattr_default_np(&m_saved);
    pthread_attr_t huge;
    pthread_attr_init(&huge);
    pthread_attr_setstacksize(&huge, std::size_t{1} << 62);
    pthread_setattr_default_np(&huge);
    pthread_attr_destroy(&huge);
  }
  ~ThreadStartsFail() {
    pthread_setattr_default_np(&m_saved);
    pthread_attr_destroy(&m_saved);
  }
  ThreadStartsFail(const ThreadStartsFail&) = delete;
  ThreadStartsFail& operator=(const ThreadStartsFail&) = delete;

 private:
  pthread_attr_t m_saved;
};
