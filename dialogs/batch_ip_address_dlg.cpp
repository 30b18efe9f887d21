/*
 * Edits the static settings for a batch of cameras. Values are kept in network byte order and
 * converted to host order for the address fields and the planner. On "Assign", PlanBatchAddresses
 * either refuses, which focuses the field it names, or yields the consecutive addresses. Only then
 * are the five values and Addresses written back.
 */
#include "dialogs/batch_ip_address_dlg.h"

#include <wx/msgdlg.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <string>

#include "camera_web/batch_addresses.h"
#include "controls/ip_address_ctrl.h"
#include "dialogs/dialog_builder.h"
#include "platform/ipv4.h"
#include "resources/dialog_templates.h"
#include "resources/resource_ids.h"

namespace {

// Each address value with the field that shows it, in tab order.
struct AddressField {
  int Id;
  std::uint32_t CBatchIPAddressDlg::*Value;
};

// Pointers to members let both transfer methods walk the same five id/value pairs.
constexpr AddressField kAddressFields[] = {
    {IDC_IP_VALUE, &CBatchIPAddressDlg::IpValue},
    {IDC_NETMASK_VALUE, &CBatchIPAddressDlg::NetmaskValue},
    {IDC_GATEWAY_VALUE, &CBatchIPAddressDlg::GatewayValue},
    {IDC_DNS1_VALUE, &CBatchIPAddressDlg::Dns1Value},
    {IDC_DNS2_VALUE, &CBatchIPAddressDlg::Dns2Value},
};

wxString CameraCountText(std::size_t count) {
  // Example: 1 gives "1 checked camera will be readdressed."; 3 gives "3 checked cameras will be
  // readdressed."
  return std::to_string(count) + (count == 1 ? " checked camera will be readdressed."
                                             : " checked cameras will be readdressed.");
}

}  // namespace

CBatchIPAddressDlg::CBatchIPAddressDlg(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxCLOSE_BOX | wxSYSTEM_MENU) {
  BuildDialogFromTemplate(*this, FindDialogTemplate(IDD_BATCH_IP_ADDRESS));
  Centre();
}

CIPAddressCtrl* CBatchIPAddressDlg::Field(int id) const {
  return static_cast<CIPAddressCtrl*>(FindWindow(id));
}

bool CBatchIPAddressDlg::TransferDataToWindow() {
  for (const AddressField& field : kAddressFields) {
    Field(field.Id)->SetAddress(platform::HostOrderOf(this->*field.Value));
  }
  static_cast<wxStaticText*>(FindWindow(IDC_BATCH_CAMERA_COUNT))
      ->SetLabel(CameraCountText(CameraCount));
  return true;
}

bool CBatchIPAddressDlg::TransferDataFromWindow() {
  // The used addresses are converted to host order, the same order the planner gets the IP and
  // mask in.
  std::unordered_set<std::uint32_t> used_host;
  for (std::uint32_t address : UsedAddresses) {
    used_host.insert(platform::HostOrderOf(address));
  }
  BatchAddressPlan plan =
      PlanBatchAddresses(Field(IDC_IP_VALUE)->GetAddress(), Field(IDC_NETMASK_VALUE)->GetAddress(),
                         CameraCount, used_host);
  if (plan.Refusal) {
    ShowRefusal(wxString::FromUTF8(plan.Refusal->Message));
    wxTextCtrl* first_part =
        Field(plan.Refusal->Field == CutOffField::IpAddress ? IDC_IP_VALUE : IDC_NETMASK_VALUE)
            ->Part(0);
    first_part->SetFocus();
    first_part->SelectAll();
    return false;
  }
  // Reached only after the plan is accepted, so a refusal leaves the values as the caller set
  // them.
  for (const AddressField& field : kAddressFields) {
    this->*field.Value = platform::NetworkOrderOf(Field(field.Id)->GetAddress());
  }
  // Cleared first, so the list holds only this plan's addresses.
  Addresses.clear();
  for (std::uint32_t address : plan.Addresses) {
    Addresses.push_back(platform::NetworkOrderOf(address));
  }
  return true;
}

void CBatchIPAddressDlg::ShowRefusal(const wxString& message) {
  wxMessageBox(message, GetTitle(), wxOK | wxICON_ERROR, this);
}
