// The vendor reply handler on a searcher without sockets: one datagram, handled
// as it arrives from each of the senders, against a table in mid-search.
#include <algorithm>
#include <array>
#include <cstdint>

#include "discovery/vendor_broadcast.h"
#include "fuzz/support/seeded_table.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size >= kReceiveBufferSize) {
    return -1;  // the receive thread never takes a datagram this long
  }
  static std::array<std::uint8_t, kReceiveBufferSize> buffer;
  buffer.fill(0);
  std::copy(data, data + size, buffer.begin());
  SeededTable table;
  for (const FuzzSender& sender : kFuzzSenders) {
    HandleBroadcastReply(sender.Address, buffer, table.Searcher());
  }
  return 0;
}
