/*
 * Wraps POSIX sockets: each one is created close-on-exec, addresses arrive in network byte order
 * while MakeAddress converts ports with htons, and option setters report setsockopt's success. The
 * three waits share PollOnce, which polls the socket together with an optional wake descriptor and
 * treats a raised wake as a time-out; each wait then maps poll's event bits to a WaitOutcome. A
 * connection runs CreateTcpSocket, SetNonBlocking, StartTcpConnect and WaitConnected before its
 * sends and receives.
 */
#include "platform/socket.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/host_network.h"

namespace platform {

namespace {

sockaddr_in MakeAddress(Ipv4Address address, std::uint16_t port) {
  sockaddr_in in{};
  in.sin_family = AF_INET;
  in.sin_addr.s_addr = address;
  in.sin_port = htons(port);
  return in;
}

// The value's own size is passed, so the type at each call sets the option's width: int for the
// socket-level flags, one byte for the multicast TTL, an in_addr for the interface.
template <typename T>
bool SetOption(SocketHandle socket, int level, int name, const T& value) {
  return ::setsockopt(socket, level, name, &value, sizeof value) == 0;
}

// Polls one socket for events, restarting after signals with the time that is
// left; a raised wake ends the poll as its time-out does (no events).
short PollOnce(SocketHandle socket, short events, std::chrono::milliseconds timeout,
               SocketHandle wake) {
  using Clock = std::chrono::steady_clock;
  // A fixed deadline keeps restarts after signals from stretching the wait: each pass polls only
  // for the time left, and a deadline already past polls with 0.
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    pollfd entries[2] = {{socket, events, 0}, {wake, POLLIN, 0}};
    // Without a wake the second entry is left out of the count, so poll never sees the invalid
    // descriptor.
    const nfds_t count = wake == kInvalidSocket ? 1 : 2;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    int result = ::poll(entries, count, left.count() > 0 ? static_cast<int>(left.count()) : 0);
    if (result > 0) {
      // A raised wake hides any events on the socket: the caller sees Pending even when data
      // arrived at the same moment.
      return entries[1].revents != 0 ? 0 : entries[0].revents;
    }
    if (result == 0 || errno != EINTR) {
      // A poll failure other than EINTR comes back as POLLERR, which every wait turns into Failed.
      return result == 0 ? 0 : POLLERR;
    }
  }
}

}  // namespace

SocketHandle CreateUdpSocket() {
  return ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
}

SocketHandle CreateTcpSocket(bool* short_of_resources) {
  SocketHandle socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // The flag is written only on failure; on success the caller's value stays as it was.
  if (socket == kInvalidSocket && short_of_resources != nullptr) {
    *short_of_resources = errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM;
  }
  return socket;
}

void CloseSocket(SocketHandle& socket) {
  if (socket != kInvalidSocket) {
    ::close(socket);
    socket = kInvalidSocket;
  }
}

void ResetAndCloseSocket(SocketHandle& socket) {
  if (socket != kInvalidSocket) {
    // A zero linger time makes close send a reset and keep no TIME_WAIT state.
    linger abort_on_close{1, 0};
    ::setsockopt(socket, SOL_SOCKET, SO_LINGER, &abort_on_close, sizeof abort_on_close);
    CloseSocket(socket);
  }
}

void InterruptWaits(SocketHandle socket) {
  if (socket != kInvalidSocket) {
    // Also on a UDP socket, which has no connection to shut down (the call then
    // reports ENOTCONN), the kernel marks it shut and wakes every poll on it.
    ::shutdown(socket, SHUT_RDWR);
  }
}

bool SetReuseAddress(SocketHandle socket, bool enable) {
  return SetOption(socket, SOL_SOCKET, SO_REUSEADDR, int{enable});
}

bool SetBroadcast(SocketHandle socket, bool enable) {
  return SetOption(socket, SOL_SOCKET, SO_BROADCAST, int{enable});
}

bool SetReceiveBufferSize(SocketHandle socket, int bytes) {
  return SetOption(socket, SOL_SOCKET, SO_RCVBUF, bytes);
}

bool SetMulticastTtl(SocketHandle socket, std::uint8_t ttl) {
  return SetOption(socket, IPPROTO_IP, IP_MULTICAST_TTL, ttl);
}

bool SetMulticastInterface(SocketHandle socket, Ipv4Address interface_address) {
  in_addr in{};
  in.s_addr = interface_address;
  return SetOption(socket, IPPROTO_IP, IP_MULTICAST_IF, in);
}

bool SetNonBlocking(SocketHandle socket) {
  // The current status flags are read first so that O_NONBLOCK is added to them rather than
  // replacing them.
  int flags = ::fcntl(socket, F_GETFL, 0);
  return flags >= 0 && ::fcntl(socket, F_SETFL, flags | O_NONBLOCK) == 0;
}

bool BindSocket(SocketHandle socket, Ipv4Address address, std::uint16_t port) {
  sockaddr_in in = MakeAddress(address, port);
  return ::bind(socket, reinterpret_cast<sockaddr*>(&in), sizeof in) == 0;
}

bool BindToInterfacePort(SocketHandle socket, Ipv4Address interface_address, std::uint16_t port) {
  // A socket bound to a unicast address receives no broadcast on Linux; bound to
  // the any-address and to the device, it receives both, from that device only.
  std::string device = FindLocalInterface(interface_address).Name;
  // An address that matches no local interface gives an empty name, and nothing is bound.
  if (device.empty() || ::setsockopt(socket, SOL_SOCKET, SO_BINDTODEVICE, device.c_str(),
                                     static_cast<socklen_t>(device.size())) != 0) {
    return false;
  }
  return BindSocket(socket, htonl(INADDR_ANY), port);
}

int SendDatagram(SocketHandle socket, std::span<const std::uint8_t> data, Ipv4Address to,
                 std::uint16_t port) {
  sockaddr_in in = MakeAddress(to, port);
  ssize_t sent = ::sendto(socket, data.data(), data.size(), MSG_NOSIGNAL,
                          reinterpret_cast<sockaddr*>(&in), sizeof in);
  return sent < 0 ? -1 : static_cast<int>(sent);
}

int SendDatagramFrom(SocketHandle socket, std::span<const std::uint8_t> data, Ipv4Address from,
                     Ipv4Address to, std::uint16_t port) {
  sockaddr_in destination = MakeAddress(to, port);
  iovec payload{const_cast<std::uint8_t*>(data.data()), data.size()};
  // Aligned for cmsghdr and sized by CMSG_SPACE, the buffer holds exactly one header carrying an
  // in_pktinfo.
  alignas(cmsghdr) unsigned char control[CMSG_SPACE(sizeof(in_pktinfo))] = {};

  msghdr message{};
  message.msg_name = &destination;
  message.msg_namelen = sizeof destination;
  message.msg_iov = &payload;
  message.msg_iovlen = 1;
  message.msg_control = control;
  message.msg_controllen = sizeof control;

  cmsghdr* header = CMSG_FIRSTHDR(&message);
  header->cmsg_level = IPPROTO_IP;
  header->cmsg_type = IP_PKTINFO;
  header->cmsg_len = CMSG_LEN(sizeof(in_pktinfo));
  // Only the source address is set; an interface index of zero leaves the outgoing interface to
  // routing.
  in_pktinfo info{};
  info.ipi_spec_dst.s_addr = from;
  std::memcpy(CMSG_DATA(header), &info, sizeof info);

  ssize_t sent = ::sendmsg(socket, &message, MSG_NOSIGNAL);
  return sent < 0 ? -1 : static_cast<int>(sent);
}

int ReceiveDatagram(SocketHandle socket, std::span<std::uint8_t> buffer, Ipv4Address* sender) {
  sockaddr_in from{};
  iovec payload{buffer.data(), buffer.size()};
  msghdr message{};
  message.msg_name = &from;
  message.msg_namelen = sizeof from;
  message.msg_iov = &payload;
  message.msg_iovlen = 1;

  // MSG_DONTWAIT keeps this call from blocking even on a blocking socket: with nothing queued it
  // fails and returns -1.
  ssize_t received = ::recvmsg(socket, &message, MSG_DONTWAIT);
  // The kernel sets MSG_TRUNC when the datagram was longer than the buffer; the excess is already
  // gone, so the partial payload is refused.
  if (received < 0 || (message.msg_flags & MSG_TRUNC) != 0) {
    return -1;
  }
  if (sender != nullptr) {
    *sender = from.sin_addr.s_addr;
  }
  return static_cast<int>(received);
}

WaitOutcome WaitReadable(SocketHandle socket, std::chrono::milliseconds timeout,
                         SocketHandle wake) {
  short events = PollOnce(socket, POLLIN, timeout, wake);
  if ((events & (POLLERR | POLLNVAL)) != 0) {
    return WaitOutcome::Failed;
  }
  // POLLHUP counts as ready, so a socket shut down by InterruptWaits lets the caller's read see
  // the close.
  return (events & (POLLIN | POLLHUP)) != 0 ? WaitOutcome::Ready : WaitOutcome::Pending;
}

WaitOutcome WaitConnected(SocketHandle socket, std::chrono::milliseconds timeout,
                          SocketHandle wake) {
  short events = PollOnce(socket, POLLOUT, timeout, wake);
  if (events == 0) {
    return WaitOutcome::Pending;
  }
  int pending_error = 0;
  socklen_t length = sizeof pending_error;
  // Any of POLLERR, POLLNVAL or POLLHUP fails the connect; otherwise SO_ERROR is read, so a
  // refused connect that poll showed only as writable still gives Failed.
  if ((events & (POLLERR | POLLNVAL | POLLHUP)) != 0 ||
      ::getsockopt(socket, SOL_SOCKET, SO_ERROR, &pending_error, &length) != 0 ||
      pending_error != 0) {
    return WaitOutcome::Failed;
  }
  return WaitOutcome::Ready;
}

WaitOutcome WaitWritable(SocketHandle socket, std::chrono::milliseconds timeout,
                         SocketHandle wake) {
  short events = PollOnce(socket, POLLOUT, timeout, wake);
  if ((events & (POLLERR | POLLNVAL | POLLHUP)) != 0) {
    return WaitOutcome::Failed;
  }
  return (events & POLLOUT) != 0 ? WaitOutcome::Ready : WaitOutcome::Pending;
}

bool StartTcpConnect(SocketHandle socket, Ipv4Address address, std::uint16_t port) {
  sockaddr_in in = MakeAddress(address, port);
  int result = ::connect(socket, reinterpret_cast<sockaddr*>(&in), sizeof in);
  // A non-blocking connect normally fails with EINPROGRESS while the handshake goes on and
  // WaitConnected reports its end; 0 means it finished at once.
  return result == 0 || errno == EINPROGRESS;
}

int SendStream(SocketHandle socket, std::span<const std::uint8_t> data) {
  ssize_t sent = ::send(socket, data.data(), data.size(), MSG_NOSIGNAL);
  return sent < 0 ? -1 : static_cast<int>(sent);
}

int SendStreamSome(SocketHandle socket, std::span<const std::uint8_t> data) {
  ssize_t sent = ::send(socket, data.data(), data.size(), MSG_NOSIGNAL);
  if (sent >= 0) {
    return static_cast<int>(sent);
  }
  // EINTR also counts as nothing taken, so the caller retries as for a full buffer.
  return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? 0 : -1;
}

int ReceiveStream(SocketHandle socket, std::span<std::uint8_t> buffer) {
  ssize_t received = ::recv(socket, buffer.data(), buffer.size(), 0);
  return received < 0 ? -1 : static_cast<int>(received);
}

}  // namespace platform
