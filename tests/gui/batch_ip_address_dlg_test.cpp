/*
 * Tests the batch readdressing dialog through a subclass that opens with fixed settings and used
 * addresses, and records refusals instead of showing them. Cancel must leave every value
 * untouched. OK must fill Addresses with consecutive addresses that skip used ones. Settings that
 * are refused must keep the dialog open, focus the offending field and write nothing back. The
 * dialog's values are in the order ParseIpv4 gives, while the address fields take host order,
 * hence HostOrderOf when a field is set.
 */
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "controls/ip_address_ctrl.h"
#include "dialogs/batch_ip_address_dlg.h"
#include "platform/ipv4.h"
#include "resources/resource_ids.h"
#include "tests/gui/gui_test_support.h"
#include "tests/gui/modal_dialog_run.h"

namespace {

std::uint32_t Net(const char* dotted) {
  // An unparsable literal throws from value() and fails the test.
  return platform::ParseIpv4(dotted).value();
}

// Records refusals instead of showing a message box.
class TestDlg : public CBatchIPAddressDlg {
 public:
  TestDlg() {
    CameraCount = 3;
    UsedAddresses = {Net("192.168.1.10"), Net("192.168.1.12"), Net("10.0.0.1")};
    IpValue = Net("192.168.1.10");
    NetmaskValue = Net("255.255.255.0");
    GatewayValue = Net("192.168.1.1");
    Dns1Value = Net("8.8.8.8");
    Dns2Value = Net("0.0.0.0");
  }

  std::vector<std::uint32_t> Values() const {
    return {IpValue, NetmaskValue, GatewayValue, Dns1Value, Dns2Value};
  }
  wxString CountLine() const {
    return static_cast<wxStaticText*>(FindWindow(IDC_BATCH_CAMERA_COUNT))->GetLabel();
  }

  std::vector<wxString> Refusals;

 protected:
  void ShowRefusal(const wxString& message) override { Refusals.push_back(message); }
};

TEST(BatchIpAddressDialog, ShowsTheValuesAndHowManyCamerasWillBeReaddressed) {
  for (std::size_t count : {1u, 12u}) {
    TestDlg dialog;
    dialog.CameraCount = count;
    EXPECT_EQ(RunDialog(dialog,
                        [&] {
                          EXPECT_EQ(dialog.Field(IDC_IP_VALUE)->GetAddress(), 0xC0A8010Au);
                          EXPECT_EQ(dialog.Field(IDC_NETMASK_VALUE)->GetAddress(), 0xFFFFFF00u);
                          EXPECT_EQ(dialog.Field(IDC_DNS1_VALUE)->GetAddress(), 0x08080808u);
                          EXPECT_TRUE(dialog.Field(IDC_IP_VALUE)->IsEnabled());
                          Press(dialog, wxID_CANCEL);
                        }),
              wxID_CANCEL);
    EXPECT_EQ(dialog.CountLine(), count == 1 ? "1 checked camera will be readdressed."
                                             : "12 checked cameras will be readdressed.");
    // The comparison is against a freshly constructed dialog, so Cancel must write none of the
    // five values back.
    EXPECT_EQ(dialog.Values(), TestDlg().Values());
    EXPECT_TRUE(dialog.Addresses.empty());
  }
}

TEST(BatchIpAddressDialog, AssignGivesTheFieldsAndConsecutiveFreeAddresses) {
  TestDlg dialog;
  EXPECT_EQ(RunDialog(dialog,
                      [&] {
                        dialog.Field(IDC_GATEWAY_VALUE)->SetAddress(0xC0A801FEu);
                        Press(dialog, wxID_OK);
                      }),
            wxID_OK);
  EXPECT_TRUE(dialog.Refusals.empty());
  EXPECT_EQ(dialog.Values(), (std::vector<std::uint32_t>{Net("192.168.1.10"), Net("255.255.255.0"),
                                                         Net("192.168.1.254"), Net("8.8.8.8"), 0}));
  // Traced from .10 for three cameras: .10 is used, .11 is free, .12 is used, then .13 and .14 are
  // free.
  EXPECT_EQ(dialog.Addresses, (std::vector<std::uint32_t>{Net("192.168.1.11"), Net("192.168.1.13"),
                                                          Net("192.168.1.14")}));
}

struct RefusalCase {
  const char* Ip;
  const char* Mask;
  int FocusedField;
  const char* MessagePart;
};

TEST(BatchIpAddressDialog, RefusesCutOffSettingsAndTooFewFreeAddresses) {
  const RefusalCase cases[] = {
      {"127.0.0.5", "255.255.255.0", IDC_IP_VALUE, "loopback"},
      {"192.168.1.20", "255.0.255.0", IDC_NETMASK_VALUE, "255.0.255.0"},
      {"192.168.1.253", "255.255.255.0", IDC_IP_VALUE, "only 2 free addresses"},
      {"10.0.0.0", "255.255.255.252", IDC_IP_VALUE, "only 1 free address"},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.Ip);
    TestDlg dialog;
    EXPECT_EQ(
        RunDialog(dialog,
                  [&] {
                    dialog.Field(IDC_IP_VALUE)->SetAddress(platform::HostOrderOf(Net(c.Ip)));
                    dialog.Field(IDC_NETMASK_VALUE)->SetAddress(platform::HostOrderOf(Net(c.Mask)));
                    Press(dialog, wxID_OK);
                    // Still modal after OK means the refusal kept the dialog open.
                    EXPECT_TRUE(dialog.IsModal());
                    ASSERT_EQ(dialog.Refusals.size(), 1u);
                    EXPECT_NE(dialog.Refusals[0].Find(c.MessagePart), wxNOT_FOUND)
                        << dialog.Refusals[0];
                    EXPECT_TRUE(PumpUntil([&] {
                      // Part(0), the first part of the address control, must take the focus.
                      // PumpUntil is used because the focus moves through the event queue.
                      return wxWindow::FindFocus() == dialog.Field(c.FocusedField)->Part(0);
                    }));
                    Press(dialog, wxID_CANCEL);
                  }),
        wxID_CANCEL);
    EXPECT_EQ(dialog.Values(), TestDlg().Values());
    EXPECT_TRUE(dialog.Addresses.empty());
  }
}

}  // namespace
