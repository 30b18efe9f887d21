// Export list: every camera of the list, in the order shown, to a CSV file with
// its state and the last command's result.
#include <wx/filedlg.h>
#include <wx/listctrl.h>
#include <wx/msgdlg.h>

#include <utility>

#include "app/camera_list_columns.h"
#include "app/device_text.h"
#include "app/status_texts.h"
#include "app/velarion_dlg.h"
#include "camera_export/camera_list_document.h"
#include "discovery/camera_searcher.h"
#include "discovery/camera_status_word.h"

std::optional<std::string> CVelarionDlg::ChooseExportFile() {
  wxFileDialog dialog(this, "Export list", wxEmptyString, "cameras.csv",
                      "CSV files (*.csv)|*.csv|All files (*)|*", wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
  if (dialog.ShowModal() != wxID_OK) {
    return std::nullopt;
  }
  return dialog.GetPath().utf8_string();
}

void CVelarionDlg::ExportList() {
  if (m_camera_list->GetItemCount() == 0) {
    return;
  }
  std::optional<std::string> path = ChooseExportFile();
  if (!path) {
    return;
  }
  // The rows as they are now: a camera that left meanwhile is not written. The
  // state comes from the table, since a command's result may hide the row's word.
  std::vector<std::pair<std::int32_t, std::string>> rows;  // Id, command result
  for (long row = 0; row < m_camera_list->GetItemCount(); ++row) {
    wxString status = m_camera_list->GetItemText(row, kStatusColumn);
    rows.emplace_back(static_cast<std::int32_t>(m_camera_list->GetItemData(row)),
                      IsCommandStatus(status) ? status.utf8_string() : "");
  }
  std::vector<ExportedCamera> cameras;
  {
    CameraTableLock lock(*m_searcher);
    for (auto& [id, result] : rows) {
      if (const MySearchResult* record = FindCamera(lock, id)) {
        cameras.push_back({record->Info, CameraStateWord(lock, *record), std::move(result)});
      }
    }
  }
  if (std::optional<std::string> problem = SaveCameraListCsv(*path, cameras)) {
    ShowMessageBox(DeviceText(*problem), wxOK | wxICON_ERROR);
  }
}
