#pragma once

#include <wx/string.h>

#include <string>

#include "discovery/camera_info.h"

// What the user typed in the find field above the camera list, as a rule for
// which cameras the list shows: those whose name, address, MAC address, model
// or firmware version contains the text, whatever the case. A MAC address is
// also found by its hex digits with or without separators, so "021a2b",
// "02:1a:2b" and "02-1A-2B" find the same camera.
class CameraFind {
 public:
  CameraFind() = default;
  explicit CameraFind(const wxString& typed);

  // Something to find: the list shows only the cameras that match.
  bool IsOn() const { return !m_text.empty(); }
  // Always true while nothing is to be found.
  bool Matches(const CameraInfo& info) const;

 private:
  wxString m_text;           // lower case, without the spaces around it
  std::string m_mac_digits;  // lower case; empty unless the text could be part of a MAC address
};
