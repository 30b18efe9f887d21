#include "app/worker_wait.h"

#include <wx/app.h>
#include <wx/apptrait.h>
#include <wx/evtloop.h>
#include <wx/utils.h>
#include <wx/weakref.h>

#include <chrono>
#include <memory>
#include <vector>

namespace {

// Often enough that a repaint is never noticeably late.
constexpr std::chrono::milliseconds kDispatchInterval(20);

// Disables the window's enabled controls but one, and gives them back as they
// were. The window itself stays enabled: a disabled top-level window ignores its
// close box. The one control left, a read-only one, holds the keyboard focus:
// without a focused control the window would hear no keys at all (Escape).
class ControlsDisabled {
 public:
  ControlsDisabled(wxWindow& window, wxWindow& key_holder)
      : m_window(window), m_focus(wxWindow::FindFocus()) {
    for (wxWindow* child : window.GetChildren()) {
      if (child != &key_holder && child->IsThisEnabled()) {
        child->Disable();
        m_disabled.push_back(child);
      }
    }
    key_holder.SetFocus();
  }
  ~ControlsDisabled() {
    for (wxWindow* child : m_disabled) {
      child->Enable();
    }
    if (m_focus && m_focus->IsEnabled() && m_focus->IsShownOnScreen()) {
      m_focus->SetFocus();
    } else {
      m_window.SetFocus();
    }
  }
  ControlsDisabled(const ControlsDisabled&) = delete;
  ControlsDisabled& operator=(const ControlsDisabled&) = delete;

 private:
  wxWindow& m_window;
  std::vector<wxWindow*> m_disabled;
  wxWeakRef<wxWindow> m_focus;
};

}  // namespace

void WaitForWorkerKeepingWindowAlive(wxWindow& window, wxWindow& key_holder,
                                     const platform::ManualResetEvent& done) {
  wxBusyCursor waiting;
  ControlsDisabled no_input(window, key_holder);
  // Outside a running loop (before the main loop starts) a loop of our own
  // dispatches, as wxApp::Yield does.
  std::unique_ptr<wxEventLoopBase> own_loop;
  wxEventLoopBase* loop = wxEventLoopBase::GetActive();
  if (loop == nullptr) {
    own_loop.reset(wxTheApp->GetTraits()->CreateEventLoop());
    loop = own_loop.get();
  }
  while (!done.Wait(kDispatchInterval)) {
    loop->YieldFor(wxEVT_CATEGORY_ALL & ~wxEVT_CATEGORY_THREAD);
  }
}
