#pragma once

#include <wx/control.h>
#include <wx/image.h>

#include <cstdint>
#include <mutex>
#include <vector>

// The preview area: holds the encoded bytes of one picture and, at every paint,
// decodes them (BMP, GIF, JPEG, PNG, TIFF) and draws the picture stretched over
// the whole control. Shared by the snapshot worker, which hands pictures over,
// and the user-interface thread, which paints; PictureMutex keeps them apart.
class CPictureCtrl : public wxControl {
 public:
  CPictureCtrl(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size);

  // Guards the held picture. SetPictureBytes expects its caller to hold it.
  std::mutex& PictureMutex() { return m_picture_mutex; }

  // Replaces the held picture by a copy of the bytes and asks for a repaint. The
  // bytes are not examined. Any thread; the caller holds PictureMutex.
  bool SetPictureBytes(const std::uint8_t* data, std::size_t size);

  // Drops the held picture; takes PictureMutex itself and repaints nothing (the
  // caller repaints the main window). Any thread.
  void ClearPicture();

  bool HasPicture();

  // Draws the control as it looks now; the paint handler draws through it.
  void DrawPicture(wxDC& dc);

 private:
  void OnPaint(wxPaintEvent& event);

  std::mutex m_picture_mutex;
  std::vector<std::uint8_t> m_picture;  // guarded by m_picture_mutex
  bool m_has_picture = false;           // guarded by m_picture_mutex
  // The last picture drawn, scaled: bytes that cannot be decoded draw nothing, so
  // what was shown stays visible. Guarded by m_picture_mutex.
  wxImage m_last_frame;

  wxDECLARE_EVENT_TABLE();
};
