#pragma once

#include <wx/dialog.h>

#include <string>

// The dialog in which the user gives the user name and password that the cameras'
// web interfaces get, and whether to remember them on this computer. The caller
// sets the values, runs it modally and, after wxID_OK, reads them back; after
// wxID_CANCEL they are as the caller left them. The password field shows a dot for
// every character, never the password. A credential that cannot be used is
// refused and the dialog stays open.
class CCameraLoginDlg : public wxDialog {
 public:
  explicit CCameraLoginDlg(wxWindow* parent = nullptr);

  std::string UserName;  // UTF-8
  std::string Password;  // UTF-8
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
};
