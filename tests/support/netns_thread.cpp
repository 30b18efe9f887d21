/*
 * Reads the description of the test network from environment variables and runs code inside a
 * named network namespace. The namespace switch happens on a thread made for that purpose, so the
 * calling thread stays in its own namespace.
 */
#include "tests/support/netns_thread.h"

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

namespace {

// Empty parts are dropped: "a  b" split on ' ' gives {"a", "b"}, and "" gives nothing.
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::stringstream stream(text);
  std::string part;
  while (std::getline(stream, part, separator)) {
    if (!part.empty()) {
      parts.push_back(part);
    }
  }
  return parts;
}

}  // namespace

Lab CurrentLab() {
  Lab lab;
  const char* addresses = std::getenv("VELARION_LAB_HOST_ADDRESSES");
  const char* peers = std::getenv("VELARION_LAB_PEERS");
  // EXPECT rather than ASSERT lets the function go on and return an empty Lab.
  EXPECT_NE(addresses, nullptr) << "run this test through tools/netlab/netlab.py";
  if (addresses == nullptr) {
    return lab;
  }
  const char* switch_netns = std::getenv("VELARION_LAB_SWITCH");
  lab.Switch = switch_netns != nullptr ? switch_netns : "";
  lab.HostAddresses = Split(addresses, ' ');
  // Each peer is four comma-separated fields, namely namespace, address, link and MAC, with ';'
  // between peers; entries with any other field count are skipped.
  for (const std::string& peer : Split(peers != nullptr ? peers : "", ';')) {
    std::vector<std::string> fields = Split(peer, ',');
    if (fields.size() == 4) {
      lab.Peers.push_back({fields[0], fields[1], std::stoi(fields[2]), fields[3]});
    }
  }
  return lab;
}

void RunInNetworkNamespace(const std::string& netns, const std::function<void()>& action) {
  // setns affects only the calling thread, hence a fresh thread; capturing by reference is sound
  // because it is joined before return.
  std::thread worker([&] {
    int fd = ::open(("/var/run/netns/" + netns).c_str(), O_RDONLY | O_CLOEXEC);
    // A failed ASSERT returns only from the lambda, so action is not run.
    ASSERT_GE(fd, 0) << "no namespace " << netns;
    ASSERT_EQ(::setns(fd, CLONE_NEWNET), 0);
    ::close(fd);
    action();
  });
  worker.join();
}
