/*
 * Plays a camera's HTTP server on a loopback port, serving one connection at a time on its own
 * thread. Each request is read up to the end of its head and any declared body, then recorded. It
 * is answered by scripted pieces for its target, by the responder's text, or held silent until a
 * Release or the stop. Setters and queries from the test thread share state under m_mutex.
 * m_changed wakes waiters when a connection is accepted, a request is recorded, a release is given
 * or the camera stops. RefusingPort and StalledPort give ports that refuse connections or never
 * accept them.
 */
#include "tests/support/fake_camera.h"

#include <linux/tcp.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string_view>

namespace {

// This also bounds how long a loop takes to notice a stop.
constexpr int kPollMs = 20;  // how often the camera's thread looks for the end of the test

// A TCP socket bound to 127.0.0.1 on a free port; returns it and the port.
int BindLoopback(std::uint16_t& port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  // The port stays 0 so the kernel picks a free one, which getsockname then reads back.
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    throw std::runtime_error("cannot bind a loopback socket");
  }
  port = ntohs(address.sin_port);
  return fd;
}

bool Readable(int fd) {
  pollfd entry{fd, POLLIN, 0};
  // The wait is at most kPollMs, so callers can recheck m_stop between waits.
  return ::poll(&entry, 1, kPollMs) > 0;
}

// The size of the whole request: its head, and as many body bytes as its
// Content-Length says. What was received so far while the head is incomplete.
std::size_t RequestSize(const std::string& request) {
  std::size_t head_end = request.find("\r\n\r\n");
  if (head_end == std::string::npos) {
    return request.size();
  }
  constexpr std::string_view kLength = "\r\nContent-Length: ";
  std::size_t length_at = request.find(kLength);
  std::size_t head_size = head_end + 4;
  // A Content-Length line that appears only after the head is ignored, and so is a header not
  // spelled exactly like this. A request without one is taken to have no body.
  if (length_at == std::string::npos || length_at > head_end) {
    return head_size;
  }
  // For example, a head ending at offset 30 gives 34 bytes of head, and "Content-Length: 12" gives
  // 46 in all. stoul stops at the "\r" after the digits and throws if no number follows.
  return head_size + std::stoul(request.substr(length_at + kLength.size(), 10));
}

// "GET /vb.htm?getserialnum HTTP/1.1" gives "/vb.htm?getserialnum".
std::string RequestTarget(const std::string& request) {
  std::size_t start = request.find(' ');
  std::size_t end = request.find(' ', start + 1);
  // Fewer than two spaces gives an empty target.
  if (start == std::string::npos || end == std::string::npos) {
    return {};
  }
  return request.substr(start + 1, end - start - 1);
}

// The client's end of a connection that the camera took: the socket of this
// process whose own address is the connection's peer. -1 once it has gone.
int ClientSocket(int connection) {
  sockaddr_in peer{};
  socklen_t length = sizeof peer;
  if (::getpeername(connection, reinterpret_cast<sockaddr*>(&peer), &length) != 0) {
    return -1;
  }
  // The client's socket is found among the process's own descriptors. This works only because the
  // client and the camera run in the same process.
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    int fd = std::atoi(entry.path().filename().c_str());
    sockaddr_in own{};
    length = sizeof own;
    // Descriptors that are not IPv4 sockets fail getsockname or the family check and are skipped.
    if (fd != connection && ::getsockname(fd, reinterpret_cast<sockaddr*>(&own), &length) == 0 &&
        own.sin_family == AF_INET && own.sin_port == peer.sin_port &&
        own.sin_addr.s_addr == peer.sin_addr.s_addr) {
      return fd;
    }
  }
  return -1;
}

// Whether the client has received sent bytes and read them all, or has gone.
bool ClientHasRead(int connection, std::size_t sent) {
  // A missing client socket, or a failed query, counts as read, so a gate never waits on a reader
  // that has gone.
  int client = ClientSocket(connection);
  tcp_info info{};
  socklen_t length = sizeof info;
  int unread = 0;
  if (client < 0 || ::getsockopt(client, IPPROTO_TCP, TCP_INFO, &info, &length) != 0 ||
      ::ioctl(client, FIONREAD, &unread) != 0) {
    return true;
  }
  // The client must have received at least all bytes sent so far and have none left unread in its
  // socket.
  return info.tcpi_bytes_received >= sent && unread == 0;
}

}  // namespace

FakeCamera::FakeCamera(BodyReading body_reading) : m_body_reading(body_reading) {
  m_listener = BindLoopback(m_port);
  // The backlog of 16 lets connections queue while one is being handled.
  if (::listen(m_listener, 16) != 0) {
    throw std::runtime_error("cannot listen on loopback");
  }
  // The thread starts last, once the listener is ready.
  m_thread = std::thread([this] { Serve(); });
}

FakeCamera::~FakeCamera() {
  {
    std::lock_guard lock(m_mutex);  // so that a silent hold cannot miss it
    m_stop = true;
  }
  m_changed.notify_all();
  // The thread is joined before the listener closes, so Serve never polls a closed descriptor.
  m_thread.join();
  ::close(m_listener);
}

void FakeCamera::SetResponder(Responder responder) {
  std::lock_guard lock(m_mutex);
  m_responder = std::move(responder);
}

void FakeCamera::Release() {
  {
    std::lock_guard lock(m_mutex);
    ++m_releases;
  }
  m_changed.notify_all();
}

void FakeCamera::AnswerInPieces(const std::string& target, std::vector<std::string> pieces,
                                PieceGate gate) {
  std::lock_guard lock(m_mutex);
  // A later call for the same target replaces the earlier pieces. Handle uses each set once and
  // then removes it.
  m_pieces.insert_or_assign(target, Pieces{std::move(pieces), gate});
}

void FakeCamera::CloseEachConnectionAtOnce() {
  std::lock_guard lock(m_mutex);
  // Nothing clears this, so it holds for the rest of the camera's life.
  m_close_at_once = true;
}

int FakeCamera::Accepted() const {
  std::lock_guard lock(m_mutex);
  return m_accepted;
}

std::vector<std::string> FakeCamera::Connections() const {
  std::lock_guard lock(m_mutex);
  return m_connections;
}

bool FakeCamera::WaitUntilAccepted(int count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(m_mutex);
  return m_changed.wait_for(lock, timeout, [&] { return m_accepted >= count; });
}

std::vector<std::string> FakeCamera::Requests() const {
  std::vector<std::string> requests = Connections();
  // Empty entries come from connections closed at once or ones that sent nothing, so they are
  // dropped here.
  std::erase(requests, std::string());
  return requests;
}

bool FakeCamera::WaitUntil(const std::function<bool(const std::vector<std::string>&)>& condition,
                           std::chrono::milliseconds timeout) const {
  std::unique_lock lock(m_mutex);
  return m_changed.wait_for(lock, timeout, [&] { return condition(m_connections); });
}

void FakeCamera::Serve() {
  while (!m_stop) {
    // Serve wakes every kPollMs to check for the stop even when no one connects.
    if (!Readable(m_listener)) {
      continue;
    }
    int connection = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) {
      continue;
    }
    bool close_at_once = false;
    {
      std::lock_guard lock(m_mutex);
      ++m_accepted;
      close_at_once = m_close_at_once;
      if (close_at_once) {
        // An empty entry keeps Connections counting connections that were closed at once.
        m_connections.emplace_back();
      }
    }
    m_changed.notify_all();
    if (!close_at_once) {
      // Handle runs on this thread, so a held connection keeps the next one waiting in the listen
      // queue.
      Handle(connection);
    }
    ::close(connection);
  }
}

void FakeCamera::Receive(int connection, std::string& request,
                         const std::function<bool(const std::string&)>& done) {
  char chunk[4096];
  while (!m_stop && !done(request)) {
    if (!Readable(connection)) {
      continue;
    }
    ssize_t count = ::recv(connection, chunk, sizeof chunk, 0);
    // If the peer closes or fails, the reading ends, and the request keeps whatever arrived.
    if (count <= 0) {
      return;
    }
    request.append(chunk, static_cast<std::size_t>(count));
  }
}

void FakeCamera::WaitForRelease() {
  std::unique_lock lock(m_mutex);
  // Each release lets one hold pass, and releases given earlier are banked. A stop returns without
  // using one.
  m_changed.wait(lock, [&] { return m_stop || m_releases > 0; });
  if (m_releases > 0) {
    --m_releases;
  }
}

void FakeCamera::Handle(int connection) {
  std::string request;
  // The head is read first; body bytes are read only when Content-Length asks for more.
  Receive(connection, request, [](const std::string& received) {
    return received.find("\r\n\r\n") != std::string::npos;
  });
  std::size_t size = RequestSize(request);
  if (size > request.size()) {
    // With AfterRelease, body reading waits for a release, so the client's send of the body cannot
    // finish until then.
    if (m_body_reading == BodyReading::AfterRelease) {
      WaitForRelease();
    }
    Receive(connection, request,
            [size](const std::string& received) { return received.size() >= size; });
  }

  std::optional<std::string> answer;
  std::optional<Pieces> pieces;
  {
    std::lock_guard lock(m_mutex);
    // Every handled connection is recorded, even an incomplete or empty request, so Connections
    // shows it.
    m_connections.push_back(request);
    // Scripted pieces for the target take precedence over the responder and are used only once.
    auto given = m_pieces.find(RequestTarget(request));
    if (given != m_pieces.end()) {
      pieces = std::move(given->second);
      m_pieces.erase(given);
    } else if (!request.empty() && m_responder) {
      answer = m_responder(RequestTarget(request));
    }
  }
  m_changed.notify_all();

  // An incomplete head gets no answer, and Serve then closes the connection.
  if (request.empty() || request.find("\r\n\r\n") == std::string::npos) {
    return;
  }
  if (pieces) {
    SendPieces(connection, pieces->Texts, pieces->Gate);
    return;
  }
  if (!answer) {
    // With no answer, whether because there is no responder or the responder gave none, the
    // connection is held silent until a release or the stop.
    WaitForRelease();
    return;
  }
  SendAll(connection, *answer);
}

void FakeCamera::WaitForGate(PieceGate gate, int connection, std::size_t sent) {
  switch (gate) {
    case PieceGate::Release:
      WaitForRelease();
      return;
    // The next connection is left pending, not accepted, so it is served only after this one ends.
    case PieceGate::NextConnection:
      while (!m_stop && !Readable(m_listener)) {
      }
      return;
    case PieceGate::ClientRead:
      // This polls every millisecond until the client has taken every byte of the earlier pieces.
      while (!m_stop && !ClientHasRead(connection, sent)) {
        ::poll(nullptr, 0, 1);
      }
      return;
  }
}

bool FakeCamera::SendAll(int connection, const std::string& bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    // MSG_NOSIGNAL turns a send to a closed peer into an error instead of a SIGPIPE that would end
    // the process.
    ssize_t count = ::send(connection, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (count <= 0) {
      return false;
    }
    sent += static_cast<std::size_t>(count);
  }
  return true;
}

void FakeCamera::SendPieces(int connection, const std::vector<std::string>& pieces,
                            PieceGate gate) {
  std::size_t sent = 0;
  for (std::size_t i = 0; i < pieces.size() && !m_stop; ++i) {
    if (i > 0) {
      // The gate comes before every piece except the first, and sent gives ClientRead the byte
      // count of the earlier pieces.
      WaitForGate(gate, connection, sent);
    }
    // A reader that has gone may refuse the rest.
    if (!SendAll(connection, pieces[i])) {
      return;
    }
    sent += pieces[i].size();
  }
}

std::string CgiAnswer(const std::string& body) {
  // The answer has no Content-Length, so its body ends when Serve closes the connection after
  // Handle.
  return "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n\r\n" + body;
}

RefusingPort::RefusingPort() {
  // The socket is bound but never listens, so connections to its port are refused.
  m_socket = BindLoopback(m_port);
}

RefusingPort::~RefusingPort() {
  ::close(m_socket);
}

StalledPort::StalledPort() {
  m_listener = BindLoopback(m_port);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(m_port);
  m_queued = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // A queue of one, full once this connection waits in it to be accepted.
  if (::listen(m_listener, 0) != 0 || m_queued < 0 ||
      ::connect(m_queued, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    throw std::runtime_error("cannot fill a loopback listener's queue");
  }
  pollfd entry{m_listener, POLLIN, 0};
  // This waits up to 10 s until the queued connection is pending at the listener, which never
  // accepts it.
  if (::poll(&entry, 1, 10000) != 1) {
    throw std::runtime_error("the queued connection never reached the listener's queue");
  }
}

StalledPort::~StalledPort() {
  ::close(m_queued);
  ::close(m_listener);
}
