#pragma once

#include <wx/bitmap.h>
#include <wx/control.h>

// A flat push button that draws itself: its face from DrawBackground, a thin
// raised border while the pointer is over it, a sunken border and a (1, 1) shift
// while pressed, an icon above its word-wrapped centred caption, and while
// disabled its disabled icon and an embossed caption. A click sends an ordinary
// wxEVT_BUTTON command to the parent. User-interface thread only.
class CMyBaseButtonST : public wxControl {
 public:
  CMyBaseButtonST(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& position,
                  const wxSize& size);
  ~CMyBaseButtonST() override;

  // Takes the icon pair and repaints; an invalid normal icon leaves the button
  // without icons. Returns 0.
  int SetIcons(const wxBitmap& normal, const wxBitmap& disabled);

  // Where the icon stands relative to the caption; 1 (above) is the one drawn.
  int IconAlignment = 1;

  // Draws the button as it looks now; the paint handler draws through it.
  void DrawButton(wxDC& dc);

  bool IsHovered() const { return m_hovered; }
  bool IsPressed() const { return m_left_down && m_pointer_inside; }

 protected:
  virtual void DrawBackground(wxDC& dc, const wxRect& rect) = 0;
  virtual void DrawBorder(wxDC& dc, const wxRect& rect);

  // Tab reaches the button and a dotted frame shows it has the focus; a click
  // leaves the focus where it was, so the list keeps its keys.
  bool AcceptsFocus() const override { return false; }
  bool AcceptsFocusFromKeyboard() const override { return IsEnabled(); }
  bool Enable(bool enable = true) override;

 private:
  void OnPaint(wxPaintEvent& event);
  void OnMouseMove(wxMouseEvent& event);
  void OnMouseLeave(wxMouseEvent& event);
  void OnLeftDown(wxMouseEvent& event);
  void OnLeftUp(wxMouseEvent& event);
  void OnCaptureLost(wxMouseCaptureLostEvent& event);
  void OnSetFocus(wxFocusEvent& event);
  void OnKillFocus(wxFocusEvent& event);
  void OnKeyDown(wxKeyEvent& event);
  void OnTopLevelActivate(wxActivateEvent& event);

  void TrackHover(const wxPoint& position, bool left_down);
  void EndHover();
  void ReleaseCapture();
  void DrawIcon(wxDC& dc, const wxRect& item, wxRect& caption_rect, bool disabled, bool pressed);
  void DrawCaption(wxDC& dc, wxRect caption_rect, bool disabled, bool pressed);
  void SendClick();

  bool m_hovered = false;
  bool m_left_down = false;       // a press began on the button and is held
  bool m_pointer_inside = false;  // the pointer is inside the button
  wxColour m_hover_text_colour;
  wxColour m_normal_text_colour;
  wxBitmap m_normal_icon;
  wxBitmap m_disabled_icon;
  wxWindow* m_top_level = nullptr;

  wxDECLARE_EVENT_TABLE();
};
