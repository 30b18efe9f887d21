#include "platform/wake_signal.h"

#include <winsock2.h>

#include <cstdint>

namespace platform {

namespace {

// The port that the system gave a socket bound to the loopback address.
std::uint16_t BoundPort(SocketHandle socket) {
  sockaddr_in bound{};
  int length = sizeof bound;
  if (::getsockname(static_cast<SOCKET>(socket), reinterpret_cast<sockaddr*>(&bound), &length) !=
      0) {
    return 0;
  }
  return ntohs(bound.sin_port);
}

}  // namespace

WakeSignal::WakeSignal() : m_handle(CreateUdpSocket()) {
  if (m_handle != kInvalidSocket &&
      (!BindSocket(m_handle, htonl(INADDR_LOOPBACK), 0) || !SetNonBlocking(m_handle))) {
    CloseSocket(m_handle);
  }
}

WakeSignal::~WakeSignal() {
  CloseSocket(m_handle);
}

void WakeSignal::Raise() {
  if (m_handle != kInvalidSocket) {
    // Nothing reads it back: the datagram stays queued and the socket readable.
    static constexpr std::uint8_t kOne[] = {1};
    SendDatagram(m_handle, kOne, htonl(INADDR_LOOPBACK), BoundPort(m_handle));
  }
}

}  // namespace platform
