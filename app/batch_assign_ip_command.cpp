// Assign IP to the checked cameras: one set of static settings, with
// consecutive free addresses from a first one on, given to the checked cameras
// in row order, each camera as Assign IP gives one its settings.
#include <wx/app.h>
#include <wx/listctrl.h>

#include <optional>
#include <string>
#include <vector>

#include "app/velarion_dlg.h"
#include "dialogs/batch_ip_address_dlg.h"
#include "platform/ipv4.h"

namespace {

// A text that is not dotted IPv4 (before the camera's settings were read)
// shows as an empty field.
std::uint32_t DialogAddress(std::string_view text) {
  return platform::ParseIpv4(text).value_or(0);
}

}  // namespace

void CVelarionDlg::AssignIpToCheckedCameras() {
  std::vector<std::int32_t> ids;
  CameraInfo first;
  for (long row = 0; row < m_camera_list->GetItemCount(); ++row) {
    auto id = static_cast<std::int32_t>(m_camera_list->GetItemData(row));
    CameraInfo info;
    if (m_camera_list->IsItemChecked(row) && CopyCamera(id, info)) {
      if (ids.empty()) {
        first = info;
      }
      ids.push_back(id);
    }
  }
  if (ids.empty()) {
    return;
  }
  std::vector<std::string> used;
  {
    CameraTableLock lock(*m_searcher);
    used = CameraAddressTexts(lock);
  }

  CBatchIPAddressDlg dialog;
  dialog.CameraCount = ids.size();
  for (const std::string& text : used) {
    if (std::optional<platform::Ipv4Address> address = platform::ParseIpv4(text)) {
      dialog.UsedAddresses.insert(*address);
    }
  }
  dialog.IpValue = DialogAddress(FieldText(first.IpAddress));
  dialog.NetmaskValue = DialogAddress(FieldText(first.NetMask));
  dialog.GatewayValue = DialogAddress(FieldText(first.Gateway));
  dialog.Dns1Value = DialogAddress(FieldText(first.DnsIp1));
  dialog.Dns2Value = DialogAddress(FieldText(first.DnsIp2));
  if (dialog.ShowModal() != wxID_OK) {
    return;
  }

  StopSetNetwork(m_set_network);
  PostCameraNotify(CAMERA_STATUS_CLEAR, 0);
  for (std::int32_t id : ids) {
    PostCameraNotify(CAMERA_STATUS_WAITING, id);
  }
  NewNetworkSettings settings;
  settings.NetMask = platform::FormatIpv4(dialog.NetmaskValue);
  settings.Gateway = platform::FormatIpv4(dialog.GatewayValue);
  settings.Dns1 = platform::FormatIpv4(dialog.Dns1Value);
  settings.Dns2 = platform::FormatIpv4(dialog.Dns2Value);
  std::size_t login_refused = 0;
  std::size_t next = 0;
  for (; next < ids.size(); ++next) {
    // The wait for a camera keeps notifications queued: the ones so far are
    // handled first, so that the rows show how far the batch has come.
    wxTheApp->ProcessPendingEvents();
    if (m_close_requested) {
      break;
    }
    // A camera that fails keeps its planned address unused: the others get
    // the addresses the dialog showed them.
    settings.Ip = platform::FormatIpv4(dialog.Addresses[next]);
    if (AssignIpToCamera(ids[next], settings) == AssignIpOutcome::LoginRefused) {
      ++login_refused;
    }
  }
  // Closing the window stopped the batch: the cameras not tried say so.
  ShowNotSent({ids.begin() + static_cast<std::ptrdiff_t>(next), ids.end()});
  // The readdressed cameras' new rows come unchecked, while the rows of those
  // that failed stay checked: the buttons follow.
  wxTheApp->ProcessPendingEvents();
  UpdateButtonStates();
  if (login_refused > 0 && !m_close_requested) {
    OfferCameraLogin(login_refused);
  }
}
