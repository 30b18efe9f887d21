#include "controls/picture_ctrl.h"

#include <wx/dcbuffer.h>
#include <wx/log.h>
#include <wx/mstream.h>

wxBEGIN_EVENT_TABLE(CPictureCtrl, wxControl) EVT_PAINT(CPictureCtrl::OnPaint) wxEND_EVENT_TABLE()

    CPictureCtrl::CPictureCtrl(wxWindow* parent, wxWindowID id, const wxPoint& position,
                               const wxSize& size)
    : wxControl(parent, id, position, size, wxBORDER_NONE) {
  SetBackgroundStyle(wxBG_STYLE_PAINT);
}

bool CPictureCtrl::SetPictureBytes(const std::uint8_t* data, std::size_t size) {
  m_has_picture = false;
  try {
    m_picture.assign(data, data + size);
  } catch (const std::bad_alloc&) {
    m_picture.clear();
    return false;
  }
  m_has_picture = true;
  // Safe from any thread: the repaint is queued to the user-interface thread.
  CallAfter([this] { Refresh(false); });
  return true;
}

void CPictureCtrl::ClearPicture() {
  std::lock_guard lock(m_picture_mutex);
  m_has_picture = false;
  m_picture.clear();
  m_picture.shrink_to_fit();
  m_last_frame = wxImage();
}

bool CPictureCtrl::HasPicture() {
  std::lock_guard lock(m_picture_mutex);
  return m_has_picture;
}

void CPictureCtrl::OnPaint(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(this);
  DrawPicture(dc);
}

void CPictureCtrl::DrawPicture(wxDC& dc) {
  wxSize size = GetClientSize();
  std::lock_guard lock(m_picture_mutex);
  if (m_has_picture && size.x > 0 && size.y > 0) {
    wxLogNull quiet;  // undecodable bytes are expected (an error page), not an error to show
    wxMemoryInputStream stream(m_picture.data(), m_picture.size());
    wxImage picture;
    if (picture.LoadFile(stream, wxBITMAP_TYPE_ANY) && picture.IsOk()) {
      m_last_frame = picture.Scale(size.x, size.y, wxIMAGE_QUALITY_HIGH);
    }
  }
  if (m_last_frame.IsOk() && m_last_frame.GetSize() == size) {
    dc.DrawBitmap(wxBitmap(m_last_frame), 0, 0);
  } else {
    dc.SetBackground(wxBrush(GetParent()->GetBackgroundColour()));
    dc.Clear();
  }
}
