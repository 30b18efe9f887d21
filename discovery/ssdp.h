#pragma once

#include <string_view>

class CCameraSearcher;

// The M-SEARCH request for UPnP root devices (101 bytes).
inline constexpr std::string_view kMSearchRequest =
    "M-SEARCH * HTTP/1.1\r\n"
    "MX: 3\r\n"
    "ST: upnp:rootdevice\r\n"
    "HOST: 239.255.255.250:1900\r\n"
    "MAN: \"ssdp:discover\"\r\n"
    "\r\n";

// Handles one datagram received on port 1900 (SSDP receive threads).
void HandleSsdpReply(std::string_view mac, std::string_view text, std::string_view sender,
                     CCameraSearcher* searcher);
