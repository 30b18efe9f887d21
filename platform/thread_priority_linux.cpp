#include "platform/thread_priority.h"

#include <sys/resource.h>
#include <unistd.h>

namespace platform {

namespace {

// Nice 10: a tenth or so of the share of a thread at nice 0.
constexpr int kLowerNice = 10;

}  // namespace

void LowerThisThreadPriority() {
  // On Linux a thread's nice value is its own: PRIO_PROCESS with a thread id
  // sets that thread alone.
  setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), kLowerNice);
}

}  // namespace platform
