#pragma once

#include <optional>
#include <string>

#include "discovery/camera_info.h"

// The camera's web page: "http://<address>" for web port 80, else
// "http://<address>:<port>". Built only from a well-formed dotted address and the
// port number; nothing for an address that is not one, or not one a camera can
// have (IsCameraAddress).
std::optional<std::string> CameraHomePageUrl(const CameraInfo& info);

// Opens a page in the desktop's web browser, without a shell. The environment
// variable VELARION_BROWSER names another program to start with the URL as its
// one argument. False when no browser could be started. User-interface thread.
bool OpenHomePageUrl(const std::string& url);
