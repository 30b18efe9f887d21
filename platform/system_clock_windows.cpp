/*
 * Reads the 64-bit millisecond tick count, so no 49-day wraparound.
 */
#include "platform/system_clock.h"

#include <windows.h>

namespace platform {

std::uint64_t MillisecondsSinceSystemStart() {
  return ::GetTickCount64();
}

}  // namespace platform
