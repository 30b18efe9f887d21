#include "controls/my_base_button_st.h"

#include <wx/app.h>
#include <wx/dcbuffer.h>
#include <wx/renderer.h>
#include <wx/settings.h>
#include <wx/textwrapper.h>

#include <algorithm>
#include <vector>

namespace {

wxColour SystemColour(wxSystemColour which) {
  return wxSystemSettings::GetColour(which);
}

// Splits a caption into the lines that word wrapping gives for width.
class LineCollector : public wxTextWrapper {
 public:
  std::vector<wxString> Wrap(wxWindow* window, const wxString& text, int width) {
    wxTextWrapper::Wrap(window, text, width);
    return m_lines;
  }

 protected:
  void OnOutputLine(const wxString& line) override { m_lines.push_back(line); }

 private:
  std::vector<wxString> m_lines;
};

}  // namespace

wxBEGIN_EVENT_TABLE(CMyBaseButtonST, wxControl) EVT_PAINT(CMyBaseButtonST::OnPaint)
    EVT_MOTION(CMyBaseButtonST::OnMouseMove) EVT_ENTER_WINDOW(CMyBaseButtonST::OnMouseMove)
        EVT_LEAVE_WINDOW(CMyBaseButtonST::OnMouseLeave) EVT_LEFT_DOWN(CMyBaseButtonST::OnLeftDown)
    // A double click is taken as a plain press: two quick clicks give two commands.
    EVT_LEFT_DCLICK(CMyBaseButtonST::OnLeftDown) EVT_LEFT_UP(CMyBaseButtonST::OnLeftUp)
        EVT_MOUSE_CAPTURE_LOST(CMyBaseButtonST::OnCaptureLost)
            EVT_SET_FOCUS(CMyBaseButtonST::OnSetFocus) EVT_KILL_FOCUS(CMyBaseButtonST::OnKillFocus)
                EVT_KEY_DOWN(CMyBaseButtonST::OnKeyDown) wxEND_EVENT_TABLE()

                    CMyBaseButtonST::CMyBaseButtonST(wxWindow* parent, wxWindowID id,
                                                     const wxString& caption,
                                                     const wxPoint& position, const wxSize& size)
    : wxControl(parent, id, position, size, wxBORDER_NONE),
      m_hover_text_colour(SystemColour(wxSYS_COLOUR_BTNTEXT)),
      m_normal_text_colour(SystemColour(wxSYS_COLOUR_BTNTEXT)) {
  SetLabel(caption);
  // The face painting covers the whole button: nothing erases behind it.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  m_top_level = wxGetTopLevelParent(this);
  if (m_top_level != nullptr) {
    m_top_level->Bind(wxEVT_ACTIVATE, &CMyBaseButtonST::OnTopLevelActivate, this);
  }
}

CMyBaseButtonST::~CMyBaseButtonST() {
  if (m_top_level != nullptr) {
    m_top_level->Unbind(wxEVT_ACTIVATE, &CMyBaseButtonST::OnTopLevelActivate, this);
  }
  ReleaseCapture();
}

int CMyBaseButtonST::SetIcons(const wxBitmap& normal, const wxBitmap& disabled) {
  m_normal_icon = normal.IsOk() ? normal : wxBitmap();
  m_disabled_icon = normal.IsOk() && disabled.IsOk() ? disabled : wxBitmap();
  Refresh();
  return 0;
}

bool CMyBaseButtonST::Enable(bool enable) {
  bool changed = wxControl::Enable(enable);
  if (!enable) {
    EndHover();
    // A disabled window receives no mouse input: it must not keep the pointer grab.
    m_left_down = false;
    ReleaseCapture();
  }
  Refresh();
  return changed;
}

void CMyBaseButtonST::OnPaint(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(this);
  DrawButton(dc);
}

void CMyBaseButtonST::DrawButton(wxDC& dc) {
  wxRect item = GetClientRect();
  bool pressed = IsPressed();
  bool disabled = !IsEnabled();

  dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
  DrawBackground(dc, item);
  if (pressed || m_hovered) {
    DrawBorder(dc, item);
  }
  wxRect caption_rect = item;
  if (m_normal_icon.IsOk()) {
    DrawIcon(dc, item, caption_rect, disabled, pressed);
  }
  if (!GetLabel().empty()) {
    DrawCaption(dc, caption_rect, disabled, pressed);
  }
  if (HasFocus()) {
    wxRendererNative::Get().DrawFocusRect(this, dc, item.Deflate(2));
  }
}

void CMyBaseButtonST::DrawIcon(wxDC& dc, const wxRect& item, wxRect& caption_rect, bool disabled,
                               bool pressed) {
  const wxBitmap& icon = disabled && m_disabled_icon.IsOk() ? m_disabled_icon : m_normal_icon;
  int x = item.x + (item.width - icon.GetWidth()) / 2;
  int y;
  if (!GetLabel().empty()) {
    y = 3;
    caption_rect.y += icon.GetHeight();
    caption_rect.height -= icon.GetHeight();
  } else {
    y = item.y + (item.height - icon.GetHeight()) / 2;
  }
  if (pressed) {
    ++x;
    ++y;
  }
  dc.DrawBitmap(icon, x, y, true);
}

void CMyBaseButtonST::DrawCaption(wxDC& dc, wxRect caption_rect, bool disabled, bool pressed) {
  if (pressed) {
    caption_rect.Offset(1, 1);
  }
  dc.SetFont(GetFont());
  std::vector<wxString> lines = LineCollector().Wrap(this, GetLabel(), caption_rect.width);
  int line_height = dc.GetCharHeight();
  int block_width = 0;
  for (const wxString& line : lines) {
    block_width = std::max(block_width, dc.GetTextExtent(line).x);
  }
  int block_height = line_height * static_cast<int>(lines.size());
  wxRect block(caption_rect.x + (caption_rect.width - block_width) / 2,
               caption_rect.y + (caption_rect.height - block_height) / 2, block_width,
               block_height);

  auto draw_block = [&](const wxRect& at, const wxColour& colour) {
    dc.SetTextForeground(colour);
    for (std::size_t i = 0; i < lines.size(); ++i) {
      int width = dc.GetTextExtent(lines[i]).x;
      dc.DrawText(lines[i], at.x + (at.width - width) / 2,
                  at.y + line_height * static_cast<int>(i));
    }
  };
  if (disabled) {
    wxRect embossed = block;
    embossed.Offset(1, 1);
    draw_block(embossed, SystemColour(wxSYS_COLOUR_BTNHIGHLIGHT));
    draw_block(block, SystemColour(wxSYS_COLOUR_BTNSHADOW));
  } else {
    draw_block(block, m_hovered || pressed ? m_hover_text_colour : m_normal_text_colour);
  }
}

void CMyBaseButtonST::DrawBorder(wxDC& dc, const wxRect& rect) {
  wxColour highlight = SystemColour(wxSYS_COLOUR_BTNHIGHLIGHT);
  wxColour shadow = SystemColour(wxSYS_COLOUR_BTNSHADOW);
  bool pressed = IsPressed();
  const wxColour& top_left = pressed ? shadow : highlight;
  const wxColour& bottom_right = pressed ? highlight : shadow;
  // One-pixel strips as filled rectangles: exact pixels on every device context.
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(wxBrush(top_left));
  dc.DrawRectangle(rect.x, rect.y, rect.width, 1);
  dc.DrawRectangle(rect.x, rect.y, 1, rect.height);
  dc.SetBrush(wxBrush(bottom_right));
  dc.DrawRectangle(rect.x, rect.GetBottom(), rect.width, 1);
  dc.DrawRectangle(rect.GetRight(), rect.y, 1, rect.height);
}

void CMyBaseButtonST::OnMouseMove(wxMouseEvent& event) {
  event.Skip();
  TrackHover(event.GetPosition(), event.LeftIsDown());
}

void CMyBaseButtonST::OnMouseLeave(wxMouseEvent& event) {
  event.Skip();
  // While a press holds the capture, moves outside still arrive as motion.
  if (!HasCapture()) {
    TrackHover(wxPoint(-1, -1), false);
  }
}

// The hover follows the pointer's crossings of the button, without a pointer
// grab: a grab would also take the keyboard from the window while the pointer
// rests on a button. Only a press holds the capture, until its release.
void CMyBaseButtonST::TrackHover(const wxPoint& position, bool left_down) {
  bool was_pressed = IsPressed();
  m_pointer_inside = GetClientRect().Contains(position);
  if (was_pressed != IsPressed()) {
    Refresh();
  }
  if (left_down && !m_hovered) {
    return;
  }
  if (m_pointer_inside) {
    // Only a window of this program that is active takes the hover.
    if (!m_hovered && m_top_level != nullptr && wxTheApp->IsActive()) {
      m_hovered = true;
      Refresh();
    }
    return;
  }
  EndHover();
  if (!left_down) {
    ReleaseCapture();
  }
}

void CMyBaseButtonST::OnLeftDown(wxMouseEvent& event) {
  m_left_down = true;
  m_pointer_inside = GetClientRect().Contains(event.GetPosition());
  if (!HasCapture()) {
    CaptureMouse();
  }
  Refresh();
}

void CMyBaseButtonST::OnLeftUp(wxMouseEvent& event) {
  bool clicked = m_left_down && GetClientRect().Contains(event.GetPosition());
  m_left_down = false;
  ReleaseCapture();
  if (!GetClientRect().Contains(event.GetPosition())) {
    EndHover();
  }
  Refresh();
  if (clicked) {
    SendClick();
  }
}

void CMyBaseButtonST::SendClick() {
  wxCommandEvent command(wxEVT_BUTTON, GetId());
  command.SetEventObject(this);
  ProcessWindowEvent(command);
}

void CMyBaseButtonST::OnKeyDown(wxKeyEvent& event) {
  const int key = event.GetKeyCode();
  if (event.GetModifiers() == wxMOD_NONE &&
      (key == WXK_SPACE || key == WXK_RETURN || key == WXK_NUMPAD_ENTER)) {
    SendClick();
    return;
  }
  event.Skip();
}

void CMyBaseButtonST::OnCaptureLost(wxMouseCaptureLostEvent&) {
  // The press is over; the hover flag stays until the pointer is seen outside.
  m_left_down = false;
  Refresh();
}

void CMyBaseButtonST::OnSetFocus(wxFocusEvent& event) {
  event.Skip();
  Refresh();
}

void CMyBaseButtonST::OnKillFocus(wxFocusEvent& event) {
  event.Skip();
  EndHover();
  Refresh();
}

void CMyBaseButtonST::OnTopLevelActivate(wxActivateEvent& event) {
  event.Skip();
  if (event.GetActive()) {
    // The face follows the window's enabled state, which a modal dialog takes
    // and gives back without a word to the window's children: on Windows none
    // of them is repainted as the dialog closes and the window is active again.
    Refresh();
  } else {
    // While the program is inactive it must not hold the pointer grab.
    EndHover();
    m_left_down = false;
    ReleaseCapture();
  }
}

void CMyBaseButtonST::EndHover() {
  if (m_hovered) {
    m_hovered = false;
    Refresh();
  }
}

void CMyBaseButtonST::ReleaseCapture() {
  if (HasCapture()) {
    ReleaseMouse();
  }
}
