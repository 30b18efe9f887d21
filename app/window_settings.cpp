/*
 * Keeps the main window's layout between runs in a wxFileConfig file, and fits a saved frame onto
 * a screen. Reading checks each value, so a damaged or foreign file only drops the values it
 * spoils and leaves the rest at the struct's defaults. Writing makes the folder first and reports
 * whether the flush succeeded.
 */
#include "app/window_settings.h"

#include <wx/fileconf.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/tokenzr.h>

#include <algorithm>
#include <cstdlib>

#include "platform/folders.h"

namespace {

// No window is this small or this large; a value outside is not the user's.
constexpr int kSmallestSide = 50;
// Also bounds the absolute X and Y and each column width.
constexpr int kLargestSide = 32767;
constexpr int kSmallestColumn = 10;

bool IsSide(int value) {
  return value >= kSmallestSide && value <= kLargestSide;
}

}  // namespace

std::string WindowSettingsPath() {
  std::string folder = platform::UserConfigFolder();
  // An empty folder gives an empty path, which both the reader and the writer treat as having no
  // file.
  return folder.empty() ? folder : folder + "/window.conf";
}

WindowSettings ReadWindowSettings(const std::string& path) {
  WindowSettings settings;
  if (path.empty() || !wxFileName::FileExists(wxString::FromUTF8(path))) {
    return settings;
  }
  wxLogNull quiet;  // a damaged file gives the template's layout, not a message
  wxFileConfig file(wxEmptyString, wxEmptyString, wxString::FromUTF8(path), wxEmptyString,
                    wxCONFIG_USE_LOCAL_FILE);
  int x = 0, y = 0, width = 0, height = 0;
  // The four values count only together: one missing or out of range, such as a width of 40,
  // leaves NormalRect empty.
  if (file.Read("/Window/X", &x) && file.Read("/Window/Y", &y) &&
      file.Read("/Window/Width", &width) && file.Read("/Window/Height", &height) && IsSide(width) &&
      IsSide(height) && std::abs(x) <= kLargestSide && std::abs(y) <= kLargestSide) {
    settings.NormalRect = wxRect(x, y, width, height);
  }
  file.Read("/Window/Maximized", &settings.Maximized, false);
  wxStringTokenizer widths(file.Read("/CameraList/ColumnWidths", ""), ",");
  while (widths.HasMoreTokens()) {
    long width_of_column = 0;
    // One bad token, as in "120,abc,200", discards the whole list, so widths never shift onto the
    // wrong columns.
    if (!widths.GetNextToken().ToLong(&width_of_column) || width_of_column < kSmallestColumn ||
        width_of_column > kLargestSide) {
      settings.ColumnWidths.clear();
      break;
    }
    settings.ColumnWidths.push_back(static_cast<int>(width_of_column));
  }
  file.Read("/CameraList/SortColumn", &settings.SortColumn, -1);
  file.Read("/CameraList/SortAscending", &settings.SortAscending, true);
  return settings;
}

bool WriteWindowSettings(const std::string& path, const WindowSettings& settings) {
  if (path.empty()) {
    return false;
  }
  wxLogNull quiet;
  wxFileName name(wxString::FromUTF8(path));
  // Makes missing parent folders too, readable and writable only by the owner.
  if (!wxFileName::Mkdir(name.GetPath(), wxS_IRUSR | wxS_IWUSR | wxS_IXUSR, wxPATH_MKDIR_FULL)) {
    return false;
  }
  // Flushed through a new file that then replaces the old one.
  wxFileConfig file(wxEmptyString, wxEmptyString, name.GetFullPath(), wxEmptyString,
                    wxCONFIG_USE_LOCAL_FILE);
  if (settings.NormalRect) {
    file.Write("/Window/X", settings.NormalRect->x);
    file.Write("/Window/Y", settings.NormalRect->y);
    file.Write("/Window/Width", settings.NormalRect->width);
    file.Write("/Window/Height", settings.NormalRect->height);
  }
  file.Write("/Window/Maximized", settings.Maximized);
  wxString widths;
  for (int width : settings.ColumnWidths) {
    // Gives "120,80,200", the comma form the reader splits.
    widths += wxString::Format(widths.empty() ? "%d" : ",%d", width);
  }
  file.Write("/CameraList/ColumnWidths", widths);
  file.Write("/CameraList/SortColumn", settings.SortColumn);
  file.Write("/CameraList/SortAscending", settings.SortAscending);
  return file.Flush();
}

wxRect PlaceInside(const wxRect& wanted, const wxRect& area) {
  wxRect placed(wanted.GetPosition(),
                wxSize(std::min(wanted.width, area.width), std::min(wanted.height, area.height)));
  // Since the size was shrunk to the area, the upper bound is never below area.x. An 800-wide
  // frame at x 1500 in a 1920-wide area at 0 goes to 1120.
  placed.x = std::clamp(placed.x, area.x, area.GetRight() + 1 - placed.width);
  placed.y = std::clamp(placed.y, area.y, area.GetBottom() + 1 - placed.height);
  return placed;
}
