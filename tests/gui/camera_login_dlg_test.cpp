/*
 * Tests the camera login dialog through a subclass that opens with a known credential and records
 * refusals instead of showing them. The tests check what the dialog shows and that OK takes the
 * edits. They check that typing at once overwrites the user name, and that only Enter among the
 * four ways of ending takes the fields. They check how the "For" text and the two camera-related
 * controls depend on ForCameras and OwnLogins, and that "use the default" ends the dialog with its
 * own result. Finally, refused credentials must keep the dialog open, focus the offending field
 * and leave UserName and Password as they were.
 */
#include <wx/checkbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dialogs/camera_login_dlg.h"
#include "resources/resource_ids.h"
#include "tests/gui/gui_test_support.h"
#include "tests/gui/modal_dialog_run.h"

namespace {

// Opens with a credential and records refusals instead of showing a message box.
class TestDlg : public CCameraLoginDlg {
 public:
  TestDlg() {
    UserName = "installer";
    Password = "s3cret";
    Remember = false;
  }

  // The cast assumes the id names a text control in this dialog.
  wxTextCtrl* Field(int id) const { return static_cast<wxTextCtrl*>(FindWindow(id)); }
  wxCheckBox* RememberBox() const { return static_cast<wxCheckBox*>(FindWindow(IDC_REMEMBER)); }

  std::vector<wxString> Refusals;

 protected:
  void ShowRefusal(const wxString& message) override { Refusals.push_back(message); }
};

TEST(CameraLoginDialog, ShowsTheCredentialWithAMaskedPasswordAndOkTakesTheEdits) {
  TestDlg dialog;
  EXPECT_EQ(
      RunDialog(dialog,
                [&] {
                  EXPECT_EQ(dialog.Field(IDC_USER_NAME)->GetValue(), "installer");
                  EXPECT_EQ(dialog.Field(IDC_PASSWORD)->GetValue(), "s3cret");
                  EXPECT_TRUE(dialog.Field(IDC_PASSWORD)->HasFlag(wxTE_PASSWORD));
                  EXPECT_FALSE(dialog.RememberBox()->GetValue());
                  // ChangeValue sets the text without a change event. The value is a non-ASCII
                  // user name given as UTF-8.
                  dialog.Field(IDC_USER_NAME)->ChangeValue(wxString::FromUTF8("op\xC3\xA9rateur"));
                  dialog.Field(IDC_PASSWORD)->ChangeValue(" n3w: pass ");
                  dialog.RememberBox()->SetValue(true);
                  Press(dialog, wxID_OK);
                }),
      wxID_OK);
  EXPECT_EQ(dialog.UserName, "op\xC3\xA9rateur");
  // The password comes back byte for byte, with its leading and trailing spaces and its colon.
  // Only the user name refuses a colon.
  EXPECT_EQ(dialog.Password, " n3w: pass ");
  EXPECT_TRUE(dialog.Remember);
  EXPECT_TRUE(dialog.Refusals.empty());
}

TEST(CameraLoginDialog, TypingAtOnceReplacesTheUserName) {
  TestDlg dialog;
  EXPECT_EQ(RunDialog(dialog,
                      [&] {
                        wxUIActionSimulator simulator;
                        // Typing right after opening replaces "installer" entirely, so the user
                        // name field must start focused with its text selected.
                        simulator.Text("op");
                        // Simulated keys arrive through the event loop, so the test waits instead
                        // of reading the field at once.
                        EXPECT_TRUE(PumpUntil([&] {
                          return dialog.Field(IDC_USER_NAME)->GetValue() == "op";
                        })) << dialog.Field(IDC_USER_NAME)->GetValue();
                        Press(dialog, wxID_OK);
                      }),
            wxID_OK);
  EXPECT_EQ(dialog.UserName, "op");
}

TEST(CameraLoginDialog, EnterTakesTheFieldsAndEscapeCancelOrCloseBoxLeaveTheCredential) {
  enum class End { Enter, Escape, CancelButton, CloseBox };
  const std::pair<End, int> cases[] = {{End::Enter, wxID_OK},
                                       {End::Escape, wxID_CANCEL},
                                       {End::CancelButton, wxID_CANCEL},
                                       {End::CloseBox, wxID_CANCEL}};
  for (const auto& [end, result] : cases) {
    SCOPED_TRACE(int(end));
    TestDlg dialog;
    EXPECT_EQ(RunDialog(dialog,
                        [&] {
                          dialog.Field(IDC_PASSWORD)->ChangeValue("typed");
                          dialog.RememberBox()->SetValue(true);
                          // The keys are sent from inside the password field, so Enter and Escape
                          // must reach the dialog from a text control.
                          dialog.Field(IDC_PASSWORD)->SetFocus();
                          wxUIActionSimulator simulator;
                          switch (end) {
                            case End::Enter:
                            case End::Escape:
                              simulator.Char(end == End::Enter ? WXK_RETURN : WXK_ESCAPE);
                              break;
                            case End::CancelButton:
                              Press(dialog, wxID_CANCEL);
                              break;
                            case End::CloseBox:
                              dialog.Close();
                              break;
                          }
                        }),
              result);
    bool taken = end == End::Enter;
    // Only the password was edited, so the user name stays "installer" whichever way the dialog
    // ended.
    EXPECT_EQ(dialog.UserName, "installer");
    EXPECT_EQ(dialog.Password, taken ? "typed" : "s3cret");
    EXPECT_EQ(dialog.Remember, taken);
  }
}

TEST(CameraLoginDialog, SaysWhomItIsForAndOffersTheDefaultOnlyForCameras) {
  struct Case {
    bool for_cameras;
    bool own_logins;
    bool every_camera_enabled;
    bool use_default_enabled;
  };
  // Without cameras, the every-camera box is checked and disabled and "use the default" is off.
  // For cameras with no own logins, only the box is enabled. With own logins, both are enabled.
  for (const Case& c : {Case{false, false, false, false}, Case{true, false, true, false},
                        Case{true, true, true, true}}) {
    SCOPED_TRACE(testing::Message() << c.for_cameras << c.own_logins);
    TestDlg dialog;
    dialog.ForText = c.for_cameras ? "For: Loading Dock & Yard (02:1A:2B:3C:4D:5E)"
                                   : "For every camera (the default)";
    dialog.ForCameras = c.for_cameras;
    dialog.OwnLogins = c.own_logins;
    EXPECT_EQ(
        RunDialog(
            dialog,
            [&] {
              EXPECT_EQ(
                  static_cast<wxStaticText*>(dialog.FindWindow(IDC_LOGIN_FOR))->GetLabelText(),
                  dialog.ForText);
              auto* every_camera =
                  static_cast<wxCheckBox*>(dialog.FindWindow(IDC_FOR_EVERY_CAMERA));
              EXPECT_EQ(every_camera->GetValue(), !c.for_cameras);
              EXPECT_EQ(every_camera->IsEnabled(), c.every_camera_enabled);
              EXPECT_EQ(dialog.FindWindow(IDC_USE_DEFAULT_LOGIN)->IsEnabled(),
                        c.use_default_enabled);
              Press(dialog, wxID_OK);
            }),
        wxID_OK);
    // The box was never touched, so ForEveryCamera is its opening value.
    EXPECT_EQ(dialog.ForEveryCamera, !c.for_cameras);
  }
}

TEST(CameraLoginDialog, UseTheDefaultEndsItWithTheRememberChoiceAndTheFieldsUntaken) {
  TestDlg dialog;
  dialog.ForCameras = true;
  dialog.OwnLogins = true;
  EXPECT_EQ(RunDialog(dialog,
                      [&] {
                        dialog.Field(IDC_PASSWORD)->ChangeValue("typed");
                        dialog.RememberBox()->SetValue(true);
                        // This button ends the modal loop with kUseDefaultLogin, not wxID_OK.
                        Press(dialog, IDC_USE_DEFAULT_LOGIN);
                      }),
            CCameraLoginDlg::kUseDefaultLogin);
  // The Remember choice is taken, but the edited password is not.
  EXPECT_TRUE(dialog.Remember);
  EXPECT_EQ(dialog.Password, "s3cret");
}

struct RefusalCase {
  const char* UserName;
  const char* Password;
  int FocusedField;
};

TEST(CameraLoginDialog, RefusesACredentialTheCamerasCannotGetAndFocusesTheField) {
  // Four refusals: an empty user name, a colon in the user name, and a tab in either field. Each
  // names the field that must get the focus.
  const RefusalCase cases[] = {
      {"", "s3cret", IDC_USER_NAME},
      {"inst:aller", "s3cret", IDC_USER_NAME},
      {"inst\taller", "s3cret", IDC_USER_NAME},
      {"installer", "s3\tcret", IDC_PASSWORD},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.UserName);
    TestDlg dialog;
    EXPECT_EQ(RunDialog(dialog,
                        [&] {
                          dialog.Field(IDC_USER_NAME)->ChangeValue(c.UserName);
                          dialog.Field(IDC_PASSWORD)->ChangeValue(c.Password);
                          // The focus starts elsewhere, so the focus check proves that the dialog
                          // moved it.
                          dialog.RememberBox()->SetFocus();  // away from both fields
                          Press(dialog, wxID_OK);
                          EXPECT_TRUE(dialog.IsModal());
                          // Each case must be refused exactly once.
                          EXPECT_EQ(dialog.Refusals.size(), 1u);
                          EXPECT_TRUE(PumpUntil([&] {
                            return wxWindow::FindFocus() == dialog.Field(c.FocusedField);
                          }));
                          Press(dialog, wxID_CANCEL);
                        }),
              wxID_CANCEL);
    // A refusal followed by Cancel writes nothing back.
    EXPECT_EQ(dialog.UserName, "installer");
    EXPECT_EQ(dialog.Password, "s3cret");
  }
}

}  // namespace
