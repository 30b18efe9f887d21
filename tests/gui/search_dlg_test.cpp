/*
 * Checks the search dialog's countdown. DurationMs sets its length, and it ticks every tenth of a
 * second while updating its phase and percentage labels. It ends with OK when the count completes
 * or Done is pressed, and with Cancel from the close box.
 */
#include "dialogs/search_dlg.h"

#include <wx/stattext.h>
#include <wx/uiaction.h>

#include <gtest/gtest.h>

#include "resources/resource_ids.h"
#include "tests/gui/gui_test_support.h"

namespace {

wxString Label(wxWindow& dialog, int id) {
  return static_cast<wxStaticText*>(dialog.FindWindow(id))->GetLabel();
}

TEST(SearchDialog, CountsDownInTenthsOfASecondAndEndsWithOk) {
  CSearchDlg dialog;
  dialog.DurationMs = 1000;
  std::vector<wxString> percents;
  // Watches the percentage after each tick.
  dialog.Bind(wxEVT_TIMER, [&](wxTimerEvent& event) {
    // Skip lets the tick go on to the dialog's own handling, so the countdown still advances.
    event.Skip();
    // Deferred so the label is read after the dialog has updated it for this tick.
    dialog.CallAfter([&] { percents.push_back(Label(dialog, IDC_PERCENT)); });
  });
  EXPECT_EQ(dialog.ShowModal(), wxID_OK);
  EXPECT_EQ(Label(dialog, IDC_PHASE), "During 1 Seconds");
  EXPECT_EQ(dialog.TickCount(), 10u);
  EXPECT_EQ(Label(dialog, IDC_PERCENT), "100 %");
  ASSERT_GE(percents.size(), 9u);
  EXPECT_EQ(percents[0], "10 %");
  EXPECT_EQ(percents[4], "50 %");
}

TEST(SearchDialog, TheLongSearchShowsItsLengthAndDoneEndsItAtOnce) {
  CSearchDlg dialog;
  dialog.DurationMs = 90000;
  // 90000 ms at 100 ms per tick gives 900 ticks.
  EXPECT_EQ(dialog.TickTotal(), 900u);
  dialog.CallAfter([&] {
    wxCommandEvent done(wxEVT_BUTTON, wxID_OK);
    dialog.ProcessWindowEvent(done);
  });
  EXPECT_EQ(dialog.ShowModal(), wxID_OK);
  EXPECT_EQ(Label(dialog, IDC_PHASE), "During 90 Seconds");
  EXPECT_LT(dialog.TickCount(), 900u);
}

TEST(SearchDialog, CloseBoxEndsWithCancel) {
  CSearchDlg dialog;
  dialog.DurationMs = 15000;
  dialog.CallAfter([&] { dialog.Close(); });
  EXPECT_EQ(dialog.ShowModal(), wxID_CANCEL);
  EXPECT_EQ(Label(dialog, IDC_PHASE), "During 15 Seconds");
}

}  // namespace
