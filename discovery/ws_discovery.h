#pragma once

#include <string>
#include <string_view>

class CCameraSearcher;

// The WS-Discovery Probe for network video transmitters (803 bytes). stamp fills
// the MessageID's "%04x" (milliseconds since system start modulo 65535).
std::string BuildProbeMessage(unsigned stamp);

// Handles one datagram received on port 3702 (WS-Discovery receive threads).
void HandleWsDiscoveryReply(std::string_view mac, std::string_view sender,
                            CCameraSearcher* searcher, std::string_view text);
