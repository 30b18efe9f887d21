#pragma once

#include <optional>
#include <string>
#include <vector>

#include "discovery/camera_info.h"

// One row of the main window's camera list as the export writes it.
struct ExportedCamera {
  CameraInfo Info;
  std::string Status;  // the row's status text, UTF-8 ("Done", "IP conflict", or empty)
};

// The list as a CSV document for a spreadsheet: RFC 4180, UTF-8, CR LF line ends,
// a header line, then one line per camera in the order given. DHCP is "yes" or
// "no". A field that would begin with "=", "+", "-", "@", a tab or a CR gets an
// apostrophe before it, so that a spreadsheet takes no text a camera sent for a
// formula.
std::string CameraListCsv(const std::vector<ExportedCamera>& cameras);

// Writes CameraListCsv(cameras) to path, replacing any file there at once and
// whole. Nothing when saved; otherwise one line for the user naming the path and
// what failed, and any old file is left as it was.
std::optional<std::string> SaveCameraListCsv(const std::string& path,
                                             const std::vector<ExportedCamera>& cameras);
