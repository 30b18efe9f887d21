// Assign IP: new network settings for the selected camera, over its web
// interface, or by the vendor broadcast when that cannot be reached or its
// address is shared with other cameras.
#include <wx/msgdlg.h>

#include <cstring>

#include "app/device_text.h"
#include "app/velarion_dlg.h"
#include "app/worker_wait.h"
#include "dialogs/ip_address_configuration_dlg.h"
#include "discovery/vendor_broadcast.h"
#include "platform/ipv4.h"
#include "resources/resource_ids.h"

namespace {

constexpr int kReprobeStartMs = 4500;
constexpr int kReprobeLengthMs = 20000;

// The dialog's value for a camera's address text. A text that is not dotted
// IPv4 (an empty one, before the camera's settings were read) shows as an empty
// field, never as 255.255.255.255.
std::uint32_t DialogAddress(std::string_view text) {
  return platform::ParseIpv4(text).value_or(0);
}

NewNetworkSettings SettingsFromDialog(const CIPAddressConfigurationDlg& dialog) {
  return {dialog.UseDhcp != 0 ? std::uint8_t{1} : std::uint8_t{0},
          platform::FormatIpv4(dialog.IpValue),
          platform::FormatIpv4(dialog.NetmaskValue),
          platform::FormatIpv4(dialog.GatewayValue),
          platform::FormatIpv4(dialog.Dns1Value),
          platform::FormatIpv4(dialog.Dns2Value)};
}

// The record's texts compare without regard to case, as texts.
bool SameSettings(const NewNetworkSettings& chosen, const CameraInfo& info) {
  return chosen.DhcpEnable == info.DhcpEnable &&
         EqualsIgnoringCase(chosen.Ip, FieldText(info.NetIp)) &&
         EqualsIgnoringCase(chosen.NetMask, FieldText(info.NetMask)) &&
         EqualsIgnoringCase(chosen.Gateway, FieldText(info.Gateway)) &&
         EqualsIgnoringCase(chosen.Dns1, FieldText(info.DnsIp1)) &&
         EqualsIgnoringCase(chosen.Dns2, FieldText(info.DnsIp2));
}

template <std::size_t N>
void CopyText(char (&field)[N], const std::string& text) {
  std::memset(field, 0, N);
  text.copy(field, N - 1);
}

}  // namespace

void CVelarionDlg::OnAssignIp(wxCommandEvent&) {
  AssignIp();
}

void CVelarionDlg::AssignIp() {
  CameraInfo camera;
  if (!CopyCamera(m_selected_id, camera)) {
    return;
  }

  CIPAddressConfigurationDlg dialog;
  const std::string_view address = FieldText(camera.IpAddress);
  const std::string_view name = FieldText(camera.Name);
  dialog.CameraText = "Camera: " + DeviceText(name.empty() ? address : name) + " (" +
                      DeviceText(FieldText(camera.MacAddress)) + "), now at " + DeviceText(address);
  std::vector<NamedAddress> others;
  {
    CameraTableLock lock(*m_searcher);
    others = OtherCamerasAddresses(lock, m_selected_id);
  }
  for (const NamedAddress& other : others) {
    if (std::optional<platform::Ipv4Address> in_use = platform::ParseIpv4(other.Address)) {
      dialog.AddressesInUse.emplace(*in_use, DeviceText(other.Name).utf8_string());
    }
  }
  dialog.UseDhcp = camera.DhcpEnable;
  dialog.IpValue = DialogAddress(FieldText(camera.NetIp));
  dialog.NetmaskValue = DialogAddress(FieldText(camera.NetMask));
  dialog.GatewayValue = DialogAddress(FieldText(camera.Gateway));
  dialog.Dns1Value = DialogAddress(FieldText(camera.DnsIp1));
  dialog.Dns2Value = DialogAddress(FieldText(camera.DnsIp2));
  if (dialog.ShowModal() != wxID_OK) {
    return;
  }
  const NewNetworkSettings chosen = SettingsFromDialog(dialog);
  if (SameSettings(chosen, camera)) {
    ShowMessageBox("Configuration not changed!", wxOK | wxICON_ERROR);
    return;
  }

  StopSetNetwork(m_set_network);
  PostCameraNotify(CAMERA_STATUS_CLEAR, 0);
  // The dialog ran for a while: the camera may have left meanwhile, and then
  // its row is gone before this status arrives.
  const std::int32_t id = m_selected_id;
  PostCameraNotify(CAMERA_STATUS_WAITING, id);
  if (AssignIpToCamera(id, chosen) == AssignIpOutcome::LoginRefused) {
    OfferCameraLogin(1);
  }
}

void CVelarionDlg::OfferCameraLogin(std::size_t count) {
  const wxString what =
      count == 1 ? wxString(
                       "The camera refused the user name and password: its settings were not "
                       "changed.")
                 : wxString::Format(
                       "%zu cameras refused the user name and password: their "
                       "settings were not changed.",
                       count);
  if (ShowMessageBox(what + "\n\nEnter the camera login now?", wxYES_NO | wxICON_WARNING) ==
      wxYES) {
    ChangeCameraLogin();
  }
}

AssignIpOutcome CVelarionDlg::AssignIpToCamera(std::int32_t id,
                                               const NewNetworkSettings& settings) {
  CameraInfo camera;
  std::int32_t online = 0;
  bool shared_address = false;
  bool selected = false;
  {
    CameraTableLock lock(*m_searcher);
    const MySearchResult* record = FindCamera(lock, id);
    if (record == nullptr) {
      return AssignIpOutcome::Failed;
    }
    camera = record->Info;
    online = record->Online;
    shared_address = IsAddressShared(lock, *record);
    selected = id == m_selected_id;
  }

  SetNetworkThreadData& job = m_set_network;
  job.Searcher = m_searcher;
  job.CameraId = id;
  CopyText(job.Address, std::string(FieldText(camera.IpAddress)));
  job.WebPort = camera.WebPort;
  CopyText(job.MacAddress, std::string(FieldText(camera.MacAddress)));
  job.OldDhcpEnable = camera.DhcpEnable;
  job.NewDhcpEnable = settings.DhcpEnable;
  CopyText(job.NewIp, settings.Ip);
  CopyText(job.NewNetMask, settings.NetMask);
  CopyText(job.NewGateway, settings.Gateway);
  CopyText(job.NewDns1, settings.Dns1);
  CopyText(job.NewDns2, settings.Dns2);
  job.Result = 0;

  wxBusyCursor waiting;
  // A request to a shared address may reach another camera: such a camera is
  // changed by the broadcast, which names it by its MAC.
  if (online == 1 && !shared_address) {
    StartSetNetwork(job);
    m_waiting_for_worker = true;
    // The camera's address in the information panel holds the keys meanwhile.
    WaitForWorkerKeepingWindowAlive(*this, *FindWindow(IDC_IP), job.Stopped);
    m_waiting_for_worker = false;
    StopSetNetwork(job);
    if (job.Result != 1) {
      // The worker has posted Fail; the camera keeps its record and address.
      return job.LoginRefused ? AssignIpOutcome::LoginRefused : AssignIpOutcome::Failed;
    }
  } else if (!SendSetNetwork(m_searcher, FieldText(camera.MacAddress), settings.DhcpEnable == 1,
                             settings.Ip, settings.NetMask, settings.Gateway, settings.Dns1,
                             settings.Dns2)) {
    // An unreadable MAC or address: nothing was sent and the camera stays as it was.
    PostCameraNotify(CAMERA_STATUS_FAIL, id);
    return AssignIpOutcome::Failed;
  }

  // Applied: the camera's record is replaced by one with the new settings, so
  // that its row, the panel and a new information worker follow it. A camera
  // switched to DHCP stays where it is reached until the probes find it at the
  // address its DHCP server gives it: the dialog's fields are not its address
  // (0.0.0.0 when its settings were never read).
  camera.DhcpEnable = settings.DhcpEnable;
  if (settings.DhcpEnable != 1) {
    SetFieldText(camera.IpAddress, settings.Ip);
    SetFieldText(camera.NetIp, settings.Ip);
    SetFieldText(camera.NetMask, settings.NetMask);
    SetFieldText(camera.Gateway, settings.Gateway);
    SetFieldText(camera.DnsIp1, settings.Dns1);
    SetFieldText(camera.DnsIp2, settings.Dns2);
  }
  std::int32_t new_id = 0;
  {
    CameraTableLock lock(*m_searcher);
    RemoveCamera(lock, id, selected);
    new_id = AddCamera(lock, &camera, selected);
  }
  PostCameraNotify(CAMERA_STATUS_DONE, new_id);

  if (settings.DhcpEnable == 1) {
    // The camera takes a new address from the DHCP server: probe for it anew.
    m_reprobe_timer.Stop();
    m_reprobe_end_timer.Stop();
    m_reprobe_timer.StartOnce(kReprobeStartMs);
    m_reprobe_end_timer.StartOnce(kReprobeLengthMs);
  }
  return AssignIpOutcome::Applied;
}
