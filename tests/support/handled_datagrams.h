#pragma once

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

#include "discovery/camera_searcher.h"

enum class ReplyMethod { Vendor, WsDiscovery, Ssdp };

// The datagrams that the program's handlers have dealt with, by method and
// sender: once a camera's reply is counted, its effect on the table is done, or
// it had none.
class HandledDatagrams {
 public:
  void Count(ReplyMethod method, std::string_view sender);
  void Clear();
  int Of(ReplyMethod method, const std::string& sender) const;
  // Waits until the count of method from sender has reached count.
  bool WaitFor(ReplyMethod method, const std::string& sender, int count,
               std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

 private:
  mutable std::mutex m_mutex;
  mutable std::condition_variable m_changed;
  std::map<std::pair<ReplyMethod, std::string>, int> m_counts;
};

// What CountingStandardHandlers counts into.
extern HandledDatagrams g_handled;

// The program's own handlers, each call counted in g_handled after it returned.
DiscoveryHandlers CountingStandardHandlers();
