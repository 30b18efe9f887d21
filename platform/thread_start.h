#pragma once

#include <system_error>
#include <thread>
#include <utility>

namespace platform {

// Starts thread running body(args...). When the system cannot create a thread
// (its thread or memory limits are reached) nothing runs, thread stays empty and
// the result is false: the caller carries on without that worker instead of the
// process ending.
template <typename Body, typename... Args>
[[nodiscard]] bool TryStartThread(std::thread& thread, Body&& body, Args&&... args) {
  try {
    thread = std::thread(std::forward<Body>(body), std::forward<Args>(args)...);
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

}  // namespace platform
