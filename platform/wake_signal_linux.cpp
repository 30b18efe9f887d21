#include "platform/wake_signal.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

namespace platform {

WakeSignal::WakeSignal() : m_handle(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

WakeSignal::~WakeSignal() {
  CloseSocket(m_handle);
}

void WakeSignal::Raise() {
  if (m_handle != kInvalidSocket) {
    // Nothing reads it back: the count stays above zero and the descriptor readable.
    std::uint64_t one = 1;
    [[maybe_unused]] ssize_t written = ::write(m_handle, &one, sizeof one);
  }
}

}  // namespace platform
