#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/ipv4.h"

// The lab that tools/netlab/netlab.py made for this test run.
struct LabPeer {
  std::string Netns;
  std::string Address;
  int Link = 0;
  std::string Mac;
};

struct Lab {
  std::string Switch;  // the namespace whose bridge brN is link N
  std::vector<std::string> HostAddresses;
  std::vector<LabPeer> Peers;
};

// Reads the lab from the environment; fails the test when there is none.
Lab CurrentLab();

// Runs action on a thread that has entered the named network namespace and waits
// for it. Sockets made there stay in that namespace and may be used afterwards
// from any thread.
void RunInNetworkNamespace(const std::string& netns, const std::function<void()>& action);
