#pragma once

#include <random>

#include "controls/my_base_button_st.h"
#include "controls/myx_dib.h"

// The owner-drawn button with a painted face: a normal face and a slightly
// lighter hover face, built once from the system's button colours.
class CMyShadeButtonST : public CMyBaseButtonST {
 public:
  using CMyBaseButtonST::CMyBaseButtonST;

  // Builds both faces for the button's current size and the current system colours.
  void BuildShadeImages();

  CMyxDib NormalImage;
  CMyxDib HoverImage;

 protected:
  void DrawBackground(wxDC& dc, const wxRect& rect) override;

 private:
  std::minstd_rand m_random;
};
