#pragma once

#include <wx/dialog.h>

#include <cstddef>
#include <cstdint>
#include <unordered_set>
#include <vector>

class CIPAddressCtrl;

// The dialog in which the user picks static network settings for several
// cameras at once: the first of their consecutive addresses, and the mask,
// gateway and DNS servers that they all take. The caller sets the values,
// CameraCount and UsedAddresses, runs it modally and, after wxID_OK ("Assign"),
// reads the values and Addresses back. Settings that would cut the cameras off
// the network, or a subnet without enough free addresses, are refused and the
// dialog stays open.
class CBatchIPAddressDlg : public wxDialog {
 public:
  explicit CBatchIPAddressDlg(wxWindow* parent = nullptr);

  std::size_t CameraCount = 0;
  // Addresses that no camera may take, network byte order.
  std::unordered_set<std::uint32_t> UsedAddresses;
  // Network byte order, as platform::ParseIpv4 yields them. IpValue is where
  // the cameras' addresses begin.
  std::uint32_t IpValue = 0, NetmaskValue = 0, GatewayValue = 0, Dns1Value = 0, Dns2Value = 0;
  // After "Assign": CameraCount addresses, ascending, network byte order.
  std::vector<std::uint32_t> Addresses;

  // Shows the values and the number of cameras. Runs when the dialog opens.
  bool TransferDataToWindow() override;
  // "Assign": takes the five fields into the values and plans the addresses;
  // when the settings are refused, shows why, focuses the field to change and
  // returns false, which keeps the dialog open.
  bool TransferDataFromWindow() override;

  // The address field with a template id, IDC_IP_VALUE to IDC_DNS2_VALUE.
  CIPAddressCtrl* Field(int id) const;

 protected:
  // Tells the user why the settings were refused.
  virtual void ShowRefusal(const wxString& message);
};
