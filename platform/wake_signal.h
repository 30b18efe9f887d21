#pragma once

#include "platform/socket.h"

namespace platform {

// A signal that socket waits can watch beside their socket (an eventfd on
// Linux; on Windows a UDP socket on the loopback address that a datagram to
// itself makes readable). Once raised it stays raised, and every wait that watches it ends at
// once, as if its time-out had passed. Any thread may raise it.
class WakeSignal {
 public:
  WakeSignal();
  ~WakeSignal();
  WakeSignal(const WakeSignal&) = delete;
  WakeSignal& operator=(const WakeSignal&) = delete;

  void Raise();
  // What the waits watch; kInvalidSocket when the system had no descriptor to
  // give, and the waits then run their full time.
  SocketHandle Handle() const { return m_handle; }

 private:
  SocketHandle m_handle;
};

}  // namespace platform
