#pragma once

#include <optional>
#include <string>
#include <vector>

#include "discovery/camera_info.h"

// One camera as the exports write it: the main window's Export list and
// velarion-scan's CSV and JSON, which share one set of columns.
struct ExportedCamera {
  CameraInfo Info;
  // The camera's state in words (CameraStateWord: "Online", "Offline", "Login
  // failed", "Other subnet", "IP conflict", "Invalid address"), empty while
  // nothing is known; UTF-8.
  std::string State;
  // The last command's result in the camera list ("Waiting", "Processing",
  // "Done", "Fail", "Not sent"), empty when there is none.
  std::string CommandResult;
};

// The columns, in order, as the CSV header and the JSON objects name them:
// name, address, port, mac, uuid, model, serial_number, firmware_version, dhcp,
// net_ip, net_mask, gateway, dns1, dns2, state, command_result. Camera texts
// become UTF-8 as Utf8Text reads them. No credential is ever among them.

// The list as a CSV document for a spreadsheet: RFC 4180, UTF-8, CR LF line ends,
// a header line, then one line per camera in the order given. dhcp is "yes" or
// "no". A field that would begin with "=", "+", "-", "@", a tab or a CR gets an
// apostrophe before it, so that a spreadsheet takes no text a camera sent for a
// formula.
std::string CameraListCsv(const std::vector<ExportedCamera>& cameras);

// The list as one JSON array with an object per camera, its members the columns
// in the same order: port a number, dhcp true or false, every other a string as
// it is (no apostrophe), control characters escaped.
std::string CameraListJson(const std::vector<ExportedCamera>& cameras);

// Writes CameraListCsv(cameras) to path, replacing any file there at once and
// whole. Nothing when saved; otherwise one line for the user naming the path and
// what failed, and any old file is left as it was.
std::optional<std::string> SaveCameraListCsv(const std::string& path,
                                             const std::vector<ExportedCamera>& cameras);
