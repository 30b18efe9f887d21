/*
 * Keeps one encoded picture and turns it into a drawn frame through a decoder thread.
 * SetPictureBytes and OnSize raise m_number and submit the held bytes. FrameDecoded runs on the
 * decoder thread and keeps only the result whose number is still current, parking it in
 * m_new_frame and queueing a repaint. DrawPicture, on the user-interface thread, takes the parked
 * image under the mutex, makes it the bitmap and draws it only at the exact client size; otherwise
 * it draws the background and the notice. ClearPicture and its m_cleared_at mark keep a frame made
 * before a clearing off the screen.
 */
#include "controls/picture_ctrl.h"

#include <wx/arrstr.h>
#include <wx/dcbuffer.h>

// clang-format off
wxBEGIN_EVENT_TABLE(CPictureCtrl, wxControl)
  EVT_PAINT(CPictureCtrl::OnPaint)
  EVT_SIZE(CPictureCtrl::OnSize)
wxEND_EVENT_TABLE()
    // clang-format on

    CPictureCtrl::CPictureCtrl(wxWindow* parent, wxWindowID id, const wxPoint& position,
                               const wxSize& size)
    : wxControl(parent, id, position, size, wxBORDER_NONE),
      m_frame_size(GetClientSize()),
      m_decoder([this](std::uint64_t number, std::unique_ptr<wxImage> frame) {
        // Runs on the decoder thread, once per finished job.
        FrameDecoded(number, std::move(frame));
      }) {
  // The paint handler covers every pixel itself, so wx erases no background first; the buffered
  // paint context relies on this style.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
}

// The decoder (the last member) is destroyed first: no result arrives after this.
CPictureCtrl::~CPictureCtrl() = default;

bool CPictureCtrl::SetPictureBytes(const std::uint8_t* data, std::size_t size) {
  // The control's reference to the old bytes is dropped before the copy, so it does not hold two
  // pictures at once.
  m_has_picture = false;
  m_picture.reset();
  try {
    m_picture = std::make_shared<const std::vector<std::uint8_t>>(data, data + size);
  } catch (const std::bad_alloc&) {
    return false;
  }
  m_has_picture = true;
  DecodeHeldPicture();
  return true;
}

void CPictureCtrl::DecodeHeldPicture() {
  ++m_number;
  // The number goes with the job, so FrameDecoded can tell a stale result from the current one.
  if (!m_decoder.Submit({m_picture, m_frame_size, m_number})) {
    // Marking the number settled keeps IsPictureSettled from waiting for a decode that will never
    // come.
    m_settled = m_number;  // no decoder: the picture is never shown
  }
}

void CPictureCtrl::FrameDecoded(std::uint64_t number, std::unique_ptr<wxImage> frame) {
  {
    std::lock_guard lock(m_picture_mutex);
    if (number != m_number) {
      return;  // a newer picture, a clearing or a resize came meanwhile
    }
    m_settled = number;
    if (!frame) {
      return;  // refused or undecodable: the last good frame stays
    }
    m_new_frame = std::move(frame);
    m_new_frame_number = number;
  }
  // Safe from any thread: the repaint is queued to the user-interface thread.
  CallAfter([this] { Refresh(false); });
}

void CPictureCtrl::ClearPicture() {
  std::lock_guard lock(m_picture_mutex);
  m_has_picture = false;
  m_picture.reset();
  m_new_frame.reset();
  ++m_number;
  m_cleared_at = m_number;
  m_settled = m_number;
}

bool CPictureCtrl::HasPicture() {
  std::lock_guard lock(m_picture_mutex);
  return m_has_picture;
}

bool CPictureCtrl::IsPictureSettled() {
  std::lock_guard lock(m_picture_mutex);
  return m_settled == m_number;
}

void CPictureCtrl::OnPaint(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(this);
  DrawPicture(dc);
}

void CPictureCtrl::OnSize(wxSizeEvent& event) {
  // Skipped so that wx's own size handling still runs. The lock is needed because m_frame_size and
  // m_number are also read on other threads.
  event.Skip();
  std::lock_guard lock(m_picture_mutex);
  wxSize size = GetClientSize();
  if (size == m_frame_size) {
    return;
  }
  m_frame_size = size;
  if (m_has_picture) {
    DecodeHeldPicture();  // the frame is made again at the new size
  }
}

void CPictureCtrl::DrawPicture(wxDC& dc) {
  wxSize size = GetClientSize();
  std::unique_ptr<wxImage> new_frame;
  std::uint64_t cleared_at = 0;
  {
    std::lock_guard lock(m_picture_mutex);
    if (m_new_frame) {
      new_frame = std::move(m_new_frame);
      m_frame_number = m_new_frame_number;
    }
    cleared_at = m_cleared_at;
  }
  if (new_frame) {
    m_frame = wxBitmap(*new_frame);
  }
  // Example: picture 5 is drawn, ClearPicture raises m_number to 6 and sets m_cleared_at to 6, and
  // 5 <= 6 drops the bitmap. A later picture numbered 7 is shown.
  if (m_frame.IsOk() && m_frame_number <= cleared_at) {
    m_frame = wxBitmap();  // cleared since it was drawn
  }
  // After a resize, the old bitmap no longer matches, so the plain area shows until the new frame
  // arrives.
  if (m_frame.IsOk() && m_frame.GetSize() == size) {
    dc.DrawBitmap(m_frame, 0, 0);
  } else {
    dc.SetBackground(wxBrush(GetParent()->GetBackgroundColour()));
    dc.Clear();
    if (!m_notice.empty()) {
      DrawNotice(dc, size);
    }
  }
}

void CPictureCtrl::DrawNotice(wxDC& dc, const wxSize& size) {
  const wxFont font = GetParent()->GetFont();
  dc.SetTextForeground(GetParent()->GetForegroundColour());
  dc.SetFont(font.Larger());
  const wxSize notice = dc.GetMultiLineTextExtent(m_notice);
  dc.SetFont(font);
  const int margin = dc.GetCharWidth();
  // The hint is wrapped to the width minus one character width on each side.
  const wxString hint = WrappedText(dc, m_hint, size.GetWidth() - 2 * margin);
  const wxSize hint_size = hint.empty() ? wxSize() : dc.GetMultiLineTextExtent(hint);
  const int gap = hint.empty() ? 0 : dc.GetCharHeight() / 2;
  // The two as one block in the middle of the area.
  const int top = (size.GetHeight() - notice.GetHeight() - gap - hint_size.GetHeight()) / 2;
  dc.SetFont(font.Larger());
  dc.DrawLabel(m_notice, wxRect(0, top, size.GetWidth(), notice.GetHeight()),
               wxALIGN_CENTRE_HORIZONTAL | wxALIGN_TOP);
  if (!hint.empty()) {
    dc.SetFont(font);
    dc.DrawLabel(hint,
                 wxRect(0, top + notice.GetHeight() + gap, size.GetWidth(), hint_size.GetHeight()),
                 wxALIGN_CENTRE_HORIZONTAL | wxALIGN_TOP);
  }
}

wxString CPictureCtrl::WrappedText(wxDC& dc, const wxString& text, int width) {
  wxString wrapped;
  wxString line;
  for (const wxString& word : wxSplit(text, ' ', '\0')) {
    wxString longer = line.empty() ? word : line + " " + word;
    // The first word of a line is never measured. Example: "turn it off" where only "turn it" fits
    // gives "turn it\noff".
    if (!line.empty() && dc.GetTextExtent(longer).GetWidth() > width) {
      wrapped += line + "\n";
      line = word;
    } else {
      line = longer;
    }
  }
  return wrapped + line;
}

void CPictureCtrl::SetNotice(const wxString& notice, const wxString& hint) {
  if (notice != m_notice || hint != m_hint) {
    m_notice = notice;
    m_hint = hint;
    Refresh(false);
  }
}
