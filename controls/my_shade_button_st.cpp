/*
 * Paints the shade button's face from two palette images: BuildShadeImages makes NormalImage and
 * HoverImage for the button's size and system button colours at that moment, and DrawBackground
 * picks one on each paint. The faces keep the size they were built for until BuildShadeImages runs
 * again.
 */
#include "controls/my_shade_button_st.h"

#include <wx/dc.h>
#include <wx/settings.h>

#include "controls/shade_faces.h"

namespace {

RgbColour SystemRgb(wxSystemColour which) {
  wxColour colour = wxSystemSettings::GetColour(which);
  return {colour.Red(), colour.Green(), colour.Blue()};
}

}  // namespace

void CMyShadeButtonST::BuildShadeImages() {
  wxSize size = GetSize();
  ShadeColours colours{SystemRgb(wxSYS_COLOUR_BTNHIGHLIGHT), SystemRgb(wxSYS_COLOUR_BTNFACE),
                       SystemRgb(wxSYS_COLOUR_BTNSHADOW)};
  // m_random lives in the button, so each rebuild draws fresh values from 0 to 32767.
  std::uniform_int_distribution<int> random(0, 32767);
  BuildShadeFaces(NormalImage, HoverImage, size.x, size.y, colours,
                  [&] { return random(m_random); });
}

void CMyShadeButtonST::DrawBackground(wxDC& dc, const wxRect&) {
  // A press without hover shows the normal face; a press with hover shifts the hover face by (1,
  // 1), like the caption.
  if (!IsHovered()) {
    NormalImage.DrawAt(&dc, 0, 0);
  } else if (IsPressed()) {
    HoverImage.DrawAt(&dc, 1, 1);
  } else {
    HoverImage.DrawAt(&dc, 0, 0);
  }
}
