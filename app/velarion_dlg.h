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

#include "app/camera_notify_event.h"
#include "app/main_window_preview.h"
#include "camera_web/firmware_upgrade_worker.h"
#include "camera_web/network_settings_worker.h"
#include "camera_web/snapshot_worker.h"
#include "discovery/camera_events.h"
#include "discovery/camera_info.h"
#include "discovery/camera_table.h"

class CCameraSearcher;
class CMyShadeButtonST;
class CPictureCtrl;
class wxListCtrl;
class wxListEvent;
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
  // The first row whose camera is id, or -1.
  long FindRowById(std::int32_t id) const;
  // Makes id the selected camera: panel, preview.
  void ShowSelectedCamera(std::int32_t id);
  // Forgets the selected camera: buttons, panel, preview.
  void ClearCameraPanel();

  CCameraSearcher* Searcher() const { return m_searcher; }

 protected:
  // The commands' message boxes, owned by this window: wxOK, wxCANCEL and the
  // rest as wxMessageBox answers.
  virtual int ShowMessageBox(const wxString& message, long style);
  // The firmware file the user picks in the open-file dialog; nothing on cancel.
  virtual std::optional<std::string> ChooseFirmwareFile();
  const std::string& CachePath() const { return m_cache_path; }

 private:
  // Opening
  void DecorateButtons();
  void PrepareCameraList();
  void ApplyCaption();
  void LoadCacheOrQueueSearch();
  void CloseDown();

  // Events
  void OnCameraNotify(wxThreadEvent& event);
  void OnTimer(wxTimerEvent& event);
  void OnCharHook(wxKeyEvent& event);
  void OnListRowChanged(wxListEvent& event);
  void OnListActivated(wxListEvent& event);
  void OnListKeyDown(wxKeyEvent& event);
  void OnListDoubleClick(wxMouseEvent& event);
  void OnClose(wxCloseEvent& event);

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

  // New network settings for the selected camera (assign_ip_command.cpp).
  void AssignIp();
  // One firmware file to the checked or the selected cameras (firmware_upgrade_command.cpp).
  void FirmwareUpgrade();

  // Row and panel helpers (camera_notifications.cpp)
  bool CopyCamera(std::int32_t id, CameraInfo& info, std::int32_t* online = nullptr);
  void AppendRow(std::int32_t id, const CameraInfo& info, std::int32_t online);
  void ShowRowName(long row, const CameraInfo& info);
  void SelectRow(long row);
  void SetPanelText(int control_id, std::string_view text);
  void SetRowStatus(long row, const char* status);
  // Shows "IP conflict" in the Status column of the rows whose cameras share
  // an address, once the notifications already queued have been handled.
  void QueueAddressConflicts();
  void ShowAddressConflicts();
  std::int32_t CheckedRowCount() const;

  std::array<CMyShadeButtonST*, 8> m_buttons{};
  wxImageList m_images;
  wxListCtrl* m_camera_list = nullptr;
  CPictureCtrl* m_preview = nullptr;
  std::atomic<std::int32_t> m_selected_id{0};
  CCameraSearcher* m_searcher = nullptr;
  int m_auto_search = 0;
  std::string m_cache_path;
  // Mirrors the Search button's disabled state for the table's threads.
  std::atomic<bool> m_search_running{false};
  bool m_address_conflicts_queued = false;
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
