/*
 * Holds camera replies until the kernel knows their sender's hardware address. Add queues each
 * reply with a deadline, the receive thread asks NextPoll when to call Poll, and Poll looks up
 * every held sender, reporting those now known and dropping those past their deadline.
 * ReportEarlier flushes a sender's held replies once its address is known some other way.
 */
#include "discovery/pending_resolutions.h"

#include "discovery/camera_info.h"

bool PendingResolutions::Add(platform::Ipv4Address sender, MacReport report,
                             Clock::time_point now) {
  if (m_entries.size() >= kMaxPendingReplies) {
    return false;
  }
  // The first held reply starts the poll schedule; later ones join the existing cadence.
  if (m_entries.empty()) {
    m_next_poll = now + kPollInterval;
  }
  m_entries.push_back({sender, std::move(report), now + kResolveTimeout});
  return true;
}

void PendingResolutions::ReportEarlier(platform::Ipv4Address sender, std::string_view mac) {
  // erase_if keeps the vector's order, so a sender's replies are reported oldest first.
  std::erase_if(m_entries, [&](const Entry& entry) {
    if (entry.Sender != sender) {
      return false;
    }
    entry.Report(mac);
    return true;
  });
}

std::optional<PendingResolutions::Clock::time_point> PendingResolutions::NextPoll() const {
  if (m_entries.empty()) {
    return std::nullopt;
  }
  return m_next_poll;
}

void PendingResolutions::Poll(Clock::time_point now) {
  if (m_entries.empty() || now < m_next_poll) {
    return;
  }
  m_next_poll = now + kPollInterval;
  std::erase_if(m_entries, [&](const Entry& entry) {
    std::string mac = MacTextOf(m_look_up(entry.Sender));
    if (!mac.empty()) {
      entry.Report(mac);
      return true;
    }
    // An unresolved reply waits until its deadline, e.g. added at 0 ms, it is dropped at the first
    // poll at or after 1000 ms.
    return now >= entry.Deadline;
  });
}

std::string MacTextOf(const std::vector<std::uint8_t>& hardware) {
  return hardware.empty() || hardware.size() > 6 ? std::string() : FormatMacText(hardware);
}
