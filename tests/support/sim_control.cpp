/*
 * Sends one request line over a Unix stream socket to the simulator's control path and returns the
 * first newline-ended line it gets back. The one-argument form reads the path from
 * VELARION_SIM_CONTROL, and the two-argument form takes it as given. Descriptor closes the socket
 * on every return path. Every failure gives an empty string: no path, a path too long for
 * sun_path, a failed connect or send, a peer that closes, or the ten-second deadline running out.
 */
#include "tests/support/sim_control.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>

namespace {

// The deadline covers the whole answer from the send onward. It is not a limit for each read.
constexpr auto kAnswerTimeout = std::chrono::seconds(10);

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) {
      ::close(fd_);
    }
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// Loops because send may take only part of the data. MSG_NOSIGNAL makes a closed peer an error
// return rather than a SIGPIPE that would end the test process.
bool SendAll(int fd, const std::string& data) {
  std::size_t sent = 0;
  while (sent < data.size()) {
    ssize_t result = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
    if (result <= 0) {
      return false;
    }
    sent += static_cast<std::size_t>(result);
  }
  return true;
}

}  // namespace

std::string SimControlPath() {
  const char* path = std::getenv("VELARION_SIM_CONTROL");
  return path != nullptr ? path : "";
}

std::string SimControlRequest(const std::string& request) {
  return SimControlRequest(SimControlPath(), request);
}

std::string SimControlRequest(const std::string& socket_path, const std::string& request) {
  sockaddr_un address{};
  // sun_path must also hold the terminating NUL, so a path of exactly its size is refused too.
  if (socket_path.empty() || socket_path.size() >= sizeof address.sun_path) {
    return "";
  }
  Descriptor sock(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (sock.get() < 0) {
    return "";
  }
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, socket_path.c_str(), socket_path.size() + 1);
  if (::connect(sock.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      !SendAll(sock.get(), request + "\n")) {
    return "";
  }
  std::string response;
  const auto deadline = std::chrono::steady_clock::now() + kAnswerTimeout;
  char buffer[4096];
  while (true) {
    // Only the first line counts. Any bytes after its line end are dropped.
    std::size_t line_end = response.find('\n');
    if (line_end != std::string::npos) {
      return response.substr(0, line_end);
    }
    // Recomputed on each turn so that several partial reads share one deadline. For example, with
    // 4 s left, poll waits at most 4000 ms.
    auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd readable{sock.get(), POLLIN, 0};
    if (remaining.count() <= 0 || ::poll(&readable, 1, static_cast<int>(remaining.count())) <= 0) {
      return "";
    }
    ssize_t received = ::recv(sock.get(), buffer, sizeof buffer, 0);
    // Zero means the simulator closed before it sent a line end, and the partial text is thrown
    // away.
    if (received <= 0) {
      return "";
    }
    response.append(buffer, static_cast<std::size_t>(received));
  }
}
