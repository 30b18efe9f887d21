/*
 * Delivers SIGINT and SIGTERM through a signalfd to a watcher thread, which calls the handler
 * once. The constructor blocks both signals before creating the descriptors and the thread; the
 * destructor wakes the watcher through the eventfd, joins it, then closes both descriptors and
 * unblocks the signals.
 */
#include "platform/interrupt_signals.h"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cstdint>
#include <utility>

namespace platform {

namespace {

sigset_t InterruptSet() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  return set;
}

}  // namespace

InterruptSignals::InterruptSignals(std::function<void()> on_interrupt)
    : m_on_interrupt(std::move(on_interrupt)) {
  sigset_t set = InterruptSet();
  // Blocked signals stay pending instead of taking their default action, which is what lets the
  // signalfd read them.
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  m_signals = ::signalfd(-1, &set, SFD_CLOEXEC);
  m_stop = ::eventfd(0, EFD_CLOEXEC);
  m_watcher = std::thread(&InterruptSignals::Watch, this);
}

InterruptSignals::~InterruptSignals() {
  std::uint64_t one = 1;
  ssize_t written = ::write(m_stop, &one, sizeof one);  // an eventfd takes it at once
  static_cast<void>(written);
  m_watcher.join();
  ::close(m_signals);
  ::close(m_stop);
  sigset_t set = InterruptSet();
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

void InterruptSignals::Watch() {
  bool interrupted = false;
  while (true) {
    pollfd waits[2] = {{m_stop, POLLIN, 0}, {m_signals, POLLIN, 0}};
    // After the first signal only the stop is watched: this thread lets a second
    // Ctrl+C through, with its usual effect.
    if (::poll(waits, interrupted ? 1 : 2, -1) < 0) {
      continue;  // EINTR
    }
    // The stop is checked first, so destruction ends the thread even when a signal is pending too.
    if (waits[0].revents != 0) {
      return;
    }
    if (!interrupted && (waits[1].revents & POLLIN) != 0) {
      signalfd_siginfo info;
      // A short or failed read leaves interrupted false, so the signal is still watched for.
      if (::read(m_signals, &info, sizeof info) != sizeof info) {
        continue;
      }
      interrupted = true;
      sigset_t set = InterruptSet();
      // This affects only the watcher thread; other threads keep the signals blocked, so a later
      // process signal reaches this thread with its default action.
      pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
      m_on_interrupt();
    }
  }
}

}  // namespace platform
