/*
 * Shows an upload worker's status while the worker runs on its own thread. Phase and camera-count
 * calls format their text on the worker, hand it to the user-interface thread through CallAfter,
 * and block until it is shown or m_ready is reset. Byte counts instead go into one atomic word,
 * and at most one queued update shows the newest of them. Cancel, Escape, the close box and
 * PostClose all reach BeginClosing, which resets m_ready under the hand-over mutex, wakes any
 * waiting worker and ends the modal run from a one-shot timer.
 */
#include "dialogs/firmware_upgrade_dlg.h"

#include <wx/gauge.h>
#include <wx/stattext.h>

#include "dialogs/dialog_builder.h"
#include "dialogs/firmware_progress_texts.h"
#include "resources/dialog_templates.h"
#include "resources/resource_ids.h"

namespace {

// The two timer ids must differ so that EVT_TIMER sends each tick to its own handler.
constexpr int kElapsedTimer = 101;
constexpr int kCloseTimer = 102;
// Both timers run once per start: the elapsed timer is started again in each of its ticks, and the
// close timer fires once per Cancel.
constexpr int kElapsedTickMs = 1000;
constexpr int kClosePauseMs = 100;

}  // namespace

// clang-format off
wxBEGIN_EVENT_TABLE(CFirmwareUpgradeDlg, wxDialog)
  EVT_INIT_DIALOG(CFirmwareUpgradeDlg::OnInitDialog)
  EVT_BUTTON(wxID_CANCEL, CFirmwareUpgradeDlg::OnCancel)
  EVT_CLOSE(CFirmwareUpgradeDlg::OnClose)
  EVT_TIMER(kElapsedTimer, CFirmwareUpgradeDlg::OnElapsedTick)
  EVT_TIMER(kCloseTimer, CFirmwareUpgradeDlg::OnCloseTick)
wxEND_EVENT_TABLE()
    // clang-format on

    CFirmwareUpgradeDlg::CFirmwareUpgradeDlg(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxCLOSE_BOX | wxSYSTEM_MENU),
      m_elapsed_timer(this, kElapsedTimer),
      m_close_timer(this, kCloseTimer) {
  BuildDialogFromTemplate(*this, FindDialogTemplate(IDD_FIRMWARE_UPGRADE));
  SetEscapeId(wxID_CANCEL);
  Centre();
}

// Stops both timers and releases any waiting worker. It then sets m_destroyed under the mutex, so
// that a later PostClose queues no Close on this object.
CFirmwareUpgradeDlg::~CFirmwareUpgradeDlg() {
  m_elapsed_timer.Stop();
  m_close_timer.Stop();
  StopHandOver();
  std::lock_guard lock(m_handover_mutex);
  m_destroyed = true;
}

int CFirmwareUpgradeDlg::ShowModal() {
  int result = wxDialog::ShowModal();
  // However the run ended, the owner joins the worker next: no status call may
  // wait for this thread any more.
  StopHandOver();
  return result;
}

// Setting m_ready opens the hand-over; before this, every status call returns without queuing
// anything.
void CFirmwareUpgradeDlg::OnInitDialog(wxInitDialogEvent& event) {
  event.Skip();
  {
    std::lock_guard lock(m_handover_mutex);
    m_ready.Set();
  }
  m_elapsed_seconds = 0;
  ShowText(IDC_ELAPSED_TIME, ElapsedTimeText(m_elapsed_seconds));
  m_elapsed_timer.StartOnce(kElapsedTickMs);
}

void CFirmwareUpgradeDlg::OnCancel(wxCommandEvent&) {
  BeginClosing();
}

void CFirmwareUpgradeDlg::OnClose(wxCloseEvent&) {
  BeginClosing();
}

// m_ready is reset before the pause, so a worker blocked in ApplyOnUiThread is released before the
// modal run ends.
void CFirmwareUpgradeDlg::BeginClosing() {
  StopHandOver();
  m_close_timer.StartOnce(kClosePauseMs);  // a second Cancel restarts the pause
}

// The notify comes after the lock is released; waiters re-test their predicate and now find
// m_ready reset.
void CFirmwareUpgradeDlg::StopHandOver() {
  {
    std::lock_guard lock(m_handover_mutex);
    m_ready.Reset();
  }
  m_handover_done.notify_all();
}

// Each tick adds one second, so the figure counts ticks, not wall time.
void CFirmwareUpgradeDlg::OnElapsedTick(wxTimerEvent&) {
  m_elapsed_timer.Stop();
  ++m_elapsed_seconds;
  ShowText(IDC_ELAPSED_TIME, ElapsedTimeText(m_elapsed_seconds));
  m_elapsed_timer.StartOnce(kElapsedTickMs);
}

void CFirmwareUpgradeDlg::OnCloseTick(wxTimerEvent&) {
  m_close_timer.Stop();
  EndModal(wxID_CANCEL);
}

void CFirmwareUpgradeDlg::SetPhaseText(std::string_view action, std::string_view label) {
  ApplyOnUiThread([this, text = PhaseText(action, label)] { ShowText(IDC_PHASE, text); });
}

void CFirmwareUpgradeDlg::SetCameraCount(std::uint32_t done, std::uint32_t count) {
  ApplyOnUiThread(
      [this, text = CameraCountText(done, count)] { ShowText(IDC_CAMERA_COUNT, text); });
}

// Tickets are taken under the mutex, and m_handovers_applied moves only to the ticket of a call
// that has just run. The wait therefore ends once this call, or one queued after it, has been
// applied.
void CFirmwareUpgradeDlg::ApplyOnUiThread(std::function<void()> apply) {
  wxASSERT_MSG(!wxIsMainThread(), "status calls come from the upload worker");
  std::unique_lock lock(m_handover_mutex);
  if (!m_ready.IsSet()) {
    return;
  }
  std::uint64_t ticket = ++m_handovers_queued;
  // A queued call dies with the dialog unrun: wx drops a handler's pending
  // calls when it is destroyed.
  CallAfter([this, ticket, apply = std::move(apply)] {
    apply();
    {
      std::lock_guard applied_lock(m_handover_mutex);
      m_handovers_applied = ticket;
    }
    m_handover_done.notify_all();
  });
  // wait releases the mutex while it blocks, so the user-interface thread can take it to record
  // the ticket. The wait also ends when closing resets m_ready, with the update possibly not yet
  // run.
  m_handover_done.wait(lock, [&] { return m_handovers_applied >= ticket || !m_ready.IsSet(); });
}

// This unlocked test is only an early exit; it is repeated under the mutex before queuing, because
// closing can reset m_ready in between.
void CFirmwareUpgradeDlg::SetProgress(std::uint32_t done, std::uint32_t total) {
  if (!m_ready.IsSet()) {
    return;
  }
  // Both counts go into one atomic word, so the reader never pairs a done from one call with a
  // total from another: done 5, total 9 is stored as 0x0000000500000009.
  m_latest_progress = (std::uint64_t{done} << 32) | total;
  // exchange returns the previous flag, so only the call that turns it from false to true queues
  // an update.
  if (m_progress_queued.exchange(true)) {
    return;  // the queued update will show these counts
  }
  std::lock_guard lock(m_handover_mutex);
  if (m_ready.IsSet()) {
    CallAfter([this] { ShowLatestProgress(); });
  }
}

void CFirmwareUpgradeDlg::ShowLatestProgress() {
  m_progress_queued = false;  // before the read: a later store queues anew
  std::uint64_t latest = m_latest_progress;
  auto done = static_cast<std::uint32_t>(latest >> 32);
  auto total = static_cast<std::uint32_t>(latest);
  GaugeSteps steps = GaugeStepsFor(done, total);
  auto* gauge = static_cast<wxGauge*>(FindWindow(IDC_PROGRESS));
  if (gauge->GetRange() != steps.Range) {
    gauge->SetRange(steps.Range);
  }
  gauge->SetValue(steps.Position);
  ShowText(IDC_PERCENT, PercentText(ProgressPercent(done, total)));
}

// Unlike the status calls, this does not test m_ready, so it still queues a Close after Cancel;
// that Close only restarts the pause.
void CFirmwareUpgradeDlg::PostClose() {
  std::lock_guard lock(m_handover_mutex);
  if (!m_destroyed) {
    CallAfter([this] { Close(); });
  }
}

// The template must hold a static text with this id; the text is taken as UTF-8.
void CFirmwareUpgradeDlg::ShowText(int id, const std::string& text) {
  static_cast<wxStaticText*>(FindWindow(id))->SetLabel(wxString::FromUTF8(text));
}
