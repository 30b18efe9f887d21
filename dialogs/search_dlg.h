#pragma once

#include <wx/dialog.h>
#include <wx/timer.h>

#include <cstdint>

// The search progress dialog: counts a search's length down in 100 ms ticks with
// a percentage and a bar, and ends by itself with OK when the time is up ("Done"
// ends it at once with OK, Escape and the close box with Cancel).
class CSearchDlg : public wxDialog {
 public:
  CSearchDlg();

  // The search's length; set before ShowModal. At least 100.
  std::uint32_t DurationMs = 0;

  int ShowModal() override;

  std::uint32_t TickCount() const { return m_tick_count; }
  std::uint32_t TickTotal() const { return DurationMs / 100; }

 private:
  void OnTick(wxTimerEvent& event);
  void OnCharHook(wxKeyEvent& event);
  void ShowPercent();

  std::uint32_t m_tick_count = 0;
  wxTimer m_tick_timer;

  wxDECLARE_EVENT_TABLE();
};
