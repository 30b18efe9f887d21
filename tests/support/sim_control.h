#pragma once

#include <string>

// Client of the camera simulator's control channel (tools/camera_sim): one JSON
// request object per line, one JSON response object per line.

// The control socket of the lab's simulator (VELARION_SIM_CONTROL), or empty
// when the lab has no simulated cameras.
std::string SimControlPath();

// Sends request (one JSON object, without a line end) and returns the response
// line without its line end, for example
//   SimControlRequest(R"({"op":"counts","camera":0})")
// gives {"counts": {...}, "ok": true}. Empty when the simulator cannot be
// reached or does not answer within 10 seconds.
std::string SimControlRequest(const std::string& request);
std::string SimControlRequest(const std::string& socket_path, const std::string& request);
