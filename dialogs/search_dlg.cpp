/*
 * Runs a search's fixed length as a modal countdown. A one-shot 100 ms timer ticks; each tick
 * advances the count, the percentage and the bar, and ends the run with OK once the count reaches
 * TickTotal.
 */
#include "dialogs/search_dlg.h"

#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/stattext.h>

#include "dialogs/dialog_builder.h"
#include "resources/dialog_templates.h"
#include "resources/resource_ids.h"

namespace {

constexpr int kTickTimer = 201;
constexpr int kTickMs = 100;

}  // namespace

// clang-format off
wxBEGIN_EVENT_TABLE(CSearchDlg, wxDialog)
  EVT_TIMER(kTickTimer, CSearchDlg::OnTick)
  EVT_CHAR_HOOK(CSearchDlg::OnCharHook)
wxEND_EVENT_TABLE()
    // clang-format on

    CSearchDlg::CSearchDlg()
    : wxDialog(nullptr, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxCLOSE_BOX | wxSYSTEM_MENU),
      m_tick_timer(this, kTickTimer) {
  BuildDialogFromTemplate(*this, FindDialogTemplate(IDD_SEARCH));
  static_cast<wxButton*>(FindWindow(wxID_OK))->SetDefault();  // Enter means "Done"
  SetEscapeId(wxID_CANCEL);  // the close box ends it with Cancel, not as "Done"
  CentreOnScreen();
}

int CSearchDlg::ShowModal() {
  static_cast<wxStaticText*>(FindWindow(IDC_PHASE))
      ->SetLabel(wxString::Format("During %u Seconds", DurationMs / 1000));
  m_tick_count = 0;
  ShowPercent();
  // The bar's range is the tick count: 2500 ms gives 25 ticks.
  static_cast<wxGauge*>(FindWindow(IDC_PROGRESS))->SetRange(static_cast<int>(TickTotal()));
  static_cast<wxGauge*>(FindWindow(IDC_PROGRESS))->SetValue(0);
  m_tick_timer.StartOnce(kTickMs);
  int result = wxDialog::ShowModal();
  // Done or Escape can end the run while a tick is still pending; stopping the timer here keeps
  // that tick from running afterwards.
  m_tick_timer.Stop();
  return result;
}

void CSearchDlg::ShowPercent() {
  std::uint32_t total = TickTotal();
  // The multiply comes before the divide, so 1 of 25 ticks shows 4 %. A total of 0, from a
  // DurationMs under 100, shows 0 %.
  std::uint32_t percent = total == 0 ? 0 : (m_tick_count * 100u) / total;
  static_cast<wxStaticText*>(FindWindow(IDC_PERCENT))->SetLabel(wxString::Format("%u %%", percent));
}

void CSearchDlg::OnCharHook(wxKeyEvent& event) {
  // The dialog has no Cancel button for wx to press on Escape: end it here, as
  // the close box does.
  if (event.GetKeyCode() == WXK_ESCAPE) {
    EndModal(wxID_CANCEL);
    return;
  }
  event.Skip();
}

void CSearchDlg::OnTick(wxTimerEvent&) {
  m_tick_timer.Stop();
  ++m_tick_count;
  ShowPercent();
  static_cast<wxGauge*>(FindWindow(IDC_PROGRESS))->SetValue(static_cast<int>(m_tick_count));
  // Because the test is >=, a TickTotal of 0 still ends the run on the first tick.
  if (m_tick_count >= TickTotal()) {
    EndModal(wxID_OK);
    return;
  }
  m_tick_timer.StartOnce(kTickMs);
}
