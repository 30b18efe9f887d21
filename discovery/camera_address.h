#pragma once

#include <string_view>

// Whether text is an address a camera can be reached at: dotted IPv4 and a
// unicast address of a host, not 0.0.0.0/8 ("this network"), loopback
// 127.0.0.0/8, multicast 224.0.0.0/4 or the broadcast 255.255.255.255. A record
// at any other address (read from a cache file, a vendor reply or left by a
// command) is never connected to: a request there would reach the PC itself
// or nobody, with the camera credential.
bool IsCameraAddress(std::string_view text);

// For tests only: fake cameras listen on 127.0.0.1, which the rule above keeps
// workers away from. The program never calls it.
void AllowLoopbackCamerasForTesting();
