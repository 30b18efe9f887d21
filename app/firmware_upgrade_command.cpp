// Firmware Upgrade: one firmware file to the checked cameras, or to the
// selected one when none is checked, one camera after another.
#include <wx/filedlg.h>
#include <wx/listctrl.h>
#include <wx/msgdlg.h>

#include <cstring>

#include "app/velarion_dlg.h"
#include "dialogs/firmware_upgrade_dlg.h"

std::optional<std::string> CVelarionDlg::ChooseFirmwareFile() {
  wxFileDialog chooser(this, "Open", wxEmptyString, wxEmptyString, "Solmira Files (*.bin)|*.bin",
                       wxFD_OPEN | wxFD_FILE_MUST_EXIST);
  if (chooser.ShowModal() != wxID_OK) {
    return std::nullopt;
  }
  return chooser.GetPath().utf8_string();
}

void CVelarionDlg::OnFirmwareUpgrade(wxCommandEvent&) {
  FirmwareUpgrade();
}

void CVelarionDlg::FirmwareUpgrade() {
  std::optional<std::string> path = ChooseFirmwareFile();
  if (!path) {
    return;
  }
  // A path, size or name that the request cannot carry is refused before anything is sent.
  if (std::optional<std::string> problem = FirmwareFileProblem(*path)) {
    ShowMessageBox(wxString::FromUTF8(*problem), wxOK | wxICON_ERROR);
    return;
  }
  if (ShowMessageBox("IP Camera will upgrade firmware, are you sure?",
                     wxOK | wxCANCEL | wxICON_QUESTION) != wxOK) {
    return;
  }

  StopFirmwareUpgrade(m_firmware);
  PostCameraNotify(CAMERA_STATUS_CLEAR, 0);
  FirmwareUpgradeThreadData& job = m_firmware;
  job.Searcher = m_searcher;
  job.CameraIds.clear();
  job.Addresses.clear();
  job.WebPorts.clear();
  job.Names.clear();
  std::memset(job.FilePath, 0, sizeof job.FilePath);
  path->copy(job.FilePath, sizeof job.FilePath - 1);

  auto add_camera = [&](std::int32_t id) {
    CameraInfo info;
    if (!CopyCamera(id, info)) {
      return;  // left the table since its row was read: nothing to upgrade
    }
    std::string_view name = FieldText(info.Name);
    job.CameraIds.push_back(id);
    job.Addresses.emplace_back(FieldText(info.IpAddress));
    job.WebPorts.push_back(info.WebPort);
    job.Names.emplace_back(name.empty() ? FieldText(info.IpAddress) : name);
    PostCameraNotify(CAMERA_STATUS_WAITING, id);
  };
  bool any_checked = false;
  for (long row = 0; row < m_camera_list->GetItemCount(); ++row) {
    if (m_camera_list->IsItemChecked(row)) {
      any_checked = true;
      add_camera(static_cast<std::int32_t>(m_camera_list->GetItemData(row)));
    }
  }
  if (!any_checked && m_selected_id != 0) {
    add_camera(m_selected_id);
  }

  CFirmwareUpgradeDlg progress;
  CurrentFirmwareDialog = &progress;
  StartFirmwareUpgrade(job);
  progress.ShowModal();
  StopFirmwareUpgrade(job);
  CurrentFirmwareDialog = nullptr;
}
