#pragma once

#include <array>
#include <string_view>

#include "discovery/camera_searcher.h"
#include "discovery/reply_text.h"
#include "tests/support/recording_host.h"

// A datagram's sender, with the MAC its neighbour entry names.
struct FuzzSender {
  std::string_view Address;
  std::string_view Mac;
};

// The senders each datagram is handled from, in this order: the address that
// the table's two cameras share (its neighbour entry names the first camera), a
// device that is not in the table, and the first camera at a new address.
inline constexpr std::array<FuzzSender, 3> kFuzzSenders{{
    {"10.77.1.20", "00:1B:2C:3D:4E:5F"},
    {"10.77.1.21", "00:1B:2C:3D:4E:62"},
    {"10.77.1.22", "00:1B:2C:3D:4E:5F"},
}};

// The hardware address of the searcher's host, the target of vendor replies.
inline constexpr platform::HardwareAddress kFuzzLocalMac = {0x02, 0x00, 0x00, 0xAA, 0xBB, 0xCC};

// A searcher without sockets in the middle of a search, for a datagram handler
// to work on: its table holds two cameras at the first sender's address, the
// first of them flagged for the details of its vendor reply. On leaving, it
// checks what the table promises whatever the replies held (no camera twice,
// every text field terminated within its width) and destroys the searcher.
class SeededTable {
 public:
  SeededTable();
  ~SeededTable();
  SeededTable(const SeededTable&) = delete;
  SeededTable& operator=(const SeededTable&) = delete;

  CCameraSearcher* Searcher() const { return m_searcher; }

  // The look-up of a sender's MAC that the receive thread would hand a handler.
  static SenderMacLookup MacOf(const FuzzSender& sender);

 private:
  RecordingHost m_host;
  CCameraSearcher* m_searcher;
};
