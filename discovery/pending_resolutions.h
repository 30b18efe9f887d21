#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "discovery/reply_text.h"
#include "platform/ipv4.h"

// The camera replies of one receive thread whose senders' hardware addresses the
// kernel is resolving. Each waits, without holding up the thread's other
// datagrams, until its sender is known or kResolveTimeout has passed; the thread
// polls them between datagrams. At most kMaxPendingReplies at once: a flood from
// senders that never resolve, forged ones, costs a bounded number of look-ups
// and no more memory. A sender's replies are reported in the order they came.
class PendingResolutions {
 public:
  using Clock = std::chrono::steady_clock;
  // The sender's hardware address as now known; empty when not (yet).
  using LookUp = std::function<std::vector<std::uint8_t>(platform::Ipv4Address sender)>;

  static constexpr std::size_t kMaxPendingReplies = 32;
  static constexpr std::chrono::milliseconds kResolveTimeout{1000};
  // An answer on the local link takes about a millisecond: a camera's reply is
  // reported within this much of it.
  static constexpr std::chrono::milliseconds kPollInterval{10};

  explicit PendingResolutions(LookUp look_up) : m_look_up(std::move(look_up)) {}

  // Holds report until sender's hardware address is known. False when
  // kMaxPendingReplies are held: the reply is dropped.
  bool Add(platform::Ipv4Address sender, MacReport report, Clock::time_point now);

  // Reports what is held for sender, whose hardware address mac has become
  // known, ahead of its newer reply.
  void ReportEarlier(platform::Ipv4Address sender, std::string_view mac);

  // When the next poll is due; nothing while none is held.
  std::optional<Clock::time_point> NextPoll() const;

  // When due: reports every sender now known and drops those whose time is up.
  void Poll(Clock::time_point now);

 private:
  struct Entry {
    platform::Ipv4Address Sender;
    MacReport Report;
    Clock::time_point Deadline;
  };
  LookUp m_look_up;
  std::vector<Entry> m_entries;
  Clock::time_point m_next_poll{};
};

// The MacAddress text of a looked-up hardware address; empty for one that is
// missing or longer than six bytes.
std::string MacTextOf(const std::vector<std::uint8_t>& hardware);
