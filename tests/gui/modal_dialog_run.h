#pragma once

// Running one of the program's dialogs modally from a test.
#include <wx/dialog.h>
#include <wx/timer.h>

#include <functional>

#include <gtest/gtest.h>

#include "tests/gui/gui_test_support.h"

// Runs the dialog modally; act runs once it is shown. A guard ends a dialog
// that act leaves open.
inline int RunDialog(wxDialog& dialog, const std::function<void()>& act) {
  wxTimer guard;
  guard.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    ADD_FAILURE() << "the dialog was left open";
    dialog.EndModal(wxID_ABORT);
  });
  guard.StartOnce(10000);
  dialog.CallAfter([&] {
    ASSERT_TRUE(PumpUntil([&] { return dialog.IsShownOnScreen(); }));
    act();
  });
  return dialog.ShowModal();
}

// A click on the dialog's button id, as the button reports it.
inline void Press(wxDialog& dialog, int id) {
  wxCommandEvent click(wxEVT_BUTTON, id);
  click.SetEventObject(dialog.FindWindow(id));
  dialog.FindWindow(id)->ProcessWindowEvent(click);
}
