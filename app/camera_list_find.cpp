// The find field above the camera list: the list shows only the cameras that
// match what it holds, and every command acts on the rows shown. A camera the
// find hides has no row; its check mark and Status cell wait for it in
// m_hidden_rows, so that it shows again as it was left.
#include <wx/listctrl.h>
#include <wx/srchctrl.h>
#include <wx/wupdlock.h>

#include <algorithm>
#include <functional>

#include "app/camera_list_columns.h"
#include "app/velarion_dlg.h"
#include "discovery/camera_searcher.h"

void CVelarionDlg::OnFindText(wxCommandEvent&) {
  m_find = CameraFind(m_find_field->GetValue());
  ApplyFind();
}

bool CVelarionDlg::FindFieldHasFocus() const {
  // The field may take the keys itself or through a text control of its own.
  for (const wxWindow* focus = FindFocus(); focus != nullptr; focus = focus->GetParent()) {
    if (focus == m_find_field) {
      return true;
    }
  }
  return false;
}

void CVelarionDlg::ApplyFind() {
  std::vector<CameraCopy> cameras;
  {
    CameraTableLock lock(*m_searcher);
    cameras = CopyCameras(lock);
  }
  std::vector<long> rows_to_hide;
  std::vector<const CameraCopy*> to_show;
  for (const CameraCopy& camera : cameras) {
    const bool matches = m_find.Matches(camera.Info);
    const long row = FindRowById(camera.Id);
    if (row != -1 && !matches) {
      rows_to_hide.push_back(row);
    } else if (row == -1 && matches && m_hidden_rows.contains(camera.Id)) {
      to_show.push_back(&camera);
    }
  }
  if (rows_to_hide.empty() && to_show.empty()) {
    ShowCameraCount();  // "of" comes and goes with the text
    return;
  }
  {
    wxWindowUpdateLocker frozen(m_camera_list);
    // From the last row up, so that the rows still to go keep their places.
    std::sort(rows_to_hide.begin(), rows_to_hide.end(), std::greater<>());
    for (long row : rows_to_hide) {
      HideRow(row);
    }
    for (const CameraCopy* camera : to_show) {
      ShowHiddenCamera(*camera);
    }
  }
  AfterRowsHiddenOrShown();
}

void CVelarionDlg::FollowFind(std::int32_t id, const CameraInfo& info) {
  if (const long row = FindRowById(id); row != -1) {
    if (!m_find.Matches(info)) {
      HideRow(row);
      AfterRowsHiddenOrShown();
    }
    return;
  }
  CameraCopy camera{id, info, 0};
  if (m_hidden_rows.contains(id) && m_find.Matches(info) &&
      CopyCamera(id, camera.Info, &camera.Online)) {
    ShowHiddenCamera(camera);
    AfterRowsHiddenOrShown();
  }
}

void CVelarionDlg::HideRow(long row) {
  const auto id = static_cast<std::int32_t>(m_camera_list->GetItemData(row));
  m_hidden_rows[id] = {m_camera_list->IsItemChecked(row),
                       m_camera_list->GetItemText(row, kStatusColumn)};
  m_camera_list->DeleteItem(row);
  m_row_index.Moved();
}

void CVelarionDlg::ShowHiddenCamera(const CameraCopy& camera) {
  auto hidden = m_hidden_rows.find(camera.Id);
  const HiddenRow kept = hidden->second;
  m_hidden_rows.erase(hidden);
  const long row = InsertRow(camera.Id, camera.Info, camera.Online, kept.Status);
  if (kept.Checked) {
    m_camera_list->CheckItem(row, true);
  }
}

void CVelarionDlg::AfterRowsHiddenOrShown() {
  // The panel and the preview never show a camera the list does not: the user
  // would take it for one of the rows, and Assign IP would act on it.
  if (m_selected_id != 0 && FindRowById(m_selected_id) == -1) {
    ClearCameraPanel();
  }
  UpdateButtonStates();
  QueueCameraCount();
  QueueRowStatuses();
}

void CVelarionDlg::SetCameraStatus(std::int32_t id, const char* status) {
  if (const long row = FindRowById(id); row != -1) {
    SetRowStatus(row, status);
  } else if (auto hidden = m_hidden_rows.find(id); hidden != m_hidden_rows.end()) {
    hidden->second.Status = status;
  }
}
