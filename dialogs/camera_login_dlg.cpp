/*
 * Builds the login dialog from its template and moves the credential and the tick boxes between
 * the public values and the controls. On OK, FindCredentialProblem checks the typed user name and
 * password before any value is changed, and a problem keeps the dialog open with the named field
 * selected. The "Use the default" button ends the dialog through its own handler, bypassing OK's
 * transfer.
 */
#include "dialogs/camera_login_dlg.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/msgdlg.h>
#include <wx/stattext.h>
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

wxCheckBox* CheckBox(const wxWindow& dialog, int id) {
  return static_cast<wxCheckBox*>(dialog.FindWindow(id));
}

}  // namespace

CCameraLoginDlg::CCameraLoginDlg(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxCLOSE_BOX | wxSYSTEM_MENU) {
  BuildDialogFromTemplate(*this, FindDialogTemplate(IDD_CAMERA_LOGIN));
  FindWindow(IDC_USE_DEFAULT_LOGIN)
      ->SetToolTip("Forget the login kept for these cameras: they get the default again");
  // Only this button is bound here; OK and Cancel end the dialog through wx's standard ids.
  Bind(wxEVT_BUTTON, &CCameraLoginDlg::OnUseDefault, this, IDC_USE_DEFAULT_LOGIN);
  Centre();
}

bool CCameraLoginDlg::TransferDataToWindow() {
  auto* for_text = static_cast<wxStaticText*>(FindWindow(IDC_LOGIN_FOR));
  // A camera's name is its own: "&" in it is text, not a mnemonic.
  for_text->SetLabelText(ForText);
  // GetLabelText returns the label without mnemonic processing, so the tooltip shows the same text
  // as the label.
  for_text->SetToolTip(for_text->GetLabelText());
  TextField(*this, IDC_USER_NAME)->ChangeValue(wxString::FromUTF8(UserName));
  TextField(*this, IDC_PASSWORD)->ChangeValue(wxString::FromUTF8(Password));
  // When the dialog edits the default itself, the box is shown ticked and, by the next line,
  // cannot be changed.
  CheckBox(*this, IDC_FOR_EVERY_CAMERA)->SetValue(ForEveryCamera || !ForCameras);
  CheckBox(*this, IDC_FOR_EVERY_CAMERA)->Enable(ForCameras);
  CheckBox(*this, IDC_REMEMBER)->SetValue(Remember);
  // The button is only useful for cameras, and only when at least one of them has a login of its
  // own.
  FindWindow(IDC_USE_DEFAULT_LOGIN)->Enable(ForCameras && OwnLogins);
  // Typing replaces the user name shown: the usual change is another name.
  wxTextCtrl* user_name = TextField(*this, IDC_USER_NAME);
  user_name->SetFocus();
  user_name->SelectAll();
  return true;
}

bool CCameraLoginDlg::TransferDataFromWindow() {
  HttpCredential credential{TextField(*this, IDC_USER_NAME)->GetValue().utf8_string(),
                            TextField(*this, IDC_PASSWORD)->GetValue().utf8_string()};
  // The check runs before any value is assigned, so a refusal changes nothing the caller reads
  // back.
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
  ForEveryCamera = CheckBox(*this, IDC_FOR_EVERY_CAMERA)->GetValue();
  Remember = CheckBox(*this, IDC_REMEMBER)->GetValue();
  return true;
}

void CCameraLoginDlg::ShowRefusal(const wxString& message) {
  wxMessageBox(message, GetTitle(), wxOK | wxICON_ERROR, this);
}

// EndModal skips TransferDataFromWindow, so only Remember is read; UserName, Password and
// ForEveryCamera stay as the caller set them.
void CCameraLoginDlg::OnUseDefault(wxCommandEvent&) {
  Remember = CheckBox(*this, IDC_REMEMBER)->GetValue();
  EndModal(kUseDefaultLogin);
}
