// Export list: every camera of the list, in the order shown, to a CSV file.
#include <wx/filedlg.h>
#include <wx/listctrl.h>
#include <wx/msgdlg.h>

#include "app/camera_list_columns.h"
#include "app/device_text.h"
#include "app/velarion_dlg.h"
#include "camera_export/camera_list_csv.h"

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
  // The rows as they are now: a camera that left meanwhile is not written.
  std::vector<ExportedCamera> cameras;
  for (long row = 0; row < m_camera_list->GetItemCount(); ++row) {
    ExportedCamera camera;
    if (CopyCamera(static_cast<std::int32_t>(m_camera_list->GetItemData(row)), camera.Info)) {
      camera.Status = m_camera_list->GetItemText(row, kStatusColumn).utf8_string();
      cameras.push_back(std::move(camera));
    }
  }
  if (std::optional<std::string> problem = SaveCameraListCsv(*path, cameras)) {
    ShowMessageBox(DeviceText(*problem), wxOK | wxICON_ERROR);
  }
}
