#pragma once

#include <wx/dialog.h>
#include <wx/timer.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

#include "camera_web/firmware_progress.h"
#include "platform/manual_reset_event.h"

// The firmware upgrade progress dialog: the upload worker's phase and camera,
// the bytes sent to the current camera, the cameras done and the running time.
//
// The owner constructs it, publishes it in CurrentFirmwareDialog, starts the
// worker, runs ShowModal, stops and joins the worker, and only then destroys it.
// ReadyEvent is set once the dialog is up. Cancel (the button, Escape, the close
// box, or the worker's PostClose) resets it and ends the modal run with
// wxID_CANCEL 100 ms later; the modal result is always wxID_CANCEL.
//
// The FirmwareProgressView members are called on the worker's thread. Phase text
// and camera count are applied by the user-interface thread before the call
// returns, unless the dialog begins to close first: the call then returns at
// once, so the owner can join the worker as soon as ShowModal has returned.
// Progress never waits: the latest byte counts are kept and the user-interface
// thread shows them on its next turn.
class CFirmwareUpgradeDlg : public wxDialog, public FirmwareProgressView {
 public:
  explicit CFirmwareUpgradeDlg(wxWindow* parent = nullptr);
  ~CFirmwareUpgradeDlg() override;

  int ShowModal() override;

  const platform::ManualResetEvent& ReadyEvent() const override { return m_ready; }
  void SetPhaseText(std::string_view action, std::string_view label) override;
  void SetProgress(std::uint32_t done, std::uint32_t total) override;
  void SetCameraCount(std::uint32_t done, std::uint32_t count) override;
  void PostClose() override;

  // Timer ticks since the dialog came up.
  std::uint32_t ElapsedSeconds() const { return m_elapsed_seconds; }

 private:
  void OnInitDialog(wxInitDialogEvent& event);
  void OnCancel(wxCommandEvent& event);
  void OnClose(wxCloseEvent& event);
  void OnElapsedTick(wxTimerEvent& event);
  void OnCloseTick(wxTimerEvent& event);

  // Stops the status calls and ends the modal run after a short pause.
  void BeginClosing();
  // Marks the dialog closed to the worker and releases a worker that waits.
  void StopHandOver();
  // Worker thread: runs apply on the user-interface thread and waits until it
  // ran there or the dialog began to close.
  void ApplyOnUiThread(std::function<void()> apply);
  void ShowLatestProgress();
  void ShowText(int id, const std::string& text);

  platform::ManualResetEvent m_ready;
  std::uint32_t m_elapsed_seconds = 0;
  wxTimer m_elapsed_timer;
  wxTimer m_close_timer;

  // Guards the hand-over: a worker tests m_ready and queues its update under
  // it, so that no update is queued once closing or destruction has reset
  // m_ready, and a worker waiting for its update is woken by that reset.
  std::mutex m_handover_mutex;
  std::condition_variable m_handover_done;
  std::uint64_t m_handovers_queued = 0;
  std::uint64_t m_handovers_applied = 0;
  bool m_destroyed = false;

  // The latest byte counts, done in the high half, and whether an update that
  // will show them is already queued.
  std::atomic<std::uint64_t> m_latest_progress{0};
  std::atomic<bool> m_progress_queued{false};

  wxDECLARE_EVENT_TABLE();
};
