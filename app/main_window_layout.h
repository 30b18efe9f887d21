#pragma once

#include <wx/dialog.h>

#include <vector>

#include "resources/dialog_templates.h"

// Lays the main window's controls out for any window size from the template's
// layout, which is the smallest: the camera list and the preview take the room
// beyond it, the control bar and the information panel keep their sizes.
class MainWindowLayout {
 public:
  // Notes where the template put each of window's controls; window was built
  // from main_template.
  MainWindowLayout(wxDialog& window, const DialogTemplate& main_template);

  // Moves and sizes the controls for the window's client size.
  void Apply();

  wxSize SmallestClientSize() const { return m_smallest; }

 private:
  // How a control follows the room beyond the template's size, as shares of
  // the extra width and height: its position moves and its size grows.
  struct Share {
    double MoveX = 0, MoveY = 0, GrowX = 0, GrowY = 0;
  };
  struct Placement {
    wxWindow* Control;
    wxRect TemplateRect;  // pixels
    Share Follows;
  };

  wxDialog& m_window;
  wxSize m_smallest;
  std::vector<Placement> m_placements;
};
