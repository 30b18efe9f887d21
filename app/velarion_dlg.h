#pragma once

#include <wx/dialog.h>
#include <wx/imaglist.h>
#include <wx/timer.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/camera_find.h"
#include "app/camera_notify_event.h"
#include "app/camera_row_index.h"
#include "app/main_window_preview.h"
#include "app/new_network_settings.h"
#include "camera_web/firmware_upgrade_worker.h"
#include "camera_web/network_settings_worker.h"
#include "camera_web/snapshot_worker.h"
#include "discovery/camera_events.h"
#include "discovery/camera_info.h"
#include "discovery/camera_table.h"

class CCameraSearcher;
class CMyShadeButtonST;
class CPictureCtrl;
class MainWindowLayout;
class wxListCtrl;
class wxListEvent;
class wxMenu;
class wxSearchCtrl;
class wxStaticBox;
class wxTextCtrl;

inline constexpr int TIMER_PROBE = 1;
inline constexpr int TIMER_REPROBE = 2;
inline constexpr int TIMER_REPROBE_END = 3;
inline constexpr int PROBE_INTERVAL_MS = 2750;

// The main window: control bar, camera list, information panel and preview. It
// owns the discovery engine and every timer, and is the camera table's host: the
// table's threads reach it only through the CameraTableHost members.
class CVelarionDlg : public wxDialog, public CameraTableHost {
 public:
  // program_path: the program file, which decides where the camera cache is
  // kept (ProgramCameraCachePath);
  // camera_worker: the body of every camera's worker thread.
  CVelarionDlg(const std::string& program_path, CameraWorkerProc camera_worker);
  ~CVelarionDlg() override;

  // CameraTableHost; any thread.
  void PostCameraNotify(CameraNotifyCode code, std::int32_t id) override;
  std::int32_t SelectedCameraId() override { return m_selected_id; }
  bool IsSearchRunning() override { return m_search_running; }

  // Applies the button-state rule to the rows and their check boxes.
  void UpdateButtonStates();
  // The row whose camera is id, or -1.
  long FindRowById(std::int32_t id) const { return m_row_index.Find(id); }
  // Makes id the selected camera: panel, preview.
  void ShowSelectedCamera(std::int32_t id);
  // Forgets the selected camera: buttons, panel, preview.
  void ClearCameraPanel();

  CCameraSearcher* Searcher() const { return m_searcher; }

  // The camera list's context menu, its entries enabled as their buttons are.
  std::unique_ptr<wxMenu> CreateCameraListMenu();

  // Gives the checked cameras consecutive addresses, in row order, with the
  // settings chosen in the batch dialog; each camera as AssignIp gives one
  // (batch_assign_ip_command.cpp).
  void AssignIpToCheckedCameras();

 protected:
  // The commands' message boxes, owned by this window: wxOK, wxCANCEL and the
  // rest as wxMessageBox answers.
  virtual int ShowMessageBox(const wxString& message, long style);
  // The firmware file the user picks in the open-file dialog; nothing on cancel.
  virtual std::optional<std::string> ChooseFirmwareFile();
  // The file the list is exported to, from the save-file dialog; nothing on cancel.
  virtual std::optional<std::string> ChooseExportFile();
  // Tells the user the addresses of camera pages that no browser could open.
  virtual void ShowUnopenedPages(const std::vector<std::string>& urls);
  const std::string& CachePath() const { return m_cache_path; }

 private:
  // Opening
  void DecorateButtons();
  void PrepareCameraList();
  void ApplyCaption();
  void RestoreWindowSettings();
  // The window's size at the first start: every column of the list in sight.
  wxSize FirstStartSize();
  void SaveWindowSettings();
  void LoadCacheOrQueueSearch();
  void CloseDown();

  // Events
  void OnCameraNotify(wxThreadEvent& event);
  void OnTimer(wxTimerEvent& event);
  void OnCharHook(wxKeyEvent& event);
  void OnListRowChanged(wxListEvent& event);
  void OnListActivated(wxListEvent& event);
  void OnListKeyDown(wxKeyEvent& event);
  // The selected rows, first to last.
  std::vector<long> SelectedRows() const;
  void OnListDoubleClick(wxMouseEvent& event);
  void OnClose(wxCloseEvent& event);
  void OnSize(wxSizeEvent& event);
  void OnMove(wxMoveEvent& event);
  void NoteNormalRect();

  // Commands (main_window_commands.cpp)
  void OnSelectAll(wxCommandEvent& event);
  void OnClearAll(wxCommandEvent& event);
  void OnSearch(wxCommandEvent& event);
  void OnHomePage(wxCommandEvent& event);
  void OnAssignIp(wxCommandEvent& event);
  void OnFirmwareUpgrade(wxCommandEvent& event);
  void OnProfileUpload(wxCommandEvent& event);
  void OnTest(wxCommandEvent& event);
  void SetSearchRunning(bool running);
  void OpenSelectedCameraHomePage();
  // Opens the page of each camera of ids; the addresses no browser took are
  // shown to the user, and so are the cameras whose page is not opened because
  // their address is shared or is not one a camera can have.
  void OpenHomePages(const std::vector<std::int32_t>& ids);

  // Context menu and keyboard (main_window_menu.cpp)
  void OnListContextMenu(wxContextMenuEvent& event);
  void OnListRightClick(wxListEvent& event);
  void OnMenuCommand(wxCommandEvent& event);
  // A shortcut key's command; false for any other key.
  bool HandleShortcut(const wxKeyEvent& event);
  void ClickIfEnabled(int button_id);
  void CopySelectedCamera(bool mac_address);

  // New network settings for the selected camera (assign_ip_command.cpp).
  void AssignIp();
  // Gives the camera id the settings: over its web interface through the
  // network settings worker, or by the vendor broadcast when it is offline or
  // its address is shared; then replaces its record with one that carries them
  // (with DHCP on, one at the address where the camera is reached until the
  // probes find it at its new one). A camera that refused them keeps its record.
  // The caller has posted its Waiting status and no worker runs.
  AssignIpOutcome AssignIpToCamera(std::int32_t id, const NewNetworkSettings& settings);
  // Tells the user that count cameras refused the user name and password, and
  // opens Camera login if the user wishes.
  void OfferCameraLogin(std::size_t count);
  // One firmware file to the checked or the selected cameras (firmware_upgrade_command.cpp).
  void FirmwareUpgrade();
  // The checked rows' cameras in list order, or else the selected rows', or
  // else the selected camera.
  std::vector<std::int32_t> CheckedOrSelectedIds() const;
  // Those of ids whose records share their address with another camera.
  std::vector<std::int32_t> CamerasSharingAnAddress(const std::vector<std::int32_t>& ids);
  // Tells the user that shared of the chosen cameras share an address and are
  // left out; true when the user goes on with the others.
  bool AgreeToLeaveOutSharedAddresses(std::size_t shared, std::size_t chosen);
  // The list's cameras, in the order shown, to a CSV file (list_export_command.cpp).
  void ExportList();
  // The cameras' user name and password (camera_login_command.cpp).
  void ChangeCameraLogin();

  // Rows, their cells and their order (camera_list_rows.cpp)
  // status: the row's Status cell, for a row that shows again after a find.
  long InsertRow(std::int32_t id, const CameraInfo& info, std::int32_t online,
                 const wxString& status = {});
  void SetCell(long row, int column, const wxString& text);
  // Where a row goes: in the order the cameras came (their Ids), or in the
  // order of the sorted column, after the rows that sort with it and came earlier.
  long RowPositionFor(std::int32_t id, const wxString& sort_cell);
  void OnColumnClick(wxListEvent& event);
  void QueueSort();
  void SortRows();
  void QueueCameraCount();
  // Runs work once after the events queued so far, however often it is asked
  // for before then; queued says whether it is waiting.
  template <typename Work>
  void CallOnceAfter(bool& queued, Work work) {
    if (!queued) {
      queued = true;
      CallAfter([&queued, work] {
        queued = false;
        work();
      });
    }
  }
  void ShowCameraCount();

  // The find field above the list (camera_list_find.cpp). Cameras that do not
  // match what it holds have no row; their check mark and Status cell are kept
  // in m_hidden_rows until they show again.
  void OnFindText(wxCommandEvent& event);
  bool FindFieldHasFocus() const;
  // Hides and shows rows for the find, after the field changed.
  void ApplyFind();
  // Hides or shows the row of camera id, whose details changed to info.
  void FollowFind(std::int32_t id, const CameraInfo& info);
  void HideRow(long row);
  void ShowHiddenCamera(const CameraCopy& camera);
  // After rows were hidden or shown: the panel shows no hidden camera, and
  // the buttons and the caption count the rows shown.
  void AfterRowsHiddenOrShown();
  // Sets the Status cell of camera id, shown or hidden.
  void SetCameraStatus(std::int32_t id, const char* status);

  // Row and panel helpers (camera_notifications.cpp)
  bool CopyCamera(std::int32_t id, CameraInfo& info, std::int32_t* online = nullptr);
  // Makes row the one selected and focused row, in sight.
  void SelectRow(long row);
  void SetPanelText(int control_id, std::string_view text);
  void SetRowStatus(long row, const char* status);
  // Marks the rows of the cameras that a stopped command never tried "Not
  // sent", once the notifications already queued have been handled.
  void ShowNotSent(std::vector<std::int32_t> ids);
  // Shows in the Status column of each row without a command status "IP
  // conflict" for a camera sharing its address, else the camera's status word,
  // once the notifications already queued have been handled; the preview says
  // the selected camera's word.
  void QueueRowStatuses();
  void ShowRowStatuses();
  // The preview of camera id: its pictures and its status word, or no picture
  // and "IP conflict" while its address is shared.
  void ShowPreviewOf(std::int32_t id, bool shared_address, const char* word);
  std::int32_t CheckedRowCount() const;

  std::array<CMyShadeButtonST*, 8> m_buttons{};
  wxSearchCtrl* m_find_field = nullptr;
  CameraFind m_find;
  struct HiddenRow {
    bool Checked = false;
    wxString Status;
  };
  std::unordered_map<std::int32_t, HiddenRow> m_hidden_rows;  // by camera Id
  wxImageList m_images;
  wxListCtrl* m_camera_list = nullptr;
  wxStaticBox* m_camera_list_box = nullptr;
  // Kept by every change of the rows: InsertRow, DeleteItem, DeleteAllItems, SortItems.
  mutable CameraRowIndex m_row_index;
  int m_sort_column = -1;  // none: the order in which cameras came
  bool m_sort_ascending = true;
  bool m_sort_queued = false;
  bool m_camera_count_queued = false;
  std::unique_ptr<MainWindowLayout> m_layout;
  wxRect m_normal_rect;  // the frame when last neither maximised nor minimised
  CPictureCtrl* m_preview = nullptr;
  std::atomic<std::int32_t> m_selected_id{0};
  CCameraSearcher* m_searcher = nullptr;
  int m_auto_search = 0;
  std::string m_cache_path;
  // Mirrors the Search button's disabled state for the table's threads.
  std::atomic<bool> m_search_running{false};
  // The window was asked to close: a batch of commands stops before its next camera.
  bool m_close_requested = false;
  // Assign IP waits for its worker: the keys start no other command.
  bool m_waiting_for_worker = false;
  bool m_row_statuses_queued = false;
  wxTimer m_probe_timer;
  wxTimer m_reprobe_timer;
  wxTimer m_reprobe_end_timer;
  SnapshotThreadData m_snapshot;
  SetNetworkThreadData m_set_network;
  FirmwareUpgradeThreadData m_firmware;
  std::unique_ptr<MainWindowPreview> m_preview_sink;

  wxDECLARE_EVENT_TABLE();
};

// The one main window, for the program's other windows and flows.
extern CVelarionDlg* g_main_window;
