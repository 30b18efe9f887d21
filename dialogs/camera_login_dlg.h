#pragma once

#include <wx/dialog.h>

#include <string>

// The dialog in which the user gives the user name and password that cameras'
// web interfaces get: for the cameras it was opened for, or as the default for
// every camera, and whether to remember the logins on this computer. The caller
// sets the values, runs it modally and, after wxID_OK, reads them back; after
// wxID_CANCEL they are as the caller left them. The password field shows a dot
// for every character, never the password. A credential that cannot be used is
// refused and the dialog stays open. "Use the default" ends it with
// kUseDefaultLogin (Remember read back, the fields left as they were): the
// cameras it is for drop their own logins.
class CCameraLoginDlg : public wxDialog {
 public:
  static constexpr int kUseDefaultLogin = wxID_HIGHEST + 1;

  explicit CCameraLoginDlg(wxWindow* parent = nullptr);

  // Whom the dialog is for, shown above the fields.
  wxString ForText = "For every camera (the default)";
  // False when the dialog edits the default itself: "Use for every camera" is
  // then ticked and cannot be unticked.
  bool ForCameras = false;
  // Whether any of the cameras has a login of its own: enables "Use the default".
  bool OwnLogins = false;
  std::string UserName;  // UTF-8
  std::string Password;  // UTF-8
  bool ForEveryCamera = false;
  bool Remember = false;

  // Shows the values. Runs when the dialog opens.
  bool TransferDataToWindow() override;
  // OK: takes the fields into the values, unless the credential has a problem;
  // then it shows why, focuses the field to correct and returns false, which
  // keeps the dialog open.
  bool TransferDataFromWindow() override;

 protected:
  // Tells the user why the credential was refused.
  virtual void ShowRefusal(const wxString& message);

 private:
  void OnUseDefault(wxCommandEvent& event);
};
