#include "dialogs/camera_login_dlg.h"

#include <wx/checkbox.h>
#include <wx/msgdlg.h>
#include <wx/textctrl.h>

#include <optional>

#include "camera_web/http_credential.h"
#include "dialogs/dialog_builder.h"
#include "resources/dialog_templates.h"
#include "resources/resource_ids.h"

namespace {

wxTextCtrl* TextField(const wxWindow& dialog, int id) {
  return static_cast<wxTextCtrl*>(dialog.FindWindow(id));
}

wxCheckBox* RememberBox(const wxWindow& dialog) {
  return static_cast<wxCheckBox*>(dialog.FindWindow(IDC_REMEMBER));
}

}  // namespace

CCameraLoginDlg::CCameraLoginDlg(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxCLOSE_BOX | wxSYSTEM_MENU) {
  BuildDialogFromTemplate(*this, FindDialogTemplate(IDD_CAMERA_LOGIN));
  Centre();
}

bool CCameraLoginDlg::TransferDataToWindow() {
  TextField(*this, IDC_USER_NAME)->ChangeValue(wxString::FromUTF8(UserName));
  TextField(*this, IDC_PASSWORD)->ChangeValue(wxString::FromUTF8(Password));
  RememberBox(*this)->SetValue(Remember);
  // Typing replaces the user name shown: the usual change is another name.
  wxTextCtrl* user_name = TextField(*this, IDC_USER_NAME);
  user_name->SetFocus();
  user_name->SelectAll();
  return true;
}

bool CCameraLoginDlg::TransferDataFromWindow() {
  HttpCredential credential{TextField(*this, IDC_USER_NAME)->GetValue().utf8_string(),
                            TextField(*this, IDC_PASSWORD)->GetValue().utf8_string()};
  if (std::optional<CredentialProblem> problem = FindCredentialProblem(credential)) {
    ShowRefusal(wxString::FromUTF8(problem->Message));
    wxTextCtrl* field = TextField(
        *this, problem->Field == CredentialField::UserName ? IDC_USER_NAME : IDC_PASSWORD);
    field->SetFocus();
    field->SelectAll();
    return false;
  }
  UserName = std::move(credential.UserName);
  Password = std::move(credential.Password);
  Remember = RememberBox(*this)->GetValue();
  return true;
}

void CCameraLoginDlg::ShowRefusal(const wxString& message) {
  wxMessageBox(message, GetTitle(), wxOK | wxICON_ERROR, this);
}
