// The WS-Discovery reply handler on a searcher without sockets: one datagram,
// handled as it arrives from each of the senders, against a table in mid-search.
#include <cstdint>
#include <string_view>

#include "discovery/ws_discovery.h"
#include "fuzz/support/seeded_table.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size >= kReceiveBufferSize) {
    return -1;  // the receive thread never takes a datagram this long
  }
  std::string_view text(reinterpret_cast<const char*>(data), size);
  SeededTable table;
  for (const FuzzSender& sender : kFuzzSenders) {
    HandleWsDiscoveryReply(SeededTable::MacOf(sender), sender.Address, table.Searcher(), text);
  }
  return 0;
}
