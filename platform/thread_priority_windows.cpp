/*
 * Drops the calling thread to below-normal priority, ignoring any failure.
 */
#include "platform/thread_priority.h"

#include <windows.h>

namespace platform {

void LowerThisThreadPriority() {
  ::SetThreadPriority(::GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL);
}

}  // namespace platform
