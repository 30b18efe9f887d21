/*
 * Counts, by reply method and sender, the discovery datagrams that the program's handlers have
 * finished with, in the one shared object g_handled. CountingStandardHandlers wraps each of the
 * three standard handlers so that it counts only after the real handler returns. A test that sees
 * WaitFor succeed therefore knows that handler's work on the camera table is complete. One mutex
 * guards the map, and one condition variable wakes every waiter on each Count.
 */
#include "tests/support/handled_datagrams.h"

#include "discovery/ssdp.h"
#include "discovery/vendor_broadcast.h"
#include "discovery/ws_discovery.h"

HandledDatagrams g_handled;

void HandledDatagrams::Count(ReplyMethod method, std::string_view sender) {
  {
    std::lock_guard lock(m_mutex);
    // operator[] adds a zero entry for a new method and sender pair before the increment, so a
    // sender's first datagram counts as 1.
    ++m_counts[{method, std::string(sender)}];
  }
  // Notifying after the lock is released keeps woken waiters from blocking at once on the mutex,
  // and every waiter rechecks its own key since all keys share one condition variable.
  m_changed.notify_all();
}

// Clear wakes no one: waiters keep sleeping until the next Count or their timeout.
void HandledDatagrams::Clear() {
  std::lock_guard lock(m_mutex);
  m_counts.clear();
}

int HandledDatagrams::Of(ReplyMethod method, const std::string& sender) const {
  std::lock_guard lock(m_mutex);
  auto found = m_counts.find({method, sender});
  return found != m_counts.end() ? found->second : 0;
}

bool HandledDatagrams::WaitFor(ReplyMethod method, const std::string& sender, int count,
                               std::chrono::milliseconds timeout) const {
  std::unique_lock lock(m_mutex);
  // The predicate is checked before any sleep and after each wake-up, and it uses >=: after three
  // counts, WaitFor with count 2 returns true at once.
  return m_changed.wait_for(lock, timeout, [&] {
    auto found = m_counts.find({method, sender});
    return found != m_counts.end() && found->second >= count;
  });
}

DiscoveryHandlers CountingStandardHandlers() {
  DiscoveryHandlers handlers;
  handlers.WsDiscovery = [](const SenderMacLookup& mac, std::string_view sender,
                            CCameraSearcher* searcher, std::string_view text) {
    HandleWsDiscoveryReply(mac, sender, searcher, text);
    g_handled.Count(ReplyMethod::WsDiscovery, sender);
  };
  handlers.Ssdp = [](const SenderMacLookup& mac, std::string_view text, std::string_view sender,
                     CCameraSearcher* searcher) {
    HandleSsdpReply(mac, text, sender, searcher);
    g_handled.Count(ReplyMethod::Ssdp, sender);
  };
  handlers.Broadcast = [](std::string_view sender, std::span<const std::uint8_t> buffer,
                          CCameraSearcher* searcher) {
    HandleBroadcastReply(sender, buffer, searcher);
    g_handled.Count(ReplyMethod::Vendor, sender);
  };
  return handlers;
}
