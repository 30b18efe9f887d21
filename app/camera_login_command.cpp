// Camera login: the user name and password that the requests to the checked
// cameras, or to the selected one, carry; or the default that every camera
// without a login of its own gets. Changed while the program runs and, if the
// user wishes, remembered.
#include <wx/filefn.h>
#include <wx/msgdlg.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "app/device_text.h"
#include "app/velarion_dlg.h"
#include "camera_web/credential_store.h"
#include "dialogs/camera_login_dlg.h"
#include "discovery/camera_table.h"

namespace {

struct LoginCamera {
  std::string Mac;   // in the MacAddress form
  std::string Name;  // its Name, or its address when it has none
};

// What the dialog says it is for, of chosen cameras of which cameras have a
// known MAC address: only those can have a login of their own.
wxString ForText(const std::vector<LoginCamera>& cameras, std::size_t chosen, bool checked) {
  if (cameras.empty()) {
    return chosen == 0 ? wxString("For every camera (the default)")
                       : wxString(
                             "For every camera (the default): no MAC address is known for "
                             "the chosen camera");
  }
  wxString text =
      cameras.size() == 1 && chosen == 1
          ? "For: " + DeviceText(cameras.front().Name) + " (" + cameras.front().Mac + ")"
          : wxString::Format("For the %zu%s camera%s", cameras.size(), checked ? " checked" : "",
                             cameras.size() == 1 ? "" : "s");
  if (const std::size_t unknown = chosen - cameras.size(); unknown > 0) {
    text += wxString::Format("; %zu without a known MAC address get%s the default", unknown,
                             unknown == 1 ? "s" : "");
  }
  return text;
}

// The login the dialog opens with: the cameras' own when they all have the
// same one, else the default.
HttpCredential ShownLogin(const std::vector<LoginCamera>& cameras) {
  std::optional<HttpCredential> shared;
  for (const LoginCamera& camera : cameras) {
    std::optional<HttpCredential> own = OwnHttpCredential(camera.Mac);
    if (!own || (shared && *shared != *own)) {
      return CurrentHttpCredential();
    }
    shared = std::move(own);
  }
  return shared.value_or(CurrentHttpCredential());
}

bool FileExists(const std::string& path) {
  return !path.empty() && wxFileExists(wxString::FromUTF8(path));
}

}  // namespace

void CVelarionDlg::ChangeCameraLogin() {
  const std::vector<std::int32_t> ids = CheckedOrSelectedIds();
  std::vector<LoginCamera> cameras;
  {
    CameraTableLock lock(*m_searcher);
    for (std::int32_t id : ids) {
      const MySearchResult* record = FindCamera(lock, id);
      std::optional<std::string> mac = record != nullptr
                                           ? NormalizeMacAddress(FieldText(record->Info.MacAddress))
                                           : std::nullopt;
      if (mac) {
        std::string_view name = FieldText(record->Info.Name);
        cameras.push_back(
            {*mac, std::string(name.empty() ? FieldText(record->Info.IpAddress) : name)});
      }
    }
  }
  const std::string default_path = HttpCredentialFilePath();
  const std::string cameras_path = CameraCredentialFilePath();
  const HttpCredential shown = ShownLogin(cameras);

  CCameraLoginDlg dialog(this);
  dialog.ForText = ForText(cameras, ids.size(), CheckedRowCount() > 0);
  dialog.ForCameras = !cameras.empty();
  dialog.OwnLogins = std::any_of(cameras.begin(), cameras.end(), [](const LoginCamera& camera) {
    return OwnHttpCredential(camera.Mac).has_value();
  });
  dialog.UserName = shown.UserName;
  dialog.Password = shown.Password;
  dialog.Remember = FileExists(default_path) || FileExists(cameras_path);
  const int answer = dialog.ShowModal();
  if (answer != wxID_OK && answer != CCameraLoginDlg::kUseDefaultLogin) {
    return;
  }
  const HttpCredential chosen{dialog.UserName, dialog.Password};
  if (answer == wxID_OK && dialog.ForEveryCamera) {
    SetHttpCredential(chosen);
  }
  // The cameras' own logins give way to the default, or take the new one.
  for (const LoginCamera& camera : cameras) {
    if (answer == wxID_OK && !dialog.ForEveryCamera) {
      SetOwnHttpCredential(camera.Mac, chosen);
    } else {
      ForgetOwnHttpCredential(camera.Mac);
    }
  }
  // Cameras that refused the last credential are asked again now, not at their next round.
  RetryRefusedLogins(m_searcher);
  if (dialog.Remember) {
    std::optional<std::string> problem =
        SaveHttpCredentialFile(default_path, CurrentHttpCredential());
    const CameraCredentials own = OwnHttpCredentials();
    if (!problem && !own.empty()) {
      problem = SaveCameraCredentialFile(cameras_path, own);
    } else if (!problem && FileExists(cameras_path) &&
               !wxRemoveFile(wxString::FromUTF8(cameras_path))) {
      problem = "The saved camera logins could not be removed: " + cameras_path + ".";
    }
    if (problem) {
      ShowMessageBox(DeviceText(*problem), wxOK | wxICON_ERROR);
    }
    return;
  }
  // Not remembered any more: the logins kept earlier go.
  for (const std::string& path : {default_path, cameras_path}) {
    if (FileExists(path) && !wxRemoveFile(wxString::FromUTF8(path))) {
      ShowMessageBox("The saved camera login could not be removed: " + wxString::FromUTF8(path),
                     wxOK | wxICON_ERROR);
    }
  }
}
