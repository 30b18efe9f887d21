#pragma once

#include <chrono>

// While one lives, every IPv4 stream socket this process asks for is refused
// with EMFILE, as when the process has used up its descriptors, and counted.
// The process's own socket() is replaced for this: the test binary that links
// it defines socket.
class SocketShortage {
 public:
  SocketShortage();
  ~SocketShortage();
  SocketShortage(const SocketShortage&) = delete;
  SocketShortage& operator=(const SocketShortage&) = delete;

  // Waits until count sockets were refused, at most timeout.
  bool WaitUntilRefused(int count, std::chrono::milliseconds timeout) const;
};
