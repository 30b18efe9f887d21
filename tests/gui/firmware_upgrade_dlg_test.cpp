/*
 * Tests CFirmwareUpgradeDlg as shared between a worker thread that calls its status setters and
 * the user-interface thread that runs it modally; ReadyEvent is set only while the dialog is open.
 * Each test queues its body with CallAfter so that it runs inside the modal loop. Worker runs a
 * body on its own thread and signals its end through a manual-reset event; WaitWithoutEvents spins
 * without pumping, so a test can show that a call or a close works without the user-interface
 * thread running events.
 */
#include "dialogs/firmware_upgrade_dlg.h"

#include <wx/gauge.h>
#include <wx/stattext.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/manual_reset_event.h"
#include "resources/resource_ids.h"
#include "tests/gui/gui_test_support.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Finds the control by resource id among the dialog's children and reads its text.
wxString Label(wxWindow& dialog, int id) {
  return static_cast<wxStaticText*>(dialog.FindWindow(id))->GetLabel();
}

wxGauge& Gauge(wxWindow& dialog) {
  return *static_cast<wxGauge*>(dialog.FindWindow(IDC_PROGRESS));
}

// Sends the Cancel button's command straight to the dialog, as a click on it would.
void PressCancel(wxWindow& dialog) {
  wxCommandEvent cancel(wxEVT_BUTTON, wxID_CANCEL);
  dialog.ProcessWindowEvent(cancel);
}

// Runs the dialog modally; a dialog that a failed test leaves open is ended.
int ShowModalGuarded(CFirmwareUpgradeDlg& dialog) {
  // The timer lives until ShowModal returns, so after 20000 ms it can still end a dialog that a
  // failed test left open.
  wxTimer guard;
  guard.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    ADD_FAILURE() << "the dialog was left open";
    dialog.EndModal(wxID_ABORT);
  });
  guard.StartOnce(20000);
  return dialog.ShowModal();
}

// A stand-in for the upload worker: runs body on a thread of its own.
class Worker {
 public:
  explicit Worker(std::function<void()> body)
      : m_thread([this, body = std::move(body)] {
          body();
          m_finished.Set();
        }) {}
  // Joining a thread that never finished would block forever, so only a finished thread is joined.
  ~Worker() {
    if (m_finished.IsSet()) {
      m_thread.join();
    } else {
      m_thread.detach();  // only after a failed test: it is stuck
    }
  }

  // Waits without running the user-interface thread's events.
  bool FinishesWithin(std::chrono::milliseconds timeout) { return m_finished.Wait(timeout); }

 private:
  platform::ManualResetEvent m_finished;
  std::thread m_thread;
};

// Waits for condition on this thread without running its events.
bool WaitWithoutEvents(const std::function<bool()>& condition) {
  auto deadline = Clock::now() + 2s;
  while (!condition()) {
    if (Clock::now() > deadline) {
      return false;
    }
    std::this_thread::yield();
  }
  return true;
}

void CallEveryStatus(CFirmwareUpgradeDlg& dialog) {
  dialog.SetPhaseText("Upgrade", "10.77.1.10");
  dialog.SetProgress(43, 100);
  dialog.SetCameraCount(1, 3);
}

struct Placeholders {
  wxString phase, percent, count;
  int position;
};

Placeholders Shown(CFirmwareUpgradeDlg& dialog) {
  return {Label(dialog, IDC_PHASE), Label(dialog, IDC_PERCENT), Label(dialog, IDC_CAMERA_COUNT),
          Gauge(dialog).GetValue()};
}

// The dialog's placeholder texts and an empty bar, shown while no status has arrived.
void ExpectPlaceholders(CFirmwareUpgradeDlg& dialog) {
  Placeholders shown = Shown(dialog);
  EXPECT_EQ(shown.phase, "Upgrade XXX.XXX.XXX.XXX");
  EXPECT_EQ(shown.percent, "XXX %");
  EXPECT_EQ(shown.count, "XXX / XXX");
  EXPECT_EQ(shown.position, 0);
}

TEST(FirmwareUpgradeDialog, StatusCallsBeforeOpeningAndAfterCancelChangeNothing) {
  CFirmwareUpgradeDlg dialog;
  // Before ShowModal the dialog is not ready, so the worker's status calls must return without
  // showing anything.
  EXPECT_FALSE(dialog.ReadyEvent().IsSet());
  EXPECT_TRUE(Worker([&] { CallEveryStatus(dialog); }).FinishesWithin(2s));
  dialog.CallAfter([&] {
    EXPECT_TRUE(dialog.ReadyEvent().IsSet());
    EXPECT_EQ(Label(dialog, IDC_ELAPSED_TIME), "00 : 00 : 00");
    ExpectPlaceholders(dialog);
    PressCancel(dialog);
    // Cancelling resets ReadyEvent at once, so calls made afterwards also change nothing.
    EXPECT_FALSE(dialog.ReadyEvent().IsSet());
    EXPECT_TRUE(Worker([&] { CallEveryStatus(dialog); }).FinishesWithin(2s));
  });
  EXPECT_EQ(ShowModalGuarded(dialog), wxID_CANCEL);
  // Runs anything queued by the late calls, so a delayed update would show in the check below.
  wxTheApp->Yield(true);  // anything queued would have arrived by now
  ExpectPlaceholders(dialog);
}

TEST(FirmwareUpgradeDialog, ElapsedTimeCountsTicks) {
  CFirmwareUpgradeDlg dialog;
  // Id 101 matches the dialog's own one-second timer, so each hand-made event counts as one tick.
  wxTimer stand_in(&dialog, 101);  // ticks of the dialog's one-second timer
  std::vector<wxString> shown;
  dialog.CallAfter([&] {
    for (int tick = 0; tick < 3600; ++tick) {
      wxTimerEvent event(stand_in);
      dialog.ProcessWindowEvent(event);
      if (tick == 0 || tick >= 3598) {
        shown.push_back(Label(dialog, IDC_ELAPSED_TIME));
      }
    }
    PressCancel(dialog);
  });
  ShowModalGuarded(dialog);
  // Tick 0 shows one second, tick 3598 shows 3599 seconds and tick 3599 shows 3600 seconds as "01
  // : 00 : 00".
  EXPECT_EQ(shown, (std::vector<wxString>{"00 : 00 : 01", "00 : 59 : 59", "01 : 00 : 00"}));
  EXPECT_EQ(dialog.ElapsedSeconds(), 3600u);
}

TEST(FirmwareUpgradeDialog, PhaseAndCameraCountAreShownBeforeTheCallReturns) {
  CFirmwareUpgradeDlg dialog;
  dialog.CallAfter([&] {
    std::atomic<int> returned{0};
    Worker worker([&] {
      dialog.SetPhaseText("Upgrade", "10.77.1.10");
      returned = 1;
      dialog.SetCameraCount(1, 3);
      returned = 2;
    });
    // returned is set only after the setter returns, so the label must already read the new text
    // when the flag is seen.
    ASSERT_TRUE(PumpUntil([&] { return returned >= 1; }));
    EXPECT_EQ(Label(dialog, IDC_PHASE), "Upgrade 10.77.1.10");
    ASSERT_TRUE(PumpUntil([&] { return returned >= 2; }));
    EXPECT_EQ(Label(dialog, IDC_CAMERA_COUNT), "1 / 3");
    EXPECT_TRUE(worker.FinishesWithin(2s));
    PressCancel(dialog);
  });
  ShowModalGuarded(dialog);
}

TEST(FirmwareUpgradeDialog, ProgressNeverWaitsAndShowsTheLatestCounts) {
  constexpr std::uint32_t kTotal = 4'200'000'000u;  // a bar range must be scaled
  constexpr std::uint32_t kChunk = 1407;
  CFirmwareUpgradeDlg dialog;
  dialog.CallAfter([&] {
    Worker worker([&] {
      // Steps of 1407 * 97 = 136479 bytes give about thirty thousand calls before the final one.
      for (std::uint32_t done = 0; done < kTotal - kChunk; done += kChunk * 97) {
        dialog.SetProgress(done, kTotal);
      }
      dialog.SetProgress(kTotal, kTotal);
    });
    // This thread runs no events meanwhile: a waiting call would never end.
    EXPECT_TRUE(worker.FinishesWithin(10s));
    EXPECT_TRUE(PumpUntil([&] { return Label(dialog, IDC_PERCENT) == "100 %"; }));
    EXPECT_EQ(Gauge(dialog).GetValue(), Gauge(dialog).GetRange());
    // The 4,200,000,000-byte total exceeds the largest int, so the range is halved to
    // 2,100,000,000.
    EXPECT_EQ(Gauge(dialog).GetRange(), static_cast<int>(kTotal / 2));
    PressCancel(dialog);
  });
  ShowModalGuarded(dialog);
}

// The Cancel button, the close box and a close request posted from a worker thread each end the
// dialog with wxID_CANCEL, at least 90 ms after the close, with ReadyEvent reset.
TEST(FirmwareUpgradeDialog, EveryWayToCloseEndsWithCancelAfterAPause) {
  struct Way {
    const char* name;
    std::function<void(CFirmwareUpgradeDlg&)> close;
  };
  for (const Way& way : {
           Way{"Cancel button", [](CFirmwareUpgradeDlg& d) { PressCancel(d); }},
           Way{"close box", [](CFirmwareUpgradeDlg& d) { d.Close(); }},
           Way{"worker's close request",
               [](CFirmwareUpgradeDlg& d) {
                 EXPECT_TRUE(Worker([&] { d.PostClose(); }).FinishesWithin(2s));
               }},
       }) {
    CFirmwareUpgradeDlg dialog;
    Clock::time_point closed;
    dialog.CallAfter([&] {
      closed = Clock::now();
      way.close(dialog);
    });
    EXPECT_EQ(ShowModalGuarded(dialog), wxID_CANCEL) << way.name;
    EXPECT_GE(Clock::now() - closed, 90ms) << way.name;
    EXPECT_FALSE(dialog.ReadyEvent().IsSet()) << way.name;
  }
}

TEST(FirmwareUpgradeDialog, ClosingWhileTheWorkerWaitsForTheWindowLetsItEndAtOnce) {
  CFirmwareUpgradeDlg dialog;
  std::atomic<bool> stop{false};
  std::atomic<std::uint32_t> returned{0};
  Worker worker([&] {
    // The worker starts its updates only once the dialog is shown and ready.
    dialog.ReadyEvent().Wait();
    for (std::uint32_t n = 1; !stop; ++n) {
      dialog.SetPhaseText("Upgrade", std::to_string(n));
      dialog.SetCameraCount(n, 1000000);
      returned = n;
    }
  });
  dialog.CallAfter([&] {
    ASSERT_TRUE(PumpUntil([&] { return returned >= 20; }));
    // Catch the worker waiting for its next update, then close without
    // running events: the reset alone must let it go on.
    ASSERT_TRUE(WaitWithoutEvents([&] { return wxTheApp->HasPendingEvents(); }));
    // The worker is blocked inside update number returned + 1, so seeing that count means the
    // blocked call returned.
    std::uint32_t waiting_in = returned + 1;
    dialog.Close();
    EXPECT_TRUE(WaitWithoutEvents([&] { return returned >= waiting_in; }));
  });
  EXPECT_EQ(ShowModalGuarded(dialog), wxID_CANCEL);
  stop = true;  // the owner stops and joins the worker at once, running no events
  EXPECT_TRUE(worker.FinishesWithin(2s));
}

}  // namespace
