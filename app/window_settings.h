#pragma once

#include <wx/gdicmn.h>

#include <optional>
#include <string>
#include <vector>

// How the user left the main window: kept between runs in the user's
// configuration folder, never beside the camera cache.
struct WindowSettings {
  std::optional<wxRect> NormalRect;  // the window's frame when not maximised
  bool Maximized = false;
  std::vector<int> ColumnWidths;  // the camera list's, in column order
  int SortColumn = -1;            // the column the list is sorted by; -1: none
  bool SortAscending = true;
};

// The settings file: window.conf in the user's configuration folder; empty when
// there is none.
std::string WindowSettingsPath();

// What the file holds; missing or unreadable values are left out.
WindowSettings ReadWindowSettings(const std::string& path);

// Writes the file, creating its folder; false when it cannot be written.
bool WriteWindowSettings(const std::string& path, const WindowSettings& settings);

// Where a window of wanted's size and place goes within a screen's work area:
// moved just enough to lie wholly inside it, and no larger than it.
wxRect PlaceInside(const wxRect& wanted, const wxRect& area);
