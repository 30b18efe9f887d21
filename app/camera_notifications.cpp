// How the main window follows the camera table: notifications, selection and
// the information panel.
#include <wx/listctrl.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "app/camera_list_columns.h"
#include "app/device_text.h"
#include "app/home_page.h"
#include "app/status_texts.h"
#include "app/velarion_dlg.h"
#include "controls/picture_ctrl.h"
#include "discovery/camera_searcher.h"
#include "discovery/camera_status_word.h"
#include "resources/resource_ids.h"

namespace {

// The statuses of Assign IP and Firmware Upgrade, by code from CAMERA_STATUS_WAITING.
constexpr const char* kCommandStatusTexts[] = {"Waiting", "Processing", "Done", "Fail"};
// A camera that a stopped command never tried: nothing was sent, nothing failed.
constexpr const char* kNotSentText = "Not sent";
// Shown while a row's camera shares its address with other cameras and no
// command status is shown; short enough for the Status column. Otherwise the
// column says what keeps the camera's web interface from being used, if anything.
constexpr const char* kAddressConflictText = kAddressConflictWord;

// Each word's next step, short enough for one line under it in the preview.
constexpr std::pair<const char*, const char*> kNoticeHints[] = {
    {"Offline", "Check its power and cable"},
    {"Login failed", "Right-click, Camera login\u2026"},
    {"Other subnet", "Assign IP gives it an address here"},
    {kAddressConflictWord, "Assign IP gives each camera its own address"},
    {"Invalid address", "Assign IP gives it a valid address"},
};

}  // namespace

bool IsCommandStatus(const wxString& text) {
  return text == kNotSentText ||
         std::any_of(std::begin(kCommandStatusTexts), std::end(kCommandStatusTexts),
                     [&](const char* status) { return text == status; });
}

wxString NoticeHint(const wxString& word) {
  for (const auto& [shown, hint] : kNoticeHints) {
    if (word == shown) {
      return wxString::FromUTF8(hint);
    }
  }
  return "";
}

bool CVelarionDlg::CopyCamera(std::int32_t id, CameraInfo& info, std::int32_t* online) {
  CameraTableLock lock(*m_searcher);
  const MySearchResult* record = FindCamera(lock, id);
  if (record == nullptr) {
    return false;
  }
  info = record->Info;
  if (online != nullptr) {
    *online = record->Online;
  }
  return true;
}

void CVelarionDlg::SelectRow(long row) {
  // The window moves the selection to one row; the others the user selected go.
  for (long selected : SelectedRows()) {
    if (selected != row) {
      m_camera_list->SetItemState(selected, 0, wxLIST_STATE_SELECTED);
    }
  }
  const long state = wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED;
  m_camera_list->SetItemState(row, state, state);
  // After a sort, or when its camera moved to a new row, it stays in sight.
  m_camera_list->EnsureVisible(row);
}

void CVelarionDlg::SetPanelText(int control_id, std::string_view text) {
  static_cast<wxTextCtrl*>(FindWindow(control_id))->ChangeValue(DeviceText(text));
}

void CVelarionDlg::SetRowStatus(long row, const char* status) {
  SetCell(row, kStatusColumn, status);
}

void CVelarionDlg::ShowNotSent(std::vector<std::int32_t> ids) {
  if (ids.empty()) {
    return;
  }
  CallAfter([this, ids = std::move(ids)] {
    for (std::int32_t id : ids) {
      SetCameraStatus(id, kNotSentText);
    }
  });
}

void CVelarionDlg::OnCameraNotify(wxThreadEvent& event) {
  auto code = static_cast<CameraNotifyCode>(event.GetInt());
  auto id = static_cast<std::int32_t>(event.GetExtraLong());
  long row = code == CAMERA_STATUS_CLEAR ? -1 : FindRowById(id);
  CameraInfo info;
  std::int32_t online = 0;

  switch (code) {
    case CAMERA_ADDED:
    case CAMERA_SELECTED_ADDED: {
      const bool first = m_camera_list->GetItemCount() == 0;
      if (row != -1 || m_hidden_rows.contains(id) || !CopyCamera(id, info, &online)) {
        return;
      }
      if (!m_find.Matches(info)) {
        m_hidden_rows[id] = {};
        QueueCameraCount();
        return;
      }
      row = InsertRow(id, info, online);
      QueueRowStatuses();
      if (code == CAMERA_SELECTED_ADDED || first) {
        SelectRow(row);
      }
      return;
    }
    case CAMERA_REMOVED:
    case CAMERA_SELECTED_REMOVED: {
      if (row == -1) {
        if (m_hidden_rows.erase(id) != 0) {
          QueueCameraCount();
        }
        return;
      }
      m_camera_list->DeleteItem(row);
      m_row_index.Moved();
      QueueCameraCount();
      QueueRowStatuses();
      if (id != m_selected_id) {
        return;
      }
      long remaining = m_camera_list->GetItemCount();
      if (code == CAMERA_REMOVED && remaining > 0) {
        SelectRow(std::min(row, remaining - 1));
      } else {
        ClearCameraPanel();
      }
      return;
    }
    case CAMERA_NAME_CHANGED:
    case CAMERA_MODEL_CHANGED:
    case CAMERA_SERIAL_CHANGED:
    case CAMERA_VERSION_CHANGED:
      if ((row == -1 && !m_hidden_rows.contains(id)) || !CopyCamera(id, info)) {
        return;
      }
      if (row != -1 && code == CAMERA_NAME_CHANGED) {
        SetCell(row, kCameraColumn, CameraCellText(kCameraColumn, info));
      } else if (row != -1 && code == CAMERA_MODEL_CHANGED) {
        SetCell(row, kModelColumn, CameraCellText(kModelColumn, info));
      } else if (row != -1 && code == CAMERA_VERSION_CHANGED) {
        SetCell(row, kFirmwareColumn, CameraCellText(kFirmwareColumn, info));
      }
      // A name or model read later may make the camera match the find, or not.
      FollowFind(id, info);
      if (code != CAMERA_NAME_CHANGED && id == m_selected_id) {
        if (code == CAMERA_MODEL_CHANGED) {
          SetPanelText(IDC_MODEL_NAME, FieldText(info.Model));
        } else if (code == CAMERA_SERIAL_CHANGED) {
          SetPanelText(IDC_SN, FieldText(info.SerialNumber));
        } else {
          SetPanelText(IDC_VERSION, FieldText(info.FirmwareVersion));
        }
      }
      return;
    case CAMERA_ONLINE_CHANGED:
      if (row != -1 && CopyCamera(id, info, &online)) {
        m_camera_list->SetItemImage(row, online ? 1 : 0);
        QueueRowStatuses();
      }
      return;
    case CAMERA_STATUS_CLEAR:
      for (long each = 0; each < m_camera_list->GetItemCount(); ++each) {
        SetRowStatus(each, "");
      }
      for (auto& hidden : m_hidden_rows) {
        hidden.second.Status.clear();
      }
      QueueRowStatuses();
      return;
    case CAMERA_STATUS_WAITING:
    case CAMERA_STATUS_PROCESSING:
    case CAMERA_STATUS_DONE:
    case CAMERA_STATUS_FAIL:
      SetCameraStatus(id, kCommandStatusTexts[code - CAMERA_STATUS_WAITING]);
      return;
  }
  // Codes outside the table are ignored.
}

void CVelarionDlg::QueueRowStatuses() {
  // A search adds many cameras at once: one pass over the rows after them.
  CallOnceAfter(m_row_statuses_queued, [this] { ShowRowStatuses(); });
}

void CVelarionDlg::ShowRowStatuses() {
  if (m_searcher == nullptr) {  // closing
    return;
  }
  std::vector<std::int32_t> shared;
  std::unordered_map<std::int32_t, const char*> words;
  {
    CameraTableLock lock(*m_searcher);
    shared = CamerasAtSharedAddresses(lock);
    words = CameraStatusWords(lock);
  }
  const std::unordered_set<std::int32_t> conflicting(shared.begin(), shared.end());
  for (long row = 0; row < m_camera_list->GetItemCount(); ++row) {
    // A command's status wins while it is shown.
    if (IsCommandStatus(m_camera_list->GetItemText(row, kStatusColumn))) {
      continue;
    }
    auto id = static_cast<std::int32_t>(m_camera_list->GetItemData(row));
    auto word = words.find(id);
    SetRowStatus(row, conflicting.contains(id) ? kAddressConflictText
                      : word != words.end()    ? word->second
                                               : "");
  }
  auto word = words.find(m_selected_id);
  ShowPreviewOf(m_selected_id, conflicting.contains(m_selected_id),
                word != words.end() ? word->second : "");
}

void CVelarionDlg::ShowPreviewOf(std::int32_t id, bool shared_address, const char* word) {
  // Any of the devices at a shared address may answer the snapshot request:
  // the preview shows no picture rather than perhaps another camera's.
  if (shared_address && m_snapshot.Started.IsSet()) {
    StopSnapshot(m_snapshot);
    m_preview->ClearPicture();
    Refresh();
  } else if (!shared_address && id != 0 && !m_snapshot.Started.IsSet()) {
    CameraInfo info;
    if (CopyCamera(id, info)) {
      m_snapshot.CameraId = id;
      std::memcpy(m_snapshot.Address, info.IpAddress, sizeof m_snapshot.Address);
      m_snapshot.WebPort = info.WebPort;
      std::memcpy(m_snapshot.MacAddress, info.MacAddress, sizeof m_snapshot.MacAddress);
      StartSnapshot(m_snapshot);
    }
  }
  const char* notice = shared_address ? kAddressConflictText : word;
  // A camera whose web interface is out of reach sends no more pictures: the
  // last one would hide the words.
  if (*notice != '\0' && m_preview->HasPicture()) {
    m_preview->ClearPicture();
    Refresh();
  }
  m_preview->SetNotice(notice, NoticeHint(notice));
}

void CVelarionDlg::ShowSelectedCamera(std::int32_t id) {
  CameraInfo info;
  if (!CopyCamera(id, info)) {
    return;
  }
  m_selected_id = id;
  SetPanelText(IDC_MODEL_NAME, FieldText(info.Model));
  SetPanelText(IDC_IP, FieldText(info.IpAddress));
  SetPanelText(IDC_MAC, FieldText(info.MacAddress));
  SetPanelText(IDC_UUID, FieldText(info.Uuid));
  SetPanelText(IDC_SN, FieldText(info.SerialNumber));
  SetPanelText(IDC_VERSION, FieldText(info.FirmwareVersion));
  StopSnapshot(m_snapshot);
  m_preview->ClearPicture();
  Refresh();
  const char* word = "";
  bool shared_address = false;
  {
    CameraTableLock lock(*m_searcher);
    if (const MySearchResult* record = FindCamera(lock, id)) {
      word = CameraStatusWord(ReadCameraStatusFacts(lock, *record));
      shared_address = IsAddressShared(lock, *record);
    }
  }
  ShowPreviewOf(id, shared_address, word);
}

void CVelarionDlg::ClearCameraPanel() {
  UpdateButtonStates();
  m_selected_id = 0;
  for (int control : {IDC_MODEL_NAME, IDC_IP, IDC_MAC, IDC_UUID, IDC_SN, IDC_VERSION}) {
    SetPanelText(control, "");
  }
  StopSnapshot(m_snapshot);
  m_preview->ClearPicture();
  m_preview->SetNotice("");
  Refresh();
}

void CVelarionDlg::OpenSelectedCameraHomePage() {
  if (m_selected_id != 0) {
    OpenHomePages({m_selected_id});
  }
}

void CVelarionDlg::OnListActivated(wxListEvent&) {
  OpenSelectedCameraHomePage();
}

void CVelarionDlg::OnListDoubleClick(wxMouseEvent& event) {
  // A double click on a row selects it first and is reported as its activation.
  int flags = 0;
  if (m_camera_list->HitTest(event.GetPosition(), flags) == wxNOT_FOUND) {
    OpenSelectedCameraHomePage();
  }
  event.Skip();
}
