#pragma once

#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/listctrl.h>

#include <chrono>
#include <functional>

// Pumps the event loop until condition holds, at most timeout.
inline bool PumpUntil(const std::function<bool()>& condition,
                      std::chrono::milliseconds timeout = std::chrono::milliseconds(3000)) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) {
      return false;
    }
    wxTheApp->Yield(true);
    wxMilliSleep(5);
  }
  return true;
}

// Renders draw into a fresh bitmap of size, first filled with background.
inline wxImage Render(const wxSize& size, const std::function<void(wxDC&)>& draw,
                      const wxColour& background = *wxBLACK) {
  wxBitmap bitmap(size);
  {
    wxMemoryDC dc(bitmap);
    dc.SetBackground(wxBrush(background));
    dc.Clear();
    draw(dc);
  }
  return bitmap.ConvertToImage();
}

// Makes row the list's only selected row, and its focused one, as a click on it does.
inline void SelectOnly(wxListCtrl& list, long row) {
  for (long each = 0; each < list.GetItemCount(); ++each) {
    if (each != row) {
      list.SetItemState(each, 0, wxLIST_STATE_SELECTED);
    }
  }
  const long state = wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED;
  list.SetItemState(row, state, state);
}

inline wxColour PixelAt(const wxImage& image, int x, int y) {
  return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
}

#include <ostream>

// Lets test failures print colours as rgb(r, g, b).
inline void PrintTo(const wxColour& colour, std::ostream* out) {
  *out << "rgb(" << int(colour.Red()) << ", " << int(colour.Green()) << ", " << int(colour.Blue())
       << ")";
}
