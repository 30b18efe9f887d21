/*
 * Lets the user choose DHCP, or static settings, for one camera. kAddressFields ties each address
 * member to its field through a member pointer, so loading, saving and enabling all walk the same
 * list in the same order. The members hold network order, and the fields take and give host order.
 * Saving first refuses settings that cut the camera off and then asks about warnings. The members
 * are written only when both checks pass, and ShowModal restores UseDhcp when the run ends with
 * anything but OK.
 */
#include "dialogs/ip_address_configuration_dlg.h"

#include <wx/msgdlg.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include <optional>
#include <string>
#include <vector>

#include "camera_web/network_settings_rules.h"
#include "controls/ip_address_ctrl.h"
#include "dialogs/dialog_builder.h"
#include "platform/ipv4.h"
#include "resources/dialog_templates.h"
#include "resources/resource_ids.h"

namespace {

// Each address value with the field that shows it, in tab order.
struct AddressField {
  int Id;
  // A pointer to the dialog member; it is applied as this->*Value.
  std::uint32_t CIPAddressConfigurationDlg::*Value;
};

constexpr AddressField kAddressFields[] = {
    {IDC_IP_VALUE, &CIPAddressConfigurationDlg::IpValue},
    {IDC_NETMASK_VALUE, &CIPAddressConfigurationDlg::NetmaskValue},
    {IDC_GATEWAY_VALUE, &CIPAddressConfigurationDlg::GatewayValue},
    {IDC_DNS1_VALUE, &CIPAddressConfigurationDlg::Dns1Value},
    {IDC_DNS2_VALUE, &CIPAddressConfigurationDlg::Dns2Value},
};

}  // namespace

// clang-format off
wxBEGIN_EVENT_TABLE(CIPAddressConfigurationDlg, wxDialog)
  EVT_RADIOBUTTON(IDC_ENABLE_DHCP, CIPAddressConfigurationDlg::OnEnableDhcp)
  EVT_RADIOBUTTON(IDC_STATIC_IP_ADDRESS, CIPAddressConfigurationDlg::OnStaticIpAddress)
wxEND_EVENT_TABLE()
    // clang-format on

    CIPAddressConfigurationDlg::CIPAddressConfigurationDlg(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxCLOSE_BOX | wxSYSTEM_MENU) {
  BuildDialogFromTemplate(*this, FindDialogTemplate(IDD_IP_ADDRESS_CONFIGURATION));
  Centre();
}

int CIPAddressConfigurationDlg::ShowModal() {
  // The radio handlers write UseDhcp as soon as they are clicked, so the caller's value is kept
  // here and put back after Cancel or the close box.
  std::uint8_t caller_use_dhcp = UseDhcp;
  int result = wxDialog::ShowModal();
  if (result != wxID_OK) {
    UseDhcp = caller_use_dhcp;
  }
  return result;
}

CIPAddressCtrl* CIPAddressConfigurationDlg::Field(int id) const {
  return static_cast<CIPAddressCtrl*>(FindWindow(id));
}

bool CIPAddressConfigurationDlg::TransferDataToWindow() {
  FindWindow(IDC_CAMERA_IDENTITY)->SetLabel(CameraText);
  for (const AddressField& field : kAddressFields) {
    // The field shows host order, converted from the stored network order.
    Field(field.Id)->SetAddress(platform::HostOrderOf(this->*field.Value));
  }
  // A nonzero UseDhcp checks the DHCP button; zero checks the static button.
  static_cast<wxRadioButton*>(FindWindow(UseDhcp != 0 ? IDC_ENABLE_DHCP : IDC_STATIC_IP_ADDRESS))
      ->SetValue(true);
  ApplyEnableRule();
  return true;
}

bool CIPAddressConfigurationDlg::TransferDataFromWindow() {
  // In DHCP mode the fields are not read, so the five members keep the caller's values.
  if (UseDhcp != 0) {
    return true;
  }
  std::optional<CutOffSetting> cut_off =
      FindCutOffSettings(Field(IDC_IP_VALUE)->GetAddress(), Field(IDC_NETMASK_VALUE)->GetAddress());
  if (cut_off) {
    ShowRefusal(wxString::FromUTF8(cut_off->Message));
    // The refusal names the field at fault; focus goes to that field's first part, with its text
    // selected so it can be typed over.
    wxTextCtrl* first_part =
        Field(cut_off->Field == CutOffField::IpAddress ? IDC_IP_VALUE : IDC_NETMASK_VALUE)->Part(0);
    first_part->SetFocus();
    first_part->SelectAll();
    return false;
  }
  const std::uint32_t ip = Field(IDC_IP_VALUE)->GetAddress();
  // AddressesInUse is keyed in network order, so the host-order field value is converted for the
  // lookup. An address that is not found passes an empty name.
  auto used = AddressesInUse.find(platform::NetworkOrderOf(ip));
  std::vector<std::string> warnings = FindSettingsWarnings(
      ip, Field(IDC_NETMASK_VALUE)->GetAddress(), Field(IDC_GATEWAY_VALUE)->GetAddress(),
      used != AddressesInUse.end() ? used->second : std::string());
  if (!warnings.empty()) {
    // Each warning is followed by a blank line, and the question ends the message.
    wxString message;
    for (const std::string& warning : warnings) {
      message += wxString::FromUTF8(warning) + "\n\n";
    }
    if (!ConfirmWarning(message + "Assign these settings anyway?")) {
      return false;
    }
  }
  // This is reached only after both checks pass, so a refusal or a No leaves every member
  // unchanged.
  for (const AddressField& field : kAddressFields) {
    this->*field.Value = platform::NetworkOrderOf(Field(field.Id)->GetAddress());
  }
  return true;
}

void CIPAddressConfigurationDlg::ShowRefusal(const wxString& message) {
  wxMessageBox(message, GetTitle(), wxOK | wxICON_ERROR, this);
}

bool CIPAddressConfigurationDlg::ConfirmWarning(const wxString& message) {
  // wxNO_DEFAULT makes No the default button, so Enter declines.
  return wxMessageBox(message, GetTitle(), wxYES_NO | wxNO_DEFAULT | wxICON_WARNING, this) == wxYES;
}

void CIPAddressConfigurationDlg::OnEnableDhcp(wxCommandEvent&) {
  UseDhcp = 1;
  ApplyEnableRule();
}

void CIPAddressConfigurationDlg::OnStaticIpAddress(wxCommandEvent&) {
  UseDhcp = 0;
  ApplyEnableRule();
}

void CIPAddressConfigurationDlg::ApplyEnableRule() {
  for (const AddressField& field : kAddressFields) {
    Field(field.Id)->Enable(UseDhcp == 0);
  }
}
