#pragma once

#include <wx/window.h>

#include "camera_web/snapshot_worker.h"
#include "controls/picture_ctrl.h"

// The snapshot worker's view of the main window: its preview control, and a
// repaint of the whole window queued to the user-interface thread.
class MainWindowPreview : public PreviewSink {
 public:
  MainWindowPreview(wxWindow& window, CPictureCtrl& picture)
      : m_window(window), m_picture(picture) {}

  std::mutex& PictureMutex() override { return m_picture.PictureMutex(); }
  bool SetPictureBytes(const std::uint8_t* data, std::size_t size) override {
    return m_picture.SetPictureBytes(data, size);
  }
  void ClearPicture() override { m_picture.ClearPicture(); }
  void InvalidateMainWindow() override {
    wxWindow* window = &m_window;
    window->CallAfter([window] { window->Refresh(); });
  }

 private:
  wxWindow& m_window;
  CPictureCtrl& m_picture;
};
