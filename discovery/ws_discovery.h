#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "discovery/reply_text.h"

class CCameraSearcher;

// The WS-Discovery Probe for network video transmitters (803 bytes). stamp fills
// the MessageID's "%04x" (milliseconds since system start modulo 65535).
std::string BuildProbeMessage(unsigned stamp);

// The camera a ProbeMatches reply describes: the uuid after "uuid:" in the first
// EndpointReference's Address, and the web port of the <d:XAddrs> device service
// (of its first address when it lists several). Nothing for other messages
// (Hello, Bye, ...), other devices and malformed replies. The reply is scanned as
// text, not parsed as XML; blanks and line breaks between elements are skipped.
std::optional<CameraSighting> ParseProbeMatches(std::string_view text);

// Handles one datagram received on port 3702 (WS-Discovery receive threads):
// reports the camera at the sender's address, when its hardware address is known
// and fits the reply's uuid (UuidFitsSenderMac).
void HandleWsDiscoveryReply(const SenderMacLookup& mac, std::string_view sender,
                            CCameraSearcher* searcher, std::string_view text);
