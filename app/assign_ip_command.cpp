// Assign IP: new network settings for the selected camera, over its web
// interface, or by the vendor broadcast when that cannot be reached or its
// address is shared with other cameras.
#include <wx/msgdlg.h>

#include <array>
#include <cstring>

#include "app/velarion_dlg.h"
#include "app/worker_wait.h"
#include "dialogs/ip_address_configuration_dlg.h"
#include "discovery/vendor_broadcast.h"
#include "platform/ipv4.h"

namespace {

constexpr int kReprobeStartMs = 4500;
constexpr int kReprobeLengthMs = 20000;

// The dialog's value for a camera's address text. A text that is not dotted
// IPv4 (an empty one, before the camera's settings were read) shows as an empty
// field, never as 255.255.255.255.
std::uint32_t DialogAddress(std::string_view text) {
  return platform::ParseIpv4(text).value_or(0);
}

// The five addresses, in the dialog's and the record's order.
struct AddressTexts {
  std::array<std::string, 5> Texts;

  static AddressTexts FromDialog(const CIPAddressConfigurationDlg& dialog) {
    return {{platform::FormatIpv4(dialog.IpValue), platform::FormatIpv4(dialog.NetmaskValue),
             platform::FormatIpv4(dialog.GatewayValue), platform::FormatIpv4(dialog.Dns1Value),
             platform::FormatIpv4(dialog.Dns2Value)}};
  }
  // The record's texts compare without regard to case, as texts.
  bool SameAs(const CameraInfo& info) const {
    const std::array<std::string_view, 5> current = {
        FieldText(info.NetIp), FieldText(info.NetMask), FieldText(info.Gateway),
        FieldText(info.DnsIp1), FieldText(info.DnsIp2)};
    for (std::size_t i = 0; i < current.size(); ++i) {
      if (!EqualsIgnoringCase(Texts[i], current[i])) {
        return false;
      }
    }
    return true;
  }
};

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
  std::int32_t online = 0;
  if (!CopyCamera(m_selected_id, camera, &online)) {
    return;
  }

  CIPAddressConfigurationDlg dialog;
  dialog.UseDhcp = camera.DhcpEnable;
  dialog.IpValue = DialogAddress(FieldText(camera.NetIp));
  dialog.NetmaskValue = DialogAddress(FieldText(camera.NetMask));
  dialog.GatewayValue = DialogAddress(FieldText(camera.Gateway));
  dialog.Dns1Value = DialogAddress(FieldText(camera.DnsIp1));
  dialog.Dns2Value = DialogAddress(FieldText(camera.DnsIp2));
  if (dialog.ShowModal() != wxID_OK) {
    return;
  }
  const std::uint8_t new_dhcp = dialog.UseDhcp != 0 ? 1 : 0;
  const AddressTexts chosen = AddressTexts::FromDialog(dialog);
  if (new_dhcp == camera.DhcpEnable && chosen.SameAs(camera)) {
    ShowMessageBox("Configuration not changed!", wxOK | wxICON_ERROR);
    return;
  }

  StopSetNetwork(m_set_network);
  PostCameraNotify(CAMERA_STATUS_CLEAR, 0);
  // The dialog ran for a while: the camera may have moved or left meanwhile.
  const std::int32_t id = m_selected_id;
  bool shared_address = false;
  {
    CameraTableLock lock(*m_searcher);
    const MySearchResult* record = FindCamera(lock, id);
    if (record == nullptr) {
      return;
    }
    camera = record->Info;
    online = record->Online;
    shared_address = IsAddressShared(lock, *record);
  }

  SetNetworkThreadData& job = m_set_network;
  job.Searcher = m_searcher;
  job.CameraId = id;
  CopyText(job.Address, std::string(FieldText(camera.IpAddress)));
  job.WebPort = camera.WebPort;
  job.OldDhcpEnable = camera.DhcpEnable;
  job.NewDhcpEnable = new_dhcp;
  CopyText(job.NewIp, chosen.Texts[0]);
  CopyText(job.NewNetMask, chosen.Texts[1]);
  CopyText(job.NewGateway, chosen.Texts[2]);
  CopyText(job.NewDns1, chosen.Texts[3]);
  CopyText(job.NewDns2, chosen.Texts[4]);
  job.Result = 0;
  PostCameraNotify(CAMERA_STATUS_WAITING, id);

  wxBusyCursor waiting;
  // A request to a shared address may reach another camera: such a camera is
  // changed by the broadcast, which names it by its MAC.
  if (online == 1 && !shared_address) {
    StartSetNetwork(job);
    WaitForWorkerKeepingWindowAlive(*this, job.Stopped);
    StopSetNetwork(job);
    if (job.Result != 1) {
      return;  // the worker has posted Fail
    }
  } else if (!SendSetNetwork(m_searcher, FieldText(camera.MacAddress), new_dhcp == 1,
                             chosen.Texts[0], chosen.Texts[1], chosen.Texts[2], chosen.Texts[3],
                             chosen.Texts[4])) {
    // An unreadable MAC or address: nothing was sent and the camera stays as it was.
    PostCameraNotify(CAMERA_STATUS_FAIL, id);
    return;
  }

  // Applied: the camera's record is replaced by one with the new settings, so
  // that its row, the panel and a new information worker follow it.
  SetFieldText(camera.IpAddress, chosen.Texts[0]);
  camera.DhcpEnable = new_dhcp;
  SetFieldText(camera.NetIp, chosen.Texts[0]);
  SetFieldText(camera.NetMask, chosen.Texts[1]);
  SetFieldText(camera.Gateway, chosen.Texts[2]);
  SetFieldText(camera.DnsIp1, chosen.Texts[3]);
  SetFieldText(camera.DnsIp2, chosen.Texts[4]);
  std::int32_t new_id = 0;
  {
    CameraTableLock lock(*m_searcher);
    RemoveCamera(lock, id, true);
    new_id = AddCamera(lock, &camera, true);
  }
  PostCameraNotify(CAMERA_STATUS_DONE, new_id);

  if (new_dhcp == 1) {
    // The camera takes a new address from the DHCP server: probe for it anew.
    m_reprobe_timer.Stop();
    m_reprobe_end_timer.Stop();
    m_reprobe_timer.StartOnce(kReprobeStartMs);
    m_reprobe_end_timer.StartOnce(kReprobeLengthMs);
  }
}
