// Firmware Upgrade: one firmware file to the checked cameras, or to the
// selected ones when none is checked, one camera after another.
#include <wx/filedlg.h>
#include <wx/listctrl.h>
#include <wx/msgdlg.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "app/velarion_dlg.h"
#include "camera_web/firmware_upload_body.h"
#include "dialogs/firmware_progress_texts.h"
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
  std::vector<std::int32_t> chosen = CheckedOrSelectedIds();
  // Any of the devices at a shared address may take an upload sent to it: such
  // cameras are left out and keep their "IP conflict".
  const std::vector<std::int32_t> shared = CamerasSharingAnAddress(chosen);
  if (!shared.empty() && !AgreeToLeaveOutSharedAddresses(shared.size(), chosen.size())) {
    return;
  }
  std::erase_if(chosen, [&](std::int32_t id) {
    return std::find(shared.begin(), shared.end(), id) != shared.end();
  });
  // The file and the models it goes to, so that a file for another model is
  // seen before anything is sent.
  std::vector<std::string> models;
  for (std::int32_t id : chosen) {
    CameraInfo info;
    if (CopyCamera(id, info)) {
      models.emplace_back(FieldText(info.Model));
    }
  }
  if (ShowMessageBox("IP Camera will upgrade firmware, are you sure?\n\n" +
                         wxString::FromUTF8(FirmwareTargetsText(FirmwareFileName(*path), models)),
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
  for (std::int32_t id : chosen) {
    CameraInfo info;
    if (!CopyCamera(id, info)) {
      continue;  // left the table since its row was read: nothing to upgrade
    }
    std::string_view name = FieldText(info.Name);
    job.CameraIds.push_back(id);
    job.Addresses.emplace_back(FieldText(info.IpAddress));
    job.WebPorts.push_back(info.WebPort);
    job.Names.emplace_back(name.empty() ? FieldText(info.IpAddress) : name);
    PostCameraNotify(CAMERA_STATUS_WAITING, id);
  }

  CFirmwareUpgradeDlg progress;
  CurrentFirmwareDialog = &progress;
  StartFirmwareUpgrade(job);
  progress.ShowModal();
  StopFirmwareUpgrade(job);
  CurrentFirmwareDialog = nullptr;
  // Cancelled: the cameras after the one being uploaded were sent nothing.
  const std::size_t not_sent = job.CameraIds.size() - job.FirstNotSent;
  ShowNotSent(
      {job.CameraIds.begin() + static_cast<std::ptrdiff_t>(job.FirstNotSent), job.CameraIds.end()});
  const bool all_done = job.DoneCount == job.CameraIds.size() && shared.empty();
  ShowMessageBox(wxString::FromUTF8(
                     FirmwareSummaryText(job.DoneCount, job.FailedCount, not_sent, shared.size())),
                 wxOK | (all_done ? wxICON_INFORMATION : wxICON_WARNING));
}

std::vector<std::int32_t> CVelarionDlg::CheckedOrSelectedIds() const {
  std::vector<std::int32_t> ids;
  for (long row = 0; row < m_camera_list->GetItemCount(); ++row) {
    if (m_camera_list->IsItemChecked(row)) {
      ids.push_back(static_cast<std::int32_t>(m_camera_list->GetItemData(row)));
    }
  }
  if (ids.empty()) {
    for (long row : SelectedRows()) {
      ids.push_back(static_cast<std::int32_t>(m_camera_list->GetItemData(row)));
    }
  }
  // A click on empty space leaves no row selected; the panel still shows the camera.
  if (ids.empty() && m_selected_id != 0) {
    ids.push_back(m_selected_id);
  }
  return ids;
}

std::vector<std::int32_t> CVelarionDlg::CamerasSharingAnAddress(
    const std::vector<std::int32_t>& ids) {
  std::vector<std::int32_t> shared;
  CameraTableLock lock(*m_searcher);
  for (std::int32_t id : ids) {
    if (const MySearchResult* record = FindCamera(lock, id);
        record != nullptr && IsAddressShared(lock, *record)) {
      shared.push_back(id);
    }
  }
  return shared;
}

bool CVelarionDlg::AgreeToLeaveOutSharedAddresses(std::size_t shared, std::size_t chosen) {
  const wxString why = wxString::Format(
      "%zu of the %zu chosen cameras share their IP address with other cameras, so an upload "
      "to that address could reach another camera. They are left out: give each its own "
      "address first (Assign IP reaches it by broadcast).",
      shared, chosen);
  if (shared == chosen) {
    ShowMessageBox(why, wxOK | wxICON_WARNING);
    return false;
  }
  return ShowMessageBox(why + wxString::Format("\n\nUpgrade the other %zu?", chosen - shared),
                        wxOK | wxCANCEL | wxICON_WARNING) == wxOK;
}
