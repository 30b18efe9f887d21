#include "platform/socket.h"

// winsock2.h before anything that would bring in windows.h with the old winsock.h.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <mswsock.h>

namespace platform {

namespace {

// Winsock is started once, at the first socket, and stays up until the process ends.
bool WinsockStarted() {
  static const bool started = [] {
    WSADATA data{};
    return ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  return started;
}

SOCKET Native(SocketHandle socket) {
  return static_cast<SOCKET>(socket);
}

sockaddr_in MakeAddress(Ipv4Address address, std::uint16_t port) {
  sockaddr_in in{};
  in.sin_family = AF_INET;
  in.sin_addr.s_addr = address;
  in.sin_port = htons(port);
  return in;
}

template <typename T>
bool SetOption(SocketHandle socket, int level, int name, const T& value) {
  return ::setsockopt(Native(socket), level, name, reinterpret_cast<const char*>(&value),
                      sizeof value) == 0;
}

SocketHandle CreateSocket(int type, int protocol) {
  if (!WinsockStarted()) {
    return kInvalidSocket;
  }
  SOCKET socket = ::WSASocketW(AF_INET, type, protocol, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
  return socket == INVALID_SOCKET ? kInvalidSocket : static_cast<SocketHandle>(socket);
}

// Polls one socket for events; a raised wake ends the poll as its time-out does
// (no events). WSAPoll takes only the normal-data flags as requested events.
short PollOnce(SocketHandle socket, short events, std::chrono::milliseconds timeout,
               SocketHandle wake) {
  WSAPOLLFD entries[2] = {{Native(socket), events, 0}, {Native(wake), POLLRDNORM, 0}};
  const ULONG count = wake == kInvalidSocket ? 1 : 2;
  const auto milliseconds = timeout.count() > 0 ? timeout.count() : 0;
  int result = ::WSAPoll(entries, count, static_cast<INT>(milliseconds));
  if (result > 0) {
    return count == 2 && entries[1].revents != 0 ? 0 : entries[0].revents;
  }
  return result == 0 ? 0 : POLLERR;
}

}  // namespace

SocketHandle CreateUdpSocket() {
  SocketHandle socket = CreateSocket(SOCK_DGRAM, IPPROTO_UDP);
  if (socket != kInvalidSocket) {
    // Without this, a port-unreachable answer to one datagram fails the next
    // receive (WSAECONNRESET), as if the socket itself had broken.
    BOOL report = FALSE;
    DWORD returned = 0;
    ::WSAIoctl(Native(socket), SIO_UDP_CONNRESET, &report, sizeof report, nullptr, 0, &returned,
               nullptr, nullptr);
  }
  return socket;
}

SocketHandle CreateTcpSocket(bool* short_of_resources) {
  SocketHandle socket = CreateSocket(SOCK_STREAM, IPPROTO_TCP);
  if (socket == kInvalidSocket && short_of_resources != nullptr) {
    int error = ::WSAGetLastError();
    *short_of_resources = error == WSAEMFILE || error == WSAENOBUFS;
  }
  return socket;
}

void CloseSocket(SocketHandle& socket) {
  if (socket != kInvalidSocket) {
    ::closesocket(Native(socket));
    socket = kInvalidSocket;
  }
}

void ResetAndCloseSocket(SocketHandle& socket) {
  if (socket != kInvalidSocket) {
    // A zero linger time makes close send a reset and keep no TIME_WAIT state.
    linger abort_on_close{1, 0};
    SetOption(socket, SOL_SOCKET, SO_LINGER, abort_on_close);
    CloseSocket(socket);
  }
}

void InterruptWaits(SocketHandle socket) {
  if (socket != kInvalidSocket) {
    // Where the system's WSAPoll does not end on a shut socket (Wine's does not),
    // the waits end at their time-out instead.
    ::shutdown(Native(socket), SD_BOTH);
  }
}

bool SetReuseAddress(SocketHandle socket, bool enable) {
  return SetOption(socket, SOL_SOCKET, SO_REUSEADDR, BOOL{enable});
}

bool SetBroadcast(SocketHandle socket, bool enable) {
  return SetOption(socket, SOL_SOCKET, SO_BROADCAST, BOOL{enable});
}

bool SetReceiveBufferSize(SocketHandle socket, int bytes) {
  return SetOption(socket, SOL_SOCKET, SO_RCVBUF, bytes);
}

bool SetMulticastTtl(SocketHandle socket, std::uint8_t ttl) {
  return SetOption(socket, IPPROTO_IP, IP_MULTICAST_TTL, DWORD{ttl});
}

bool SetMulticastInterface(SocketHandle socket, Ipv4Address interface_address) {
  in_addr in{};
  in.s_addr = interface_address;
  return SetOption(socket, IPPROTO_IP, IP_MULTICAST_IF, in);
}

bool SetNonBlocking(SocketHandle socket) {
  u_long non_blocking = 1;
  return ::ioctlsocket(Native(socket), FIONBIO, &non_blocking) == 0;
}

bool BindSocket(SocketHandle socket, Ipv4Address address, std::uint16_t port) {
  sockaddr_in in = MakeAddress(address, port);
  return ::bind(Native(socket), reinterpret_cast<sockaddr*>(&in), sizeof in) == 0;
}

bool BindToInterfacePort(SocketHandle socket, Ipv4Address interface_address, std::uint16_t port) {
  // Windows gives a socket bound to an interface's address that interface's
  // broadcasts too, and its sends leave through that interface.
  return BindSocket(socket, interface_address, port);
}

int SendDatagram(SocketHandle socket, std::span<const std::uint8_t> data, Ipv4Address to,
                 std::uint16_t port) {
  sockaddr_in in = MakeAddress(to, port);
  int sent =
      ::sendto(Native(socket), reinterpret_cast<const char*>(data.data()),
               static_cast<int>(data.size()), 0, reinterpret_cast<sockaddr*>(&in), sizeof in);
  return sent == SOCKET_ERROR ? -1 : sent;
}

int SendDatagramFrom(SocketHandle socket, std::span<const std::uint8_t> data, Ipv4Address from,
                     Ipv4Address to, std::uint16_t port) {
  // A datagram's source cannot be chosen per send here (IP_PKTINFO does not
  // reach a broadcast): the socket must be bound to from, as
  // BindToInterfacePort binds it, and then its address is the source.
  sockaddr_in bound{};
  int length = sizeof bound;
  if (::getsockname(Native(socket), reinterpret_cast<sockaddr*>(&bound), &length) != 0 ||
      bound.sin_addr.s_addr != from) {
    return -1;
  }
  return SendDatagram(socket, data, to, port);
}

int ReceiveDatagram(SocketHandle socket, std::span<std::uint8_t> buffer, Ipv4Address* sender) {
  sockaddr_in from{};
  int from_length = sizeof from;
  // A datagram longer than the buffer fails with WSAEMSGSIZE and is dropped.
  int received = ::recvfrom(Native(socket), reinterpret_cast<char*>(buffer.data()),
                            static_cast<int>(buffer.size()), 0, reinterpret_cast<sockaddr*>(&from),
                            &from_length);
  if (received == SOCKET_ERROR) {
    return -1;
  }
  if (sender != nullptr) {
    *sender = from.sin_addr.s_addr;
  }
  return received;
}

WaitOutcome WaitReadable(SocketHandle socket, std::chrono::milliseconds timeout,
                         SocketHandle wake) {
  short events = PollOnce(socket, POLLRDNORM, timeout, wake);
  if ((events & (POLLERR | POLLNVAL)) != 0) {
    return WaitOutcome::Failed;
  }
  return (events & (POLLRDNORM | POLLHUP)) != 0 ? WaitOutcome::Ready : WaitOutcome::Pending;
}

WaitOutcome WaitConnected(SocketHandle socket, std::chrono::milliseconds timeout,
                          SocketHandle wake) {
  short events = PollOnce(socket, POLLWRNORM, timeout, wake);
  if (events == 0) {
    return WaitOutcome::Pending;
  }
  int pending_error = 0;
  int length = sizeof pending_error;
  if ((events & (POLLERR | POLLNVAL | POLLHUP)) != 0 ||
      ::getsockopt(Native(socket), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&pending_error),
                   &length) != 0 ||
      pending_error != 0) {
    return WaitOutcome::Failed;
  }
  return WaitOutcome::Ready;
}

WaitOutcome WaitWritable(SocketHandle socket, std::chrono::milliseconds timeout,
                         SocketHandle wake) {
  short events = PollOnce(socket, POLLWRNORM, timeout, wake);
  if ((events & (POLLERR | POLLNVAL | POLLHUP)) != 0) {
    return WaitOutcome::Failed;
  }
  return (events & POLLWRNORM) != 0 ? WaitOutcome::Ready : WaitOutcome::Pending;
}

bool StartTcpConnect(SocketHandle socket, Ipv4Address address, std::uint16_t port) {
  sockaddr_in in = MakeAddress(address, port);
  int result = ::connect(Native(socket), reinterpret_cast<sockaddr*>(&in), sizeof in);
  return result == 0 || ::WSAGetLastError() == WSAEWOULDBLOCK;
}

int SendStream(SocketHandle socket, std::span<const std::uint8_t> data) {
  int sent = ::send(Native(socket), reinterpret_cast<const char*>(data.data()),
                    static_cast<int>(data.size()), 0);
  return sent == SOCKET_ERROR ? -1 : sent;
}

int SendStreamSome(SocketHandle socket, std::span<const std::uint8_t> data) {
  int sent = ::send(Native(socket), reinterpret_cast<const char*>(data.data()),
                    static_cast<int>(data.size()), 0);
  if (sent != SOCKET_ERROR) {
    return sent;
  }
  return ::WSAGetLastError() == WSAEWOULDBLOCK ? 0 : -1;
}

int ReceiveStream(SocketHandle socket, std::span<std::uint8_t> buffer) {
  int received = ::recv(Native(socket), reinterpret_cast<char*>(buffer.data()),
                        static_cast<int>(buffer.size()), 0);
  return received == SOCKET_ERROR ? -1 : received;
}

}  // namespace platform
