#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// A camera's web interface on 127.0.0.1 for the workers' tests. It takes one
// connection at a time, reads a request up to its empty line and then the body
// that its Content-Length announces, answers as the test's responder says, and
// closes the connection.
class FakeCamera {
 public:
  // When the camera reads a request's body: at once, or only after a Release, so
  // that its sender finds the connection full first.
  enum class BodyReading { AtOnce, AfterRelease };

  // The answer to send for a request target ("/vb.htm?getserialnum"): the text is
  // sent and the connection closed; an empty text closes it without an answer;
  // nothing keeps the connection open and silent until Release.
  using Responder = std::function<std::optional<std::string>(const std::string& target)>;

  explicit FakeCamera(BodyReading body_reading = BodyReading::AtOnce);
  ~FakeCamera();
  FakeCamera(const FakeCamera&) = delete;
  FakeCamera& operator=(const FakeCamera&) = delete;

  std::uint16_t Port() const { return m_port; }
  void SetResponder(Responder responder);
  // Lets the camera go on with the connection it holds, or with the next one it
  // will hold: it reads the body it held back, or closes the connection it held
  // silent.
  void Release();
  // When each further piece of an answer given in pieces goes out.
  enum class PieceGate {
    // Once the next connection waits to be taken: never while the one
    // connection serving the whole round still reads.
    NextConnection,
    Release,  // at the test's Release
    // Once the client has read every byte sent before (or has gone): the
    // client is a socket of this process, which the camera looks at.
    ClientRead,
  };
  // The next answer for target goes out as these pieces instead of the
  // responder's answer: the first at once, each further one after the gate.
  void AnswerInPieces(const std::string& target, std::vector<std::string> pieces, PieceGate gate);
  // From now on the camera closes every connection as soon as it took it,
  // reading nothing (listed as "" in Connections).
  void CloseEachConnectionAtOnce();

  // Each connection in the order the camera took them: the request text with its
  // body, or "" for a connection closed without one. A connection is listed once
  // its request has been read.
  std::vector<std::string> Connections() const;
  std::vector<std::string> Requests() const;
  // Waits until condition holds over Connections(), at most timeout.
  bool WaitUntil(const std::function<bool(const std::vector<std::string>&)>& condition,
                 std::chrono::milliseconds timeout) const;
  // Waits until count connections were accepted, open ones included.
  bool WaitUntilAccepted(int count, std::chrono::milliseconds timeout) const;
  int Accepted() const;

 private:
  void Serve();
  void Handle(int connection);
  // Appends what the connection gives to request until done(request), the
  // connection's end or the camera's.
  void Receive(int connection, std::string& request,
               const std::function<bool(const std::string&)>& done);
  // Waits for a Release, or for the camera's end; consumes the Release.
  void WaitForRelease();
  // Sends bytes whole; false when the connection refuses them.
  static bool SendAll(int connection, const std::string& bytes);
  // Waits until the gate opens, or for the camera's end; sent counts the bytes
  // sent on the connection so far.
  void WaitForGate(PieceGate gate, int connection, std::size_t sent);
  void SendPieces(int connection, const std::vector<std::string>& pieces, PieceGate gate);

  const BodyReading m_body_reading;
  int m_listener = -1;
  std::uint16_t m_port = 0;
  std::atomic<bool> m_stop{false};
  mutable std::mutex m_mutex;
  mutable std::condition_variable m_changed;
  Responder m_responder;  // guarded by m_mutex
  struct Pieces {
    std::vector<std::string> Texts;
    PieceGate Gate;
  };
  std::map<std::string, Pieces> m_pieces;  // by target, guarded by m_mutex
  std::vector<std::string> m_connections;  // guarded by m_mutex
  int m_accepted = 0;                      // guarded by m_mutex
  int m_releases = 0;                      // guarded by m_mutex
  bool m_close_at_once = false;            // guarded by m_mutex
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

// A port on 127.0.0.1 where a connect never completes: its listener's queue of
// one is taken by a connection that is never accepted, so the system drops
// every further connection request.
class StalledPort {
 public:
  StalledPort();
  ~StalledPort();
  StalledPort(const StalledPort&) = delete;
  StalledPort& operator=(const StalledPort&) = delete;
  std::uint16_t Port() const { return m_port; }

 private:
  int m_listener = -1;
  int m_queued = -1;
  std::uint16_t m_port = 0;
};
