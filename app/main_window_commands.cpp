// The commands of the main window's control bar.
#include <wx/app.h>
#include <wx/listctrl.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>

#include "app/device_text.h"
#include "app/home_page.h"
#include "app/velarion_dlg.h"
#include "dialogs/search_dlg.h"
#include "dialogs/unopened_pages_dlg.h"
#include "discovery/camera_cache.h"
#include "discovery/camera_searcher.h"
#include "discovery/vendor_broadcast.h"
#include "resources/resource_ids.h"

namespace {

constexpr std::uint32_t kAutomaticSearchMs = 15000;
constexpr std::uint32_t kSearchMs = 90000;
constexpr std::size_t kPagesOpenedWithoutAsking = 10;

}  // namespace

void CVelarionDlg::SetSearchRunning(bool running) {
  m_search_running = running;
  FindWindow(IDC_SEARCH)->Enable(!running);
}

void CVelarionDlg::OnSelectAll(wxCommandEvent&) {
  for (long row = 0; row < m_camera_list->GetItemCount(); ++row) {
    m_camera_list->CheckItem(row, true);
  }
}

void CVelarionDlg::OnClearAll(wxCommandEvent&) {
  for (long row = 0; row < m_camera_list->GetItemCount(); ++row) {
    m_camera_list->CheckItem(row, false);
  }
}

void CVelarionDlg::OnSearch(wxCommandEvent&) {
  SetSearchRunning(true);
  {
    wxBusyCursor waiting;
    // A cable plugged in or a network left since the last search: its sockets follow.
    RefreshInterfaces(m_searcher);
    {
      CameraTableLock lock(*m_searcher);
      ClearCameras(lock);
    }  // the removed cameras' workers are told to stop here, and end on their own
    m_camera_list->DeleteAllItems();
    m_hidden_rows.clear();
    m_row_index.Moved();
    ShowCameraCount();
  }
  m_probe_timer.StartOnce(0);

  CSearchDlg progress;
  progress.DurationMs = m_auto_search == 1 ? kAutomaticSearchMs : kSearchMs;
  m_auto_search = 0;
  progress.ShowModal();
  m_camera_list->SetFocus();  // keys reach the window again, also without a window manager

  m_probe_timer.Stop();
  SaveCameraCache(m_searcher, m_cache_path);
  SetSearchRunning(false);
}

void CVelarionDlg::OnHomePage(wxCommandEvent&) {
  OpenHomePages(CheckedOrSelectedIds());
}

void CVelarionDlg::OpenHomePages(const std::vector<std::int32_t>& ids) {
  // A page at an address that other cameras share may be another camera's; one
  // at an address no camera can have would be this PC's or nobody's.
  std::vector<std::string> urls;
  wxString not_opened;
  {
    CameraTableLock lock(*m_searcher);
    for (std::int32_t id : ids) {
      const MySearchResult* record = FindCamera(lock, id);
      if (record == nullptr) {
        continue;
      }
      const std::string_view address = FieldText(record->Info.IpAddress);
      const std::string_view name = FieldText(record->Info.Name);
      const wxString camera =
          DeviceText(name.empty() ? address : name) + " (" + DeviceText(address) + ")";
      if (IsAddressShared(lock, *record)) {
        not_opened += "\n" + camera + ": other cameras answer at the same address";
      } else if (std::optional<std::string> url = CameraHomePageUrl(record->Info)) {
        urls.push_back(*url);
      } else {
        not_opened += "\n" + camera + ": no camera can be reached at this address";
      }
    }
  }
  if (!not_opened.empty()) {
    ShowMessageBox("These camera pages were not opened:\n" + not_opened +
                       "\n\nGive each camera an address of its own with Assign IP first.",
                   wxOK | wxICON_WARNING);
  }
  // A whole site checked would open a browser tab per camera.
  if (urls.size() > kPagesOpenedWithoutAsking &&
      ShowMessageBox(wxString::Format("Open %zu camera pages at once?", urls.size()),
                     wxOK | wxCANCEL | wxICON_QUESTION) != wxOK) {
    return;
  }
  std::vector<std::string> unopened;
  for (const std::string& url : urls) {
    if (!OpenHomePageUrl(url)) {
      unopened.push_back(url);
    }
  }
  if (!unopened.empty()) {
    ShowUnopenedPages(unopened);
  }
}

void CVelarionDlg::ShowUnopenedPages(const std::vector<std::string>& urls) {
  CUnopenedPagesDlg dialog(this, urls);
  dialog.ShowModal();
}

int CVelarionDlg::ShowMessageBox(const wxString& message, long style) {
  return wxMessageBox(message, wxTheApp->GetAppDisplayName(), style, this);
}

void CVelarionDlg::OnProfileUpload(wxCommandEvent&) {
  ShowMessageBox("Not Implemented!", wxOK);
}

void CVelarionDlg::OnTest(wxCommandEvent&) {
  SendBroadcast(m_searcher, kBroadcastTarget, kSearchRequestPayload);
}
