/*
 * Wraps one non-blocking TCP socket per request to a camera's web interface, using the platform
 * socket calls. StartConnect closes any earlier socket and begins a new connect. Every later call
 * first checks m_socket and returns Failed, false or -1 on kInvalidSocket. Each wait passes
 * m_wake, so raising it ends the wait. Reads never write the answer buffer's last byte, which
 * stays zero.
 */
#include "camera_web/camera_connection.h"

#include <optional>
#include <span>

#include "discovery/camera_address.h"

bool CameraConnection::StartConnect(std::string_view address, std::uint16_t port) {
  Close();
  std::optional<platform::Ipv4Address> ip = platform::ParseIpv4(address);
  // An address that is not parsable IPv4 or not a camera's gets true with no socket, since no
  // system resource was short.
  if (!ip || !IsCameraAddress(address)) {
    return true;
  }
  bool short_of_resources = false;
  m_socket = platform::CreateTcpSocket(&short_of_resources);
  if (m_socket == platform::kInvalidSocket) {
    // Only a shortage of descriptors or buffers gives false; any other failure to create gives
    // true with no socket.
    return !short_of_resources;
  }
  if (!platform::SetNonBlocking(m_socket) || !platform::StartTcpConnect(m_socket, *ip, port)) {
    // The attempt still counts as started, and the wait that follows reports the failure.
    Close();
  }
  return true;
}

WaitOutcome CameraConnection::WaitConnected(std::chrono::milliseconds timeout) {
  if (m_socket == platform::kInvalidSocket) {
    return WaitOutcome::Failed;
  }
  return platform::WaitConnected(m_socket, timeout, m_wake);
}

bool CameraConnection::SendRequest(std::string_view text) {
  if (m_socket == platform::kInvalidSocket) {
    return false;
  }
  std::span<const std::uint8_t> rest(reinterpret_cast<const std::uint8_t*>(text.data()),
                                     text.size());
  // SendStream may take only part: a 300-byte request of which 200 go leaves 100 for the next
  // turn; 0 or less ends with false.
  while (!rest.empty()) {
    int sent = platform::SendStream(m_socket, rest);
    if (sent <= 0) {
      return false;
    }
    rest = rest.subspan(static_cast<std::size_t>(sent));
  }
  return true;
}

WaitOutcome CameraConnection::WaitWritable(std::chrono::milliseconds timeout) {
  if (m_socket == platform::kInvalidSocket) {
    return WaitOutcome::Failed;
  }
  return platform::WaitWritable(m_socket, timeout, m_wake);
}

int CameraConnection::SendSome(std::span<const std::uint8_t> bytes) {
  if (m_socket == platform::kInvalidSocket) {
    return -1;
  }
  return platform::SendStreamSome(m_socket, bytes);
}

WaitOutcome CameraConnection::WaitReadable(std::chrono::milliseconds timeout) {
  if (m_socket == platform::kInvalidSocket) {
    return WaitOutcome::Failed;
  }
  return platform::WaitReadable(m_socket, timeout, m_wake);
}

int CameraConnection::ReadAnswer(AnswerBuffer& buffer) {
  // Filled before the socket check, so even a failed read leaves an empty, zero-terminated text.
  buffer.fill('\0');
  if (m_socket == platform::kInvalidSocket) {
    return -1;
  }
  // One byte short of the buffer, so the last byte stays zero.
  std::span<std::uint8_t> room(reinterpret_cast<std::uint8_t*>(buffer.data()), buffer.size() - 1);
  return platform::ReceiveStream(m_socket, room);
}

int CameraConnection::ReadMoreAnswer(AnswerBuffer& buffer, std::size_t received) {
  // With no room left past received, -1 is returned as for an error.
  if (received >= buffer.size() - 1) {
    return -1;
  }
  return ReceiveInto(
      std::span<std::uint8_t>(reinterpret_cast<std::uint8_t*>(buffer.data()), buffer.size() - 1)
          .subspan(received));
}

int CameraConnection::ReceiveInto(std::span<std::uint8_t> room) {
  if (m_socket == platform::kInvalidSocket) {
    return -1;
  }
  return platform::ReceiveStream(m_socket, room);
}

void CameraConnection::Close() {
  platform::CloseSocket(m_socket);
}

void CameraConnection::ResetAndClose() {
  platform::ResetAndCloseSocket(m_socket);
}
