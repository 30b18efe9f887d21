#pragma once

#include <chrono>
#include <cstdint>
#include <span>

#include "platform/ipv4.h"

// Thin socket calls over the operating system's sockets. Each socket belongs to
// the thread that uses it; sending on a UDP socket from one thread while another
// receives on it is allowed. Ports are in host byte order.
namespace platform {

#if defined(_WIN32)
using SocketHandle = std::uintptr_t;  // a Winsock SOCKET
inline constexpr SocketHandle kInvalidSocket = ~SocketHandle{0};
#else
using SocketHandle = int;
inline constexpr SocketHandle kInvalidSocket = -1;
#endif

// The result of a wait on a socket.
enum class WaitOutcome {
  Ready,    // connected, or data (or the peer's close) can be read
  Failed,   // the socket reports an error
  Pending,  // nothing happened within the time-out
};

SocketHandle CreateUdpSocket();
// On failure, *short_of_resources (when given) tells whether the system lacked
// descriptors or buffer memory: a passing shortage, worth trying again later.
SocketHandle CreateTcpSocket(bool* short_of_resources = nullptr);
// Closes a valid socket and marks the handle invalid; an invalid handle is left alone.
void CloseSocket(SocketHandle& socket);
// As CloseSocket, for a TCP connection that carried nothing: the peer gets a
// reset instead of the closing handshake, and this host keeps no TIME_WAIT
// entry for it.
void ResetAndCloseSocket(SocketHandle& socket);
// Ends at once every wait for data on a socket that is about to be closed: from
// then on it reads as closed. An invalid handle is left alone.
void InterruptWaits(SocketHandle socket);

bool SetReuseAddress(SocketHandle socket, bool enable);
bool SetBroadcast(SocketHandle socket, bool enable);
bool SetMulticastTtl(SocketHandle socket, std::uint8_t ttl);
bool SetMulticastInterface(SocketHandle socket, Ipv4Address interface_address);
bool SetNonBlocking(SocketHandle socket);
// Asks for a receive buffer of bytes; the system may grant less (on Linux up to
// twice net.core.rmem_max).
bool SetReceiveBufferSize(SocketHandle socket, int bytes);

bool BindSocket(SocketHandle socket, Ipv4Address address, std::uint16_t port);

// Binds a UDP socket to port so that it receives every datagram for that port
// arriving on the interface that holds interface_address, unicast and broadcast
// alike, and nothing that arrives on other interfaces. Its sends leave through
// that interface.
bool BindToInterfacePort(SocketHandle socket, Ipv4Address interface_address, std::uint16_t port);

// Sends one datagram; returns the byte count sent, or -1 on error.
int SendDatagram(SocketHandle socket, std::span<const std::uint8_t> data, Ipv4Address to,
                 std::uint16_t port);
// As SendDatagram, with from as the source address (for sockets bound to the any-address).
// On Windows the socket must be bound to from, as BindToInterfacePort binds it;
// otherwise nothing is sent and the result is -1.
int SendDatagramFrom(SocketHandle socket, std::span<const std::uint8_t> data, Ipv4Address from,
                     Ipv4Address to, std::uint16_t port);

// Receives one datagram into buffer. Returns its length, or -1 on error and for a
// datagram longer than the buffer (which is then dropped, not truncated).
int ReceiveDatagram(SocketHandle socket, std::span<std::uint8_t> buffer, Ipv4Address* sender);

// The waits below end Pending at once, as at their time-out, when wake (a
// WakeSignal's handle) is raised.

// Waits at most timeout for data (or a close) to read; an error condition wins.
WaitOutcome WaitReadable(SocketHandle socket, std::chrono::milliseconds timeout,
                         SocketHandle wake = kInvalidSocket);
// Waits at most timeout for a non-blocking connect to finish. A failed connect is
// Failed whether the system reports it as an error condition or as writability
// with a pending socket error.
WaitOutcome WaitConnected(SocketHandle socket, std::chrono::milliseconds timeout,
                          SocketHandle wake = kInvalidSocket);
// Waits at most timeout for room in a connected stream's send buffer; an error
// condition or the peer's hang-up wins. Only one poll: for a stream that sends
// chunk after chunk, once WaitConnected has found it connected.
WaitOutcome WaitWritable(SocketHandle socket, std::chrono::milliseconds timeout,
                         SocketHandle wake = kInvalidSocket);

// Starts a non-blocking connect; false when it failed at once.
bool StartTcpConnect(SocketHandle socket, Ipv4Address address, std::uint16_t port);
// Sends bytes on a connected stream, without raising SIGPIPE. Returns the count sent or -1.
int SendStream(SocketHandle socket, std::span<const std::uint8_t> data);
// As SendStream on a non-blocking stream, but a full send buffer is not an error:
// returns the count the stream took (possibly fewer than offered), 0 when it had
// no room, -1 on error.
int SendStreamSome(SocketHandle socket, std::span<const std::uint8_t> data);
// Receives once from a connected stream. Returns the count, 0 at the peer's close, -1 on error.
int ReceiveStream(SocketHandle socket, std::span<std::uint8_t> buffer);

}  // namespace platform
