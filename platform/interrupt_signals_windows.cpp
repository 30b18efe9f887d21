#include "platform/interrupt_signals.h"

#include <windows.h>

#include <mutex>
#include <utility>

namespace platform {

namespace {

// The handler's state: the system calls the handler without a context.
struct Interrupts {
  std::mutex Mutex;
  std::function<void()> OnInterrupt;  // guarded by Mutex; empty when nobody listens
  bool Interrupted = false;           // guarded by Mutex
};

Interrupts& CurrentInterrupts() {
  static Interrupts interrupts;
  return interrupts;
}

// The first Ctrl+C (or Ctrl+Break, or the console's closing) calls on_interrupt;
// a second one goes on to the system's handler, which ends the process.
BOOL WINAPI HandleConsoleControl(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) {
    return FALSE;
  }
  Interrupts& interrupts = CurrentInterrupts();
  std::lock_guard lock(interrupts.Mutex);
  if (!interrupts.OnInterrupt || interrupts.Interrupted) {
    return FALSE;
  }
  interrupts.Interrupted = true;
  interrupts.OnInterrupt();
  return TRUE;
}

}  // namespace

InterruptSignals::InterruptSignals(std::function<void()> on_interrupt) {
  Interrupts& interrupts = CurrentInterrupts();
  {
    std::lock_guard lock(interrupts.Mutex);
    interrupts.OnInterrupt = std::move(on_interrupt);
    interrupts.Interrupted = false;
  }
  ::SetConsoleCtrlHandler(HandleConsoleControl, TRUE);
}

// The handler's lock: a call that has begun ends before on_interrupt goes.
InterruptSignals::~InterruptSignals() {
  ::SetConsoleCtrlHandler(HandleConsoleControl, FALSE);
  Interrupts& interrupts = CurrentInterrupts();
  std::lock_guard lock(interrupts.Mutex);
  interrupts.OnInterrupt = nullptr;
}

}  // namespace platform
