#pragma once

#include <cstdint>
#include <functional>

// While one lives, every connection this process starts to 127.0.0.1:port is
// counted and sent to the port that route gives for it (attempts count from 1).
// The route runs on the connecting thread as the attempt starts, so it also sees
// what the connecting worker has done before that attempt. The process's own
// connect() is replaced for this: the test binary that links it defines connect.
class ConnectRoute {
 public:
  using Route = std::function<std::uint16_t(int attempt)>;
  ConnectRoute(std::uint16_t port, Route route);
  ~ConnectRoute();
  ConnectRoute(const ConnectRoute&) = delete;
  ConnectRoute& operator=(const ConnectRoute&) = delete;

  int Attempts() const;
};
