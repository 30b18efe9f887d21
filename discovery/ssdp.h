#pragma once

#include <optional>
#include <string_view>

#include "discovery/reply_text.h"

class CCameraSearcher;

// The M-SEARCH request for UPnP root devices (101 bytes).
inline constexpr std::string_view kMSearchRequest =
    "M-SEARCH * HTTP/1.1\r\n"
    "MX: 3\r\n"
    "ST: upnp:rootdevice\r\n"
    "HOST: 239.255.255.250:1900\r\n"
    "MAN: \"ssdp:discover\"\r\n"
    "\r\n";

// The camera a search response describes: its uuid (from the camera's uuid prefix
// up to the following "::") and the web port of its /tvdevicedesc.xml location.
// Nothing for announcements (ssdp:alive, ssdp:byebye), other devices' responses
// and malformed ones. Substrings are matched with exact case.
std::optional<CameraSighting> ParseSsdpResponse(std::string_view text);

// Handles one datagram received on port 1900 (SSDP receive threads): reports the
// camera at the sender's address, when its hardware address is known and fits
// the response's uuid (UuidFitsSenderMac).
void HandleSsdpReply(const SenderMacLookup& mac, std::string_view text, std::string_view sender,
                     CCameraSearcher* searcher);
