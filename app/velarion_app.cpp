#include "app/velarion_app.h"

#include <wx/image.h>
#include <wx/msgdlg.h>
#include <wx/stdpaths.h>

#include <cstdlib>

#include "app/velarion_dlg.h"
#include "camera_web/camera_info_worker.h"
#include "camera_web/credential_store.h"
#include "platform/open_file_limit.h"

std::string InstanceLockName(const char* display) {
  std::string name = "Velarion";
  if (display != nullptr && *display != '\0') {
    name += "-";
    for (const char* c = display; *c != '\0'; ++c) {
      name += (*c == '/' ? '_' : *c);
    }
  }
  return name;
}

CVelarionApp::CVelarionApp() {
#ifdef __WXGTK__
  // The toolkit's warnings (a radio button drawn a few pixels smaller than the
  // theme likes, a settings store without its bus) mean nothing to a user;
  // developers see them with VELARION_DEBUG. Set before the toolkit starts.
  if (const char* debug = std::getenv("VELARION_DEBUG"); debug == nullptr || *debug == '\0') {
    GTKAllowDiagnosticsControl();
    GTKSuppressDiagnostics();
  }
#endif
}

bool CVelarionApp::OnInit() {
  if (!wxApp::OnInit()) {
    return false;
  }
  // Each camera's worker holds a socket: a large site needs more than the usual 1024.
  platform::RaiseOpenFileLimit();
  // Message boxes carry the program's name as the user knows it, whatever its
  // file is called (velarion on Linux, velarion.exe on Windows).
  SetAppDisplayName("Velarion");
  switch (m_instance_lock.TryAcquire(InstanceLockName(std::getenv("DISPLAY")))) {
    case platform::InstanceLock::Attempt::Acquired:
      break;
    case platform::InstanceLock::Attempt::HeldByAnother:
      wxMessageBox("Velarion already executed!", GetAppDisplayName(), wxOK | wxICON_ERROR);
      return false;
    case platform::InstanceLock::Attempt::Unavailable:
      // Not a second copy: the folder for the lock file is missing or not writable.
      wxMessageBox(
          "Velarion cannot create its lock file " + wxString::FromUTF8(m_instance_lock.Problem()),
          GetAppDisplayName(), wxOK | wxICON_ERROR);
      return false;
  }
  wxInitAllImageHandlers();
  LoadHttpCredential();
  return true;
}

int CVelarionApp::OnRun() {
  {
    CVelarionDlg window(wxStandardPaths::Get().GetExecutablePath().utf8_string(),
                        CameraInfoThreadProc);
    SetTopWindow(&window);
    window.ShowModal();
    SetTopWindow(nullptr);
  }
  m_instance_lock.Release();
  return 0;
}
