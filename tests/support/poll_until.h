#pragma once

#include <chrono>
#include <thread>

// Checks condition until it holds, at most for timeout; true when it held. For
// state that cannot signal its changes (another process, a kernel table, data
// guarded by a lock of its own): everything else waits on a condition variable.
template <typename Condition>
bool PollUntil(Condition condition, std::chrono::milliseconds timeout,
               std::chrono::milliseconds interval = std::chrono::milliseconds(10)) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) {
      return false;
    }
    std::this_thread::sleep_for(interval);
  }
  return true;
}
