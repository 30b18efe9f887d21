// What the main window says of a camera whose web interface is out of reach, in
// its row and in the preview, against the simulated cameras of a private lab
// (tests/gui/labs/status_words_cameras.json): the window runs its real workers.
#include <wx/listctrl.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/velarion_dlg.h"
#include "camera_web/camera_info_worker.h"
#include "controls/picture_ctrl.h"
#include "discovery/camera_searcher.h"
#include "resources/resource_ids.h"
#include "tests/gui/gui_test_support.h"
#include "tests/support/cache_writer.h"
#include "tests/support/sim_camera.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The lab's cameras, by index.
enum LabCamera {
  kLobby,
  kLocked,  // refuses the default password
  kAway,    // on another subnet, answering the vendor search only
};

constexpr auto kDeadline = 15s;

// The main window with the export's file chosen by the test.
class ExportingWindow : public CVelarionDlg {
 public:
  using CVelarionDlg::CVelarionDlg;
  std::string export_path;

 protected:
  std::optional<std::string> ChooseExportFile() override { return export_path; }
};

class StatusWordsTest : public testing::Test {
 protected:
  // The window, started from a cache that lists cameras in this order.
  void Open(const std::vector<CameraInfo>& cameras) {
    WriteCacheFile(folder.File("velarion.cache"), cameras);
    window = new ExportingWindow(folder.File("velarion.bin"), CameraInfoThreadProc);
    window->Show();
    list = static_cast<wxListCtrl*>(window->FindWindow(IDC_CAMERA_LIST));
    preview = static_cast<CPictureCtrl*>(window->FindWindow(IDC_PREVIEW));
    ASSERT_TRUE(PumpUntil([&] { return list->GetItemCount() == static_cast<int>(cameras.size()); },
                          kDeadline));
  }

  void TearDown() override {
    if (window != nullptr) {
      window->Destroy();
      wxTheApp->Yield(true);
    }
    SetSimCameraOptions(kLobby, R"({"offline_after": null})");
  }

  wxString Status(long row) { return list->GetItemText(row, 2); }
  bool IconIsGrey(long row) {
    wxListItem item;
    item.SetId(row);
    item.SetMask(wxLIST_MASK_IMAGE);
    return list->GetItem(item) && item.GetImage() == 0;
  }
  std::int32_t RowId(long row) { return static_cast<std::int32_t>(list->GetItemData(row)); }
  void Select(long row) {
    SelectOnly(*list, row);
    ASSERT_TRUE(PumpUntil([&] { return window->SelectedCameraId() == RowId(row); }));
  }

  TempDir folder;
  ExportingWindow* window = nullptr;
  wxListCtrl* list = nullptr;
  CPictureCtrl* preview = nullptr;
};

// The camera was read and shown with its picture; then it is unplugged. Its
// row turns grey and says "Offline" together, within a few seconds (the
// information worker checks it about once a second), and the preview drops the
// last picture for the words.
TEST_F(StatusWordsTest, ACameraThatStopsAnsweringSaysOfflineWithinSecondsOfTurningGrey) {
  Open({CachedSimCamera(kLobby)});
  ASSERT_TRUE(PumpUntil([&] { return !IconIsGrey(0); }, kDeadline));
  Select(0);
  ASSERT_TRUE(PumpUntil([&] { return preview->HasPicture(); }, kDeadline));
  EXPECT_EQ(Status(0), "");

  ASSERT_TRUE(SetSimCameraOptions(kLobby, R"({"offline_after": 0})"));
  const Clock::time_point unplugged = Clock::now();
  std::optional<Clock::time_point> grey;
  std::optional<Clock::time_point> offline;
  ASSERT_TRUE(PumpUntil(
      [&] {
        if (!grey && IconIsGrey(0)) {
          grey = Clock::now();
        }
        if (!offline && Status(0) == "Offline") {
          offline = Clock::now();
        }
        return grey && offline;
      },
      kDeadline))
      << "grey: " << grey.has_value() << ", word: " << Status(0);
  EXPECT_LT(*offline - unplugged, 10s);
  EXPECT_LT(*offline - *grey, 1s) << "the word follows the icon";
  EXPECT_EQ(preview->Notice(), "Offline");
  EXPECT_EQ(preview->NoticeHint(), "Check its power and cable");
  EXPECT_FALSE(preview->HasPicture()) << "the last picture would hide the words";

  // Plugged in again, it comes back by itself: the words go.
  ASSERT_TRUE(SetSimCameraOptions(kLobby, R"({"offline_after": null})"));
  EXPECT_TRUE(PumpUntil([&] { return Status(0) == "" && !IconIsGrey(0); }, kDeadline));
  EXPECT_EQ(preview->Notice(), "");
  EXPECT_EQ(preview->NoticeHint(), "");
}

// Each word in the preview has its next step on a second line.
TEST_F(StatusWordsTest, ThePreviewSaysWhatToDoNext) {
  CameraInfo nowhere = CachedSimCamera(kLobby);
  SetFieldText(nowhere.IpAddress, "0.0.0.0");
  Open({CachedSimCamera(kLocked), CachedSimCamera(kAway), nowhere});
  ASSERT_TRUE(PumpUntil(
      [&] {
        return Status(0) == "Login failed" && Status(1) == "Other subnet" &&
               Status(2) == "Invalid address";
      },
      kDeadline))
      << Status(0) << "|" << Status(1) << "|" << Status(2);
  struct Case {
    long row;
    const char* notice;
    const char* hint;
  };
  for (const Case& c : {Case{0, "Login failed", "Right-click, Camera login\u2026"},
                        Case{1, "Other subnet", "Assign IP gives it an address here"},
                        Case{2, "Invalid address", "Assign IP gives it a valid address"}}) {
    Select(c.row);
    EXPECT_TRUE(PumpUntil([&] { return preview->Notice() == c.notice; })) << c.notice;
    EXPECT_EQ(preview->NoticeHint(), wxString::FromUTF8(c.hint)) << c.notice;
  }
}

// The export's state column says in words what the rows say, and more: a
// camera with nothing wrong is "Online".
TEST_F(StatusWordsTest, TheExportSaysEachCamerasState) {
  CameraInfo nowhere = CachedSimCamera(kLobby);
  SetFieldText(nowhere.IpAddress, "0.0.0.0");
  Open({CachedSimCamera(kLobby), CachedSimCamera(kLocked), CachedSimCamera(kAway), nowhere});
  ASSERT_TRUE(PumpUntil(
      [&] {
        return !IconIsGrey(0) && Status(1) == "Login failed" && Status(2) == "Other subnet" &&
               Status(3) == "Invalid address";
      },
      kDeadline));
  window->export_path = folder.File("site.csv");
  wxKeyEvent press(wxEVT_CHAR_HOOK);
  press.m_keyCode = 'E';
  press.m_controlDown = true;
  press.SetEventObject(list);
  window->ProcessWindowEvent(press);

  std::ifstream file(window->export_path, std::ios::binary);
  std::vector<std::string> states;
  std::string line;
  ASSERT_TRUE(std::getline(file, line));
  EXPECT_TRUE(line.ends_with(",state,command_result\r")) << line;
  while (std::getline(file, line)) {
    ASSERT_TRUE(line.ends_with('\r')) << line;
    line.pop_back();
    // The last two columns: the state and the command result, here none.
    ASSERT_TRUE(line.ends_with(',')) << line;
    line.pop_back();
    states.push_back(line.substr(line.rfind(',') + 1));
  }
  EXPECT_EQ(states, (std::vector<std::string>{"Online", "Login failed", "Other subnet",
                                              "Invalid address"}));
}

}  // namespace
