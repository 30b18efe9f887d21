// Camera login: the user name and password that every request to a camera
// carries, changed while the program runs and, if the user wishes, remembered.
#include <wx/filefn.h>
#include <wx/msgdlg.h>

#include "app/device_text.h"
#include "app/velarion_dlg.h"
#include "camera_web/http_credential.h"
#include "dialogs/camera_login_dlg.h"
#include "discovery/camera_table.h"

void CVelarionDlg::ChangeCameraLogin() {
  const std::string path = HttpCredentialFilePath();
  const wxString file = wxString::FromUTF8(path);
  const HttpCredential current = CurrentHttpCredential();
  CCameraLoginDlg dialog(this);
  dialog.UserName = current.UserName;
  dialog.Password = current.Password;
  dialog.Remember = !path.empty() && wxFileExists(file);
  if (dialog.ShowModal() != wxID_OK) {
    return;
  }
  const HttpCredential chosen{dialog.UserName, dialog.Password};
  SetHttpCredential(chosen);
  // Cameras that refused the last credential are asked again now, not at their next round.
  RetryRefusedLogins(m_searcher);
  if (dialog.Remember) {
    if (std::optional<std::string> problem = SaveHttpCredentialFile(path, chosen)) {
      ShowMessageBox(DeviceText(*problem), wxOK | wxICON_ERROR);
    }
  } else if (!path.empty() && wxFileExists(file) && !wxRemoveFile(file)) {
    // Not remembered any more: a credential kept earlier goes.
    ShowMessageBox("The saved camera login could not be removed: " + file, wxOK | wxICON_ERROR);
  }
}
