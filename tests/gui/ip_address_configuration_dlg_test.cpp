/*
 * Drives the IP address configuration dialog modally through RunDialog. Each test's lambda acts on
 * the shown dialog and then ends it with a button press, a key, the close box or EndModal. TestDlg
 * seeds the public fields with a fixed static setup, and a fresh TestDlg().Values() is the
 * untouched baseline every test compares against once the dialog has closed. Refusals and warnings
 * are collected in vectors instead of being shown, and GoOn supplies the warning's answer. That
 * lets a test check both the message and whether the dialog stayed open.
 */
#include <wx/radiobut.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "controls/ip_address_ctrl.h"
#include "dialogs/ip_address_configuration_dlg.h"
#include "platform/ipv4.h"
#include "resources/resource_ids.h"
#include "tests/gui/gui_test_support.h"
#include "tests/gui/modal_dialog_run.h"

namespace {

// The five address fields whose enabled state follows the mode radio buttons; the opening test
// walks them all in both modes.
constexpr int kAddressIds[] = {IDC_IP_VALUE, IDC_NETMASK_VALUE, IDC_GATEWAY_VALUE, IDC_DNS1_VALUE,
                               IDC_DNS2_VALUE};

// Turns dotted text into the integer form the dialog fields hold, so expectations read as
// addresses; only well-formed literals are passed here.
std::uint32_t Net(const char* dotted) {
  return platform::ParseIpv4(dotted).value();
}

// Records refusals instead of showing a message box.
class TestDlg : public CIPAddressConfigurationDlg {
 public:
  // Every test starts in static mode with known addresses. Tests that need DHCP set UseDhcp after
  // construction and before RunDialog.
  TestDlg() {
    UseDhcp = 0;
    IpValue = Net("192.168.1.10");
    NetmaskValue = Net("255.255.255.0");
    GatewayValue = Net("192.168.1.1");
    Dns1Value = Net("8.8.8.8");
    Dns2Value = Net("8.8.4.4");
  }

  // The order is fixed: index 0 is UseDhcp and index 1 is IpValue. Tests patch expected vectors by
  // these positions.
  std::vector<std::uint32_t> Values() const {
    return {UseDhcp, IpValue, NetmaskValue, GatewayValue, Dns1Value, Dns2Value};
  }
  // The cast assumes id names a radio button; only the two mode ids are passed.
  bool Checked(int id) const { return static_cast<wxRadioButton*>(FindWindow(id))->GetValue(); }

  // One entry per call, so a count of 2 means Assign judged the input twice.
  std::vector<wxString> Refusals;
  std::vector<wxString> Warnings;
  bool GoOn = true;  // the answer to a warning

 protected:
  void ShowRefusal(const wxString& message) override { Refusals.push_back(message); }
  bool ConfirmWarning(const wxString& message) override {
    Warnings.push_back(message);
    return GoOn;
  }
};

// A real click on the middle of a radio button's text.
void Click(wxWindow* window) {
  wxUIActionSimulator simulator;
  // Moves 30 pixels in from the left edge at half height. The first Yield lets the pointer move
  // register before the click, and the second delivers the click. Callers still poll with
  // PumpUntil, because the mode change reaches UseDhcp through events.
  simulator.MouseMove(window->GetScreenRect().GetLeftTop() + wxPoint(30, window->GetSize().y / 2));
  wxTheApp->Yield(true);
  simulator.MouseClick();
  wxTheApp->Yield(true);
}

TEST(IpAddressConfigurationDialog, OpensWithTheCheckedModeAndItsEnabledFields) {
  // Both modes run in one test; SCOPED_TRACE tags each failure with the mode being checked.
  for (std::uint8_t use_dhcp : {std::uint8_t{1}, std::uint8_t{0}}) {
    SCOPED_TRACE(int(use_dhcp));
    TestDlg dialog;
    dialog.UseDhcp = use_dhcp;
    EXPECT_EQ(RunDialog(dialog,
                        [&] {
                          EXPECT_EQ(dialog.Checked(IDC_ENABLE_DHCP), use_dhcp != 0);
                          EXPECT_EQ(dialog.Checked(IDC_STATIC_IP_ADDRESS), use_dhcp == 0);
                          for (int id : kAddressIds) {
                            EXPECT_EQ(dialog.Field(id)->IsEnabled(), use_dhcp == 0);
                          }
                          // Disabled or not, the fields show the camera's values.
                          EXPECT_EQ(dialog.Field(IDC_GATEWAY_VALUE)->GetAddress(), 0xC0A80101u);
                          // Gateway and DNS2 are read back even when disabled, which shows the
                          // fields are filled from the seeded values in DHCP mode too.
                          EXPECT_EQ(dialog.Field(IDC_DNS2_VALUE)->GetAddress(), 0x08080404u);
                          dialog.EndModal(wxID_CANCEL);
                        }),
              wxID_CANCEL);
  }
}

TEST(IpAddressConfigurationDialog, OctetsKeepTheirOrderBothWays) {
  TestDlg dialog;
  EXPECT_EQ(RunDialog(dialog,
                      [&] {
                        CIPAddressCtrl* field = dialog.Field(IDC_IP_VALUE);
                        // Part 0 holds the first dotted octet, so the parts follow reading order.
                        // OK must then write the same integers back.
                        EXPECT_EQ(field->Part(0)->GetValue(), "192");
                        EXPECT_EQ(field->Part(1)->GetValue(), "168");
                        EXPECT_EQ(field->Part(2)->GetValue(), "1");
                        EXPECT_EQ(field->Part(3)->GetValue(), "10");
                        Press(dialog, wxID_OK);
                      }),
            wxID_OK);
  // A fresh TestDlg carries the seeded values, so equality means integer to parts to integer
  // changed nothing.
  EXPECT_EQ(dialog.Values(), TestDlg().Values());
}

TEST(IpAddressConfigurationDialog, StaticAssignReadsTheFieldsAndABlankFieldIsZero) {
  TestDlg dialog;
  dialog.UseDhcp = 1;
  EXPECT_EQ(RunDialog(dialog,
                      [&] {
                        // The dialog opens in DHCP mode, so the static fields start disabled. The
                        // real click must enable them before SetAddress below can stand for user
                        // input.
                        Click(dialog.FindWindow(IDC_STATIC_IP_ADDRESS));
                        ASSERT_TRUE(PumpUntil([&] { return dialog.UseDhcp == 0; }));
                        EXPECT_TRUE(dialog.Field(IDC_IP_VALUE)->IsEnabled());
                        dialog.Field(IDC_IP_VALUE)->SetAddress(0x0A000005u);
                        for (int part = 0; part < CIPAddressCtrl::kPartCount; ++part) {
                          dialog.Field(IDC_DNS2_VALUE)->Part(part)->ChangeValue("");
                        }
                        Press(dialog, wxID_OK);
                      }),
            wxID_OK);
  EXPECT_EQ(dialog.UseDhcp, 0);
  EXPECT_EQ(dialog.IpValue, Net("10.0.0.5"));
  EXPECT_EQ(dialog.Dns2Value, 0u);
  // A field nobody touched keeps its seeded value through the static assign.
  EXPECT_EQ(dialog.Dns1Value, Net("8.8.8.8"));
}

TEST(IpAddressConfigurationDialog, NamesTheCameraAndWarnsOfAnAddressInUseBeforeAssigning) {
  TestDlg dialog;
  // The caller's text is expected verbatim as the identity label.
  dialog.CameraText = "Camera: Lobby (02:1A:00:00:00:01), now at 192.168.1.10";
  // Each entry pairs an address with the name holding it. Typing that address must produce a
  // warning that names the holder.
  dialog.AddressesInUse = {{Net("192.168.1.20"), "Gate"}};
  EXPECT_EQ(RunDialog(dialog,
                      [&] {
                        EXPECT_EQ(dialog.FindWindow(IDC_CAMERA_IDENTITY)->GetLabel(),
                                  dialog.CameraText);
                        dialog.Field(IDC_IP_VALUE)->SetAddress(0xC0A80114u);  // 192.168.1.20
                        // Declining first shows that nothing is stored before confirmation: the
                        // dialog stays modal and IpValue keeps its seeded value.
                        dialog.GoOn = false;
                        Press(dialog, wxID_OK);
                        ASSERT_EQ(dialog.Warnings.size(), 1u);
                        EXPECT_NE(dialog.Warnings[0].Find("already used by Gate"), wxNOT_FOUND)
                            << dialog.Warnings[0];
                        EXPECT_TRUE(dialog.IsModal()) << "the user went back to the settings";
                        EXPECT_EQ(dialog.IpValue, Net("192.168.1.10"));
                        dialog.GoOn = true;
                        Press(dialog, wxID_OK);
                      }),
            wxID_OK);
  EXPECT_EQ(dialog.Warnings.size(), 2u);
  EXPECT_EQ(dialog.IpValue, Net("192.168.1.20"));
}

TEST(IpAddressConfigurationDialog, BackToDhcpReturnsTheCallersAddresses) {
  TestDlg dialog;
  EXPECT_EQ(RunDialog(dialog,
                      [&] {
                        // The address typed before switching to DHCP must be dropped. The expected
                        // vector is the seed with only UseDhcp changed to 1.
                        dialog.Field(IDC_IP_VALUE)->SetAddress(0x0A000005u);
                        Click(dialog.FindWindow(IDC_ENABLE_DHCP));
                        ASSERT_TRUE(PumpUntil([&] { return dialog.UseDhcp == 1; }));
                        EXPECT_FALSE(dialog.Field(IDC_IP_VALUE)->IsEnabled());
                        Press(dialog, wxID_OK);
                      }),
            wxID_OK);
  std::vector<std::uint32_t> expected = TestDlg().Values();
  expected[0] = 1;
  EXPECT_EQ(dialog.Values(), expected);
}

TEST(IpAddressConfigurationDialog, EnterAssignsAndEscapeOrCloseBoxCancelUntouched) {
  // Three ways to cancel and one way to accept, each paired below with the result RunDialog must
  // return.
  enum class End { Enter, Escape, CloseBox, CancelButton };
  const std::pair<End, int> cases[] = {{End::Enter, wxID_OK},
                                       {End::Escape, wxID_CANCEL},
                                       {End::CloseBox, wxID_CANCEL},
                                       {End::CancelButton, wxID_CANCEL}};
  for (const auto& [end, result] : cases) {
    SCOPED_TRACE(int(end));
    TestDlg dialog;
    EXPECT_EQ(RunDialog(dialog,
                        [&] {
                          // Edits that Cancel must drop: a new address and DHCP.
                          dialog.Field(IDC_IP_VALUE)->SetAddress(0x0A000005u);
                          // Only the cancelling ends also switch to DHCP, so one run shows Enter
                          // storing the static edit and the others show both edits discarded.
                          if (end != End::Enter) {
                            Click(dialog.FindWindow(IDC_ENABLE_DHCP));
                            ASSERT_TRUE(PumpUntil([&] { return dialog.UseDhcp == 1; }));
                          }
                          wxUIActionSimulator simulator;
                          switch (end) {
                            case End::Enter:
                            case End::Escape:
                              // Focus inside a gateway part shows that Enter and Escape reach the
                              // dialog's OK and cancel handling from inside the composite field.
                              dialog.Field(IDC_GATEWAY_VALUE)->Part(1)->SetFocus();
                              simulator.Char(end == End::Enter ? WXK_RETURN : WXK_ESCAPE);
                              break;
                            case End::CloseBox:
                              dialog.Close();
                              break;
                            case End::CancelButton:
                              Press(dialog, wxID_CANCEL);
                              break;
                          }
                        }),
              result);
    std::vector<std::uint32_t> expected = TestDlg().Values();
    // Only Enter stores anything, and then only the new IpValue at index 1.
    if (end == End::Enter) {
      expected[1] = Net("10.0.0.5");
    }
    EXPECT_EQ(dialog.Values(), expected);
  }
}

// An address and mask to type, plus the field that must get focus once the input is refused.
struct RefusalCase {
  std::uint32_t Ip;
  std::uint32_t Mask;
  int FocusedField;
};

TEST(IpAddressConfigurationDialog, RefusesStaticSettingsThatCutTheCameraOff) {
  // The first four vary only the address, with a contiguous mask, and expect focus on the IP
  // field. The last two keep the seeded address and give a mask of zero or one with a gap in its
  // one bits, so the mask field is blamed.
  const RefusalCase cases[] = {
      {0x00000000u, 0xFFFFFF00u, IDC_IP_VALUE},      {0xFFFFFFFFu, 0xFFFFFF00u, IDC_IP_VALUE},
      {0x7F000001u, 0xFF000000u, IDC_IP_VALUE},      {0xE0000001u, 0xFFFFFF00u, IDC_IP_VALUE},
      {0xC0A8010Au, 0x00000000u, IDC_NETMASK_VALUE}, {0xC0A8010Au, 0xFF00FF00u, IDC_NETMASK_VALUE},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.Ip);
    TestDlg dialog;
    EXPECT_EQ(RunDialog(dialog,
                        [&] {
                          dialog.Field(IDC_IP_VALUE)->SetAddress(c.Ip);
                          dialog.Field(IDC_NETMASK_VALUE)->SetAddress(c.Mask);
                          Press(dialog, wxID_OK);
                          EXPECT_TRUE(dialog.IsModal());
                          EXPECT_EQ(dialog.Refusals.size(), 1u);
                          // Focus moves asynchronously after the refusal; the first part of the
                          // named field is expected to hold it.
                          EXPECT_TRUE(PumpUntil([&] {
                            return wxWindow::FindFocus() == dialog.Field(c.FocusedField)->Part(0);
                          }));
                          Press(dialog, wxID_CANCEL);
                        }),
              wxID_CANCEL);
    // Cancelling after a refusal must leave every value exactly as seeded.
    EXPECT_EQ(dialog.Values(), TestDlg().Values());
  }
}

// With DHCP on, a zero address and mask are not judged at all, so OK closes without a refusal.
TEST(IpAddressConfigurationDialog, DhcpAssignJudgesNoAddress) {
  TestDlg dialog;
  dialog.UseDhcp = 1;
  dialog.IpValue = 0;
  dialog.NetmaskValue = 0;
  EXPECT_EQ(RunDialog(dialog, [&] { Press(dialog, wxID_OK); }), wxID_OK);
  EXPECT_TRUE(dialog.Refusals.empty());
}

}  // namespace
