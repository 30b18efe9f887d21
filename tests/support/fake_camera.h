#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// A camera's web interface on 127.0.0.1 for the workers' tests. It takes one
// connection at a time, reads a request up to its empty line and answers as the
// test's responder says, then closes the connection.
class FakeCamera {
 public:
  // The answer to send for a request target ("/vb.htm?getserialnum"): the text is
  // sent and the connection closed; an empty text closes it without an answer;
  // nothing keeps the connection open and silent until Release.
  using Responder = std::function<std::optional<std::string>(const std::string& target)>;

  FakeCamera();
  ~FakeCamera();
  FakeCamera(const FakeCamera&) = delete;
  FakeCamera& operator=(const FakeCamera&) = delete;

  std::uint16_t Port() const { return m_port; }
  void SetResponder(Responder responder);
  // Closes the connection held silent, or the next one that would be.
  void Release();

  // Each connection in the order the camera took them: the request text, or ""
  // for a connection closed without one. Connections still open are not listed.
  std::vector<std::string> Connections() const;
  std::vector<std::string> Requests() const;
  // Waits until condition holds over Connections(), at most timeout.
  bool WaitUntil(const std::function<bool(const std::vector<std::string>&)>& condition,
                 std::chrono::milliseconds timeout) const;
  // Waits until count connections were accepted, open ones included.
  bool WaitUntilAccepted(int count, std::chrono::milliseconds timeout) const;

 private:
  void Serve();
  void Handle(int connection);

  int m_listener = -1;
  std::uint16_t m_port = 0;
  std::atomic<bool> m_stop{false};
  mutable std::mutex m_mutex;
  mutable std::condition_variable m_changed;
  Responder m_responder;                   // guarded by m_mutex
  std::vector<std::string> m_connections;  // guarded by m_mutex
  int m_accepted = 0;                      // guarded by m_mutex
  int m_releases = 0;                      // guarded by m_mutex
  std::thread m_thread;
};

// The answer of a camera's CGI with body as its text.
std::string CgiAnswer(const std::string& body);

// A port on 127.0.0.1 that refuses connections: bound, never listening.
class RefusingPort {
 public:
  RefusingPort();
  ~RefusingPort();
  RefusingPort(const RefusingPort&) = delete;
  RefusingPort& operator=(const RefusingPort&) = delete;
  std::uint16_t Port() const { return m_port; }

 private:
  int m_socket = -1;
  std::uint16_t m_port = 0;
};
