#pragma once

#include <chrono>
#include <cstdint>
#include <span>
#include <string_view>

#include "camera_web/camera_answer.h"
#include "camera_web/camera_request.h"
#include "platform/socket.h"

using WaitOutcome = platform::WaitOutcome;

// One HTTP request to a camera's web interface on a fresh non-blocking TCP
// connection: StartConnect, WaitConnected until Ready, SendRequest, WaitReadable
// until Ready, ReadAnswer (and ReadMoreAnswer after WaitReadable for an answer
// that comes in pieces). The next request starts again with StartConnect. The
// object belongs to one worker thread and owns at most one socket.
class CameraConnection {
 public:
  CameraConnection() = default;
  ~CameraConnection() { Close(); }
  CameraConnection(const CameraConnection&) = delete;
  CameraConnection& operator=(const CameraConnection&) = delete;

  // Closes the previous attempt's socket and starts connecting; returns at once.
  // An attempt that cannot even start (an address that is not dotted IPv4 text
  // or not one a camera can have, see IsCameraAddress; no socket) leaves no socket, and the wait
  // that follows reports Failed. Returns false when the system had no socket to give for want of
  // descriptors or buffers: nothing reached the camera, and a later try may succeed.
  bool StartConnect(std::string_view address, std::uint16_t port);
  // Ready when the connection stands, Failed when it failed (an error wins over
  // writability), Pending when the time-out passed first.
  WaitOutcome WaitConnected(std::chrono::milliseconds timeout);
  // Sends the whole request; false when the socket refuses it.
  bool SendRequest(std::string_view text);
  // For a request sent piece by piece once connected: waits for room to send,
  // then sends what the socket takes now. SendSome returns the count taken
  // (possibly fewer than offered), 0 when the socket had no room, -1 when it
  // refuses the bytes.
  WaitOutcome WaitWritable(std::chrono::milliseconds timeout);
  int SendSome(std::span<const std::uint8_t> bytes);
  // Ready when data or the camera's close can be read; an error wins.
  WaitOutcome WaitReadable(std::chrono::milliseconds timeout);
  // Zero-fills the buffer and receives once, at most one byte less than its size.
  // The count received; 0 (the camera closed) and -1 (an error) mean a failed attempt.
  int ReadAnswer(AnswerBuffer& buffer);
  // Receives once more of an answer that ReadAnswer began, after the bytes
  // received so far and never into the buffer's last byte, which stays zero.
  // The count received: 0 when the camera closed, -1 on an error.
  int ReadMoreAnswer(AnswerBuffer& buffer, std::size_t received);
  // Receives once straight into room (a picture's body, read after the header).
  // The count received; 0 (the camera closed) and -1 (an error) mean a failed attempt.
  int ReceiveInto(std::span<std::uint8_t> room);
  void Close();
  // Closes a connection that carried no request (ResetAndCloseSocket).
  void ResetAndClose();
  // Every later wait also ends, Pending, once wake is raised (a handle of a
  // platform::WakeSignal that outlives the connection).
  void WakeOn(platform::SocketHandle wake) { m_wake = wake; }

 private:
  platform::SocketHandle m_socket = platform::kInvalidSocket;
  platform::SocketHandle m_wake = platform::kInvalidSocket;
};
