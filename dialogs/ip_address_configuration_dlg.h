#pragma once

#include <wx/dialog.h>

#include <cstdint>
#include <string>
#include <unordered_map>

class CIPAddressCtrl;

// The dialog in which the user picks a camera's new network settings: DHCP, or a
// static address with mask, gateway and two DNS servers. The caller sets the
// values, runs it modally and, after wxID_OK ("Assign"), reads them back; after
// wxID_CANCEL the values are as the caller left them. Static settings that would
// cut the camera off the network are refused and the dialog stays open.
class CIPAddressConfigurationDlg : public wxDialog {
 public:
  explicit CIPAddressConfigurationDlg(wxWindow* parent = nullptr);

  // Nonzero: the camera takes its address by DHCP. While it is set, the five
  // addresses come back as the caller passed them in.
  std::uint8_t UseDhcp = 0;
  // Network byte order, as platform::ParseIpv4 yields them.
  std::uint32_t IpValue = 0, NetmaskValue = 0, GatewayValue = 0, Dns1Value = 0, Dns2Value = 0;
  // The camera the settings are for, as the line above the choices names it.
  wxString CameraText;
  // The addresses (network order) of the other cameras in the list, with their
  // names: a static address among them is assigned only after a warning.
  std::unordered_map<std::uint32_t, std::string> AddressesInUse;

  // Runs the dialog; any end but wxID_OK gives UseDhcp back the caller's value,
  // which the radio buttons change while the dialog runs.
  int ShowModal() override;

  // Shows the values: the five fields, the checked radio button and which
  // fields can be edited. Runs when the dialog opens.
  bool TransferDataToWindow() override;
  // "Assign": in static mode takes the five fields into the values, unless the
  // address or mask would cut the camera off; then it shows why, focuses the
  // field and returns false, which keeps the dialog open. An address another
  // camera has, or a gateway outside the subnet, is taken only when the user
  // agrees to the warning.
  bool TransferDataFromWindow() override;

  // The address field with a template id, IDC_IP_VALUE to IDC_DNS2_VALUE.
  CIPAddressCtrl* Field(int id) const;

 protected:
  // Tells the user why the settings were refused.
  virtual void ShowRefusal(const wxString& message);
  // Shows what may be a mistake in the settings; true when the user goes on.
  virtual bool ConfirmWarning(const wxString& message);

 private:
  void OnEnableDhcp(wxCommandEvent& event);
  void OnStaticIpAddress(wxCommandEvent& event);
  // The address fields can be edited only in static mode.
  void ApplyEnableRule();

  wxDECLARE_EVENT_TABLE();
};
