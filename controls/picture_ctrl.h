#pragma once

#include <wx/bitmap.h>
#include <wx/control.h>
#include <wx/image.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "controls/picture_decoder.h"

// The preview area: holds the encoded bytes of one picture and draws it
// stretched over the whole control. Shared by the snapshot worker, which hands
// pictures over, and the user-interface thread, which paints; PictureMutex keeps
// them apart. Each picture is decoded once, on the control's decoder thread
// (JPEG and PNG, no side above 8192 pixels), and scaled there to the control's
// size; painting only draws the frame made last. A picture that is refused or
// cannot be decoded leaves the last good frame shown.
class CPictureCtrl : public wxControl {
 public:
  CPictureCtrl(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size);
  ~CPictureCtrl() override;

  // Guards the held picture. SetPictureBytes expects its caller to hold it.
  std::mutex& PictureMutex() { return m_picture_mutex; }

  // Replaces the held picture by a copy of the bytes and has it decoded; the
  // control repaints itself once its frame is ready. The bytes are not examined
  // here. Any thread; the caller holds PictureMutex.
  bool SetPictureBytes(const std::uint8_t* data, std::size_t size);

  // Drops the held picture and its frame, also one still being decoded; takes
  // PictureMutex itself and repaints nothing (the caller repaints the main
  // window). Any thread.
  void ClearPicture();

  bool HasPicture();

  // A few words drawn in the middle of the empty area while no picture is
  // shown: why a camera gives none, and under them in a smaller font, wrapped
  // to the width, what to do about it. Empty for none. User-interface thread.
  void SetNotice(const wxString& notice, const wxString& hint = "");
  const wxString& Notice() const { return m_notice; }
  const wxString& NoticeHint() const { return m_hint; }

  // Whether the last picture handed over has been decoded or refused, so that
  // painting now shows what it will show until the next one. Any thread.
  bool IsPictureSettled();

  // Draws the control as it looks now; the paint handler draws through it.
  // User-interface thread.
  void DrawPicture(wxDC& dc);

 private:
  void OnPaint(wxPaintEvent& event);
  void DrawNotice(wxDC& dc, const wxSize& size);
  // text with line breaks where its next word would pass width; a word longer
  // than width keeps a line of its own.
  static wxString WrappedText(wxDC& dc, const wxString& text, int width);
  void OnSize(wxSizeEvent& event);
  // The decoder's result (decoder thread).
  void FrameDecoded(std::uint64_t number, std::unique_ptr<wxImage> frame);
  void DecodeHeldPicture();

  std::mutex m_picture_mutex;
  // Guarded by m_picture_mutex:
  std::shared_ptr<const std::vector<std::uint8_t>> m_picture;
  bool m_has_picture = false;
  wxSize m_frame_size;                   // the size frames are scaled to: the client size
  std::uint64_t m_number = 0;            // counts hand-overs, clearings and resizes
  std::uint64_t m_cleared_at = 0;        // frames of pictures up to this number are not shown
  std::uint64_t m_settled = 0;           // the number whose decode has ended
  std::unique_ptr<wxImage> m_new_frame;  // decoded, not yet made a bitmap
  std::uint64_t m_new_frame_number = 0;

  // User-interface thread only: the frame drawn, a bitmap made once per picture.
  wxBitmap m_frame;
  std::uint64_t m_frame_number = 0;
  wxString m_notice;
  wxString m_hint;

  // Last member: its thread ends before the members it reports into go away.
  PictureDecoder m_decoder;

  wxDECLARE_EVENT_TABLE();
};
