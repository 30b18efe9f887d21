#pragma once

#include <functional>
#include <thread>

namespace platform {

// Turns Ctrl+C (SIGINT) and SIGTERM into a call of on_interrupt on a thread of
// its own, so that a program can end its work cleanly instead of being killed.
// The first signal calls on_interrupt once; a second Ctrl+C ends the process as
// usual. Construct it before starting any other thread: the signals are blocked
// in the constructing thread, and threads started later inherit that.
class InterruptSignals {
 public:
  explicit InterruptSignals(std::function<void()> on_interrupt);
  ~InterruptSignals();
  InterruptSignals(const InterruptSignals&) = delete;
  InterruptSignals& operator=(const InterruptSignals&) = delete;

 private:
#if defined(_WIN32)
  // The console's control handler, on a thread the system starts for it, calls
  // on_interrupt: Ctrl+C and Ctrl+Break, or the console window closing.
#else
  void Watch();

  std::function<void()> m_on_interrupt;
  int m_signals = -1;  // signalfd of SIGINT and SIGTERM
  int m_stop = -1;     // eventfd that ends the watcher
  std::thread m_watcher;
#endif
};

}  // namespace platform
