// The main window driven through its notifications, list and keys. Runs inside
// a private network namespace: the window's engine opens its sockets there.
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/clipbrd.h>
#include <wx/display.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/srchctrl.h>
#include <wx/statbox.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "app/button_states.h"
#include "app/camera_list_columns.h"
#include "app/velarion_dlg.h"
#include "app/window_settings.h"
#include "camera_web/credential_store.h"
#include "dialogs/camera_login_dlg.h"
#include "dialogs/unopened_pages_dlg.h"
#include "discovery/camera_searcher.h"
#include "resources/resource_ids.h"
#include "tests/gui/gui_test_support.h"
#include "tests/gui/scripted_dialogs.h"
#include "tests/support/cache_writer.h"
#include "tests/support/recording_host.h"
#include "tests/support/temp_dir.h"

namespace {

// Addresses end in 100+n, so for these tests ordering by address follows n. Passing "" gives a
// camera with an empty name, and nullptr gives "Cam n".
CameraInfo Camera(int n, const char* name = nullptr) {
  CameraInfo info = EmptyCameraInfo();
  SetFieldText(info.IpAddress, "10.77.1." + std::to_string(100 + n));
  info.WebPort = 80;
  SetFieldText(info.MacAddress, "02:00:00:00:00:0" + std::to_string(n));
  SetFieldText(info.Uuid, "1419D68A-1DDF-11BF-A10F-02000000000" + std::to_string(n));
  SetFieldText(info.Name, name != nullptr ? name : "Cam " + std::to_string(n));
  SetFieldText(info.Model, "Model " + std::to_string(n));
  SetFieldText(info.SerialNumber, "SN" + std::to_string(n));
  SetFieldText(info.FirmwareVersion, "V" + std::to_string(n));
  return info;
}

// Lines that a stand-in browser wrote, one URL per start.
std::vector<std::string> ReadLines(const std::string& path) {
  // A missing file yields an empty vector, which the tests read as no page having been opened.
  std::vector<std::string> lines;
  std::ifstream file(path);
  for (std::string line; std::getline(file, line);) {
    lines.push_back(line);
  }
  return lines;
}

// Answers the window's file dialogs and notes what it would tell the user.
class ScriptedWindow : public CVelarionDlg {
 public:
  using CVelarionDlg::CVelarionDlg;
  // Returned as the chosen export file; the test sets it before pressing Ctrl+E.
  std::string ExportPath;
  std::vector<std::string> UnopenedPages;
  std::vector<wxString> Messages;
  // Every message box returns this, so a test picks the user's answer before triggering the
  // question.
  int Answer = wxOK;

 protected:
  std::optional<std::string> ChooseExportFile() override { return ExportPath; }
  void ShowUnopenedPages(const std::vector<std::string>& urls) override { UnopenedPages = urls; }
  int ShowMessageBox(const wxString& message, long) override {
    Messages.push_back(message);
    return Answer;
  }
};

class MainWindowTest : public testing::Test {
 protected:
  // The script appends its first argument to opened, and the browser variable points at it. Each
  // page the window opens therefore leaves one line, and tests count lines.
  void SetUp() override {
    // Each test starts from the window's first-start layout and order.
    std::remove(WindowSettingsPath().c_str());
    // Pages open in a stand-in browser that notes each URL.
    std::string script = folder.File("browser.sh");
    std::ofstream(script) << "#!/bin/sh\necho \"$1\" >> " << opened << "\n";
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    setenv("VELARION_BROWSER", script.c_str(), 1);
  }

  // Writes the cameras to the cache the window reads at start. It then waits for one row per
  // cached camera and settles, so queued notifications are handled before any check.
  void Open(const std::vector<CameraInfo>& cached) {
    WriteCacheFile(folder.File("velarion.cache"), cached);
    scripted = new ScriptedWindow(folder.File("velarion.bin"), IdleCameraWorker);
    window = scripted;
    window->Show();
    list = static_cast<wxListCtrl*>(window->FindWindow(IDC_CAMERA_LIST));
    ASSERT_TRUE(PumpUntil([&] { return list->GetItemCount() == static_cast<int>(cached.size()); }));
    Settle();
  }
  // Credentials outlive the window, so the defaults are restored and per-camera logins cleared to
  // keep the login test from leaking into others.
  void TearDown() override {
    if (window != nullptr) {
      window->Destroy();
      wxTheApp->Yield(true);
    }
    SetHttpCredential(DefaultHttpCredential());
    SetOwnHttpCredentials({});
  }

  // Handles every notification queued so far.
  void Settle() {
    // Handling one batch of events can queue follow-up ones, so several Yield passes are made
    // instead of one.
    for (int i = 0; i < 5; ++i) {
      wxTheApp->Yield(true);
    }
  }

  // Item data holds the camera id, so tests can follow cameras across sorting and filtering by id
  // rather than by row.
  std::vector<std::int32_t> RowIds() {
    std::vector<std::int32_t> ids;
    for (long row = 0; row < list->GetItemCount(); ++row) {
      ids.push_back(static_cast<std::int32_t>(list->GetItemData(row)));
    }
    return ids;
  }
  long SelectedRow() { return list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); }
  wxString Panel(int id) { return static_cast<wxTextCtrl*>(window->FindWindow(id))->GetValue(); }
  wxString Cell(long row, int column) { return list->GetItemText(row, column); }
  bool Enabled(int id) { return window->FindWindow(id)->IsEnabled(); }

  // Changes the searcher's table under its lock; the list changes only once the resulting
  // notification is handled, so callers Settle.
  std::int32_t AddCamera(const CameraInfo& info, bool selected) {
    CameraTableLock lock(*window->Searcher());
    return ::AddCamera(lock, &info, selected);
  }
  void RemoveCamera(std::int32_t id, bool selected) {
    CameraTableLock lock(*window->Searcher());
    ::RemoveCamera(lock, id, selected);
  }
  // The image index shows online state: the tests expect 0 for a cached, offline camera and 1
  // after CAMERA_ONLINE_CHANGED marks one online.
  int ImageOf(long row) {
    wxListItem item;
    item.SetId(row);
    item.SetMask(wxLIST_MASK_IMAGE);
    list->GetItem(item);
    return item.GetImage();
  }

  std::vector<std::string> Column(int column) {
    std::vector<std::string> cells;
    for (long row = 0; row < list->GetItemCount(); ++row) {
      cells.push_back(Cell(row, column).utf8_string());
    }
    return cells;
  }
  // A click on a column's header, as the list reports it.
  void ClickHeader(int column) {
    // The event is built directly, so no header geometry is involved; the list's handler sorts as
    // for a real click.
    wxListEvent click(wxEVT_LIST_COL_CLICK, IDC_CAMERA_LIST);
    click.SetColumn(column);
    click.SetEventObject(list);
    list->GetEventHandler()->ProcessEvent(click);
  }
  // A key as the window's key hook gets it.
  void Press(int key, int modifiers) {
    wxKeyEvent press(wxEVT_CHAR_HOOK);
    press.m_keyCode = key;
    press.m_controlDown = (modifiers & wxMOD_CONTROL) != 0;
    press.m_shiftDown = (modifiers & wxMOD_SHIFT) != 0;
    press.SetEventObject(list);
    window->ProcessWindowEvent(press);
  }
  // Yields an empty string when the clipboard cannot be opened or holds no text.
  std::string Clipboard() {
    wxClipboardLocker clipboard;
    wxTextDataObject text;
    return !!clipboard && wxTheClipboard->GetData(text) ? text.GetText().utf8_string() : "";
  }

  wxSearchCtrl* FindField() {
    return static_cast<wxSearchCtrl*>(window->FindWindow(IDC_FIND_CAMERA));
  }
  // The caption shows the row count, as "(n)" or "(shown of total)" while a find filter hides
  // rows.
  wxString ListCaption() {
    for (wxWindow* child : window->GetChildren()) {
      if (auto* box = dynamic_cast<wxStaticBox*>(child);
          box && box->GetLabel().StartsWith("Camera List")) {
        return box->GetLabel();
      }
    }
    return "";
  }
  std::vector<std::string> Names() { return Column(kCameraColumn); }
  // Real key presses and clicks reach the window under the pointer: the
  // window gets it first.
  wxUIActionSimulator& User() {
    // The point 20,20 is inside the window, so the simulator's keys reach it.
    input.MouseMove(window->GetScreenRect().GetPosition() + wxPoint(20, 20));
    return input;
  }
  // A real click on the row's Camera cell, with modifiers held.
  void ClickRow(long row, int modifiers = wxMOD_NONE) {
    wxRect rect;
    ASSERT_TRUE(list->GetItemRect(row, rect));
    input.MouseMove(list->ClientToScreen(wxPoint(rect.x + 80, rect.y + rect.height / 2)));
    if (modifiers != wxMOD_NONE) {
      input.KeyDown(modifiers == wxMOD_SHIFT ? WXK_SHIFT : WXK_CONTROL);
    }
    input.MouseClick();
    if (modifiers != wxMOD_NONE) {
      input.KeyUp(modifiers == wxMOD_SHIFT ? WXK_SHIFT : WXK_CONTROL);
    }
    wxTheApp->Yield(true);
  }
  std::vector<long> SelectedRows() {
    std::vector<long> rows;
    // Starting from -1, GetNextItem returns each selected row in ascending order and -1 after the
    // last.
    for (long row = -1;
         (row = list->GetNextItem(row, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED)) != -1;) {
      rows.push_back(row);
    }
    return rows;
  }
  std::vector<long> CheckedRows() {
    std::vector<long> rows;
    for (long row = 0; row < list->GetItemCount(); ++row) {
      if (list->IsItemChecked(row)) {
        rows.push_back(row);
      }
    }
    return rows;
  }
  // The inner block releases the table lock before the notification is posted and handled, then
  // Settle lets the list react to the new name.
  void Rename(std::int32_t id, const char* name) {
    {
      CameraTableLock lock(*window->Searcher());
      SetFieldText(FindCamera(lock, id)->Info.Name, name);
    }
    window->PostCameraNotify(CAMERA_NAME_CHANGED, id);
    Settle();
  }

  wxUIActionSimulator input;
  TempDir folder;
  // Members are initialised in declaration order, so folder must stay above opened for this path
  // to be built from it.
  std::string opened = folder.File("opened.txt");
  CVelarionDlg* window = nullptr;
  ScriptedWindow* scripted = nullptr;
  wxListCtrl* list = nullptr;
};

TEST_F(MainWindowTest, CachedCamerasFillTheListAndTheFirstIsShown) {
  // Camera(2, "") has an empty name, so row 1 is expected to show its address instead.
  Open({Camera(1), Camera(2, ""), Camera(3)});
  ASSERT_EQ(list->GetItemCount(), 3);
  EXPECT_EQ(Cell(0, 1), "Cam 1");
  EXPECT_EQ(Cell(1, 1), "10.77.1.102") << "no name: the address is shown";
  // Cameras loaded from the cache have not been reached yet, so they show the offline image.
  EXPECT_EQ(ImageOf(0), 0) << "cached cameras start offline";
  EXPECT_EQ(SelectedRow(), 0);
  EXPECT_EQ(window->SelectedCameraId(), RowIds()[0]);
  EXPECT_EQ(Panel(IDC_MODEL_NAME), "Model 1");
  EXPECT_EQ(Panel(IDC_IP), "10.77.1.101");
  EXPECT_EQ(Panel(IDC_MAC), "02:00:00:00:00:01");
  EXPECT_EQ(Panel(IDC_SN), "SN1");
  EXPECT_EQ(Panel(IDC_VERSION), "V1");
  EXPECT_TRUE(Enabled(IDC_SEARCH));
  EXPECT_FALSE(window->IsSearchRunning());
  EXPECT_EQ(window->GetTitle(), "Velarion v1.1.4");
  // These controls exist in the window but must stay hidden.
  for (int hidden : {IDC_CAMERA_PROFILE_UPLOAD, IDC_IMAGE_PROFILE_UPLOAD, IDC_TEST}) {
    EXPECT_FALSE(window->FindWindow(hidden)->IsShown()) << hidden;
  }
}

TEST_F(MainWindowTest, RowsShowUtf8NamesAndTheAddressUntilANameIsKnown) {
  Open({Camera(1,
               "Entr\xC3\xA9"
               "e Nord Cam\xC3\xA9ra"),
        Camera(2,
               "Entr\xE9"
               "e Sud")});
  EXPECT_EQ(Cell(0, 1), wxString(L"Entr\u00E9e Nord Cam\u00E9ra"));
  EXPECT_EQ(Cell(1, 1), wxString(L"Entr\u00E9e Sud")) << "not UTF-8: read as Latin-1";
  // A camera that arrives through the searcher follows the same no-name rule as a cached one.
  AddCamera(Camera(3, ""), false);
  Settle();
  ASSERT_EQ(list->GetItemCount(), 3);
  EXPECT_EQ(Cell(2, 1), "10.77.1.103") << "a new camera without a name shows its address";
}

TEST_F(MainWindowTest, AddedAndReplacedCamerasKeepOrMoveTheSelection) {
  Open({Camera(1), Camera(2)});
  std::int32_t first = RowIds()[0];
  std::int32_t added = AddCamera(Camera(3), false);
  Settle();
  EXPECT_EQ(RowIds().back(), added);
  EXPECT_EQ(window->SelectedCameraId(), first) << "code 0 with rows present keeps the selection";

  // The selected camera moves: codes 3, 1, 4.
  RemoveCamera(first, true);
  // After the selected camera is removed, adding a camera with selected=true moves the selection
  // to the new last row and the panel with it.
  std::int32_t replacement = AddCamera(Camera(1, "Moved"), true);
  Settle();
  EXPECT_EQ(RowIds(), (std::vector<std::int32_t>{RowIds()[0], added, replacement}));
  EXPECT_EQ(window->SelectedCameraId(), replacement);
  EXPECT_EQ(SelectedRow(), 2);
  EXPECT_EQ(Cell(2, 1), "Moved");
}

TEST_F(MainWindowTest, RemovingRowsKeepsOrMovesTheSelectionOrClearsThePanel) {
  Open({Camera(1), Camera(2), Camera(3), Camera(4)});
  std::vector<std::int32_t> ids = RowIds();

  // The selection is set programmatically, and Settle lets the selection event update
  // SelectedCameraId.
  list->SetItemState(2, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                     wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
  Settle();
  ASSERT_EQ(window->SelectedCameraId(), ids[2]);
  RemoveCamera(ids[0], false);  // not the selected one: the selection stays where it is
  Settle();
  EXPECT_EQ(window->SelectedCameraId(), ids[2]);
  EXPECT_EQ(SelectedRow(), 1);
  EXPECT_EQ(Panel(IDC_MODEL_NAME), "Model 3");
  // ids now mirrors the three remaining rows, so ids[1] below is the selected Model 3 camera.
  ids.erase(ids.begin());

  RemoveCamera(ids[1], false);  // in the middle: the row that takes its place
  Settle();
  // The middle row of three goes, so the Model 4 camera moves into its place and is selected.
  EXPECT_EQ(window->SelectedCameraId(), ids[2]);
  EXPECT_EQ(Panel(IDC_MODEL_NAME), "Model 4");

  RemoveCamera(ids[2], false);  // at the end: the new last row
  Settle();
  // ids was not trimmed after the middle removal, so ids[0] is the one camera left.
  EXPECT_EQ(window->SelectedCameraId(), ids[0]);

  RemoveCamera(ids[0], false);  // the only row: nothing selected, panel empty
  Settle();
  EXPECT_EQ(list->GetItemCount(), 0);
  EXPECT_EQ(window->SelectedCameraId(), 0);
  EXPECT_EQ(Panel(IDC_MODEL_NAME), "");
  EXPECT_EQ(Panel(IDC_IP), "");
  // With no rows, every row-dependent button is disabled; only Search stays usable.
  for (int id :
       {IDC_SELECT_ALL, IDC_CLEAR_ALL, IDC_ASSIGN_IP, IDC_HOME_PAGE, IDC_FIRMWARE_UPGRADE}) {
    EXPECT_FALSE(Enabled(id)) << id;
  }
  EXPECT_TRUE(Enabled(IDC_SEARCH));
}

TEST_F(MainWindowTest, DetailAndStatusCodesChangeOnlyWhatTheyName) {
  Open({Camera(1), Camera(2)});
  std::vector<std::int32_t> ids = RowIds();
  {
    CameraTableLock lock(*window->Searcher());
    MySearchResult* other = FindCamera(lock, ids[1]);
    SetFieldText(other->Info.Model, "Changed");
    other->Online = 1;
    MySearchResult* selected = FindCamera(lock, ids[0]);
    SetFieldText(selected->Info.SerialNumber, "SN-NEW");
    SetFieldText(selected->Info.Name, "");
  }
  window->PostCameraNotify(CAMERA_MODEL_CHANGED, ids[1]);   // not selected: nothing
  window->PostCameraNotify(CAMERA_SERIAL_CHANGED, ids[0]);  // selected: SN text
  window->PostCameraNotify(CAMERA_NAME_CHANGED, ids[0]);    // empty name: the address
  window->PostCameraNotify(CAMERA_ONLINE_CHANGED, ids[1]);
  window->PostCameraNotify(CAMERA_STATUS_WAITING, ids[0]);
  window->PostCameraNotify(CAMERA_STATUS_FAIL, ids[1]);
  Settle();
  EXPECT_EQ(Panel(IDC_MODEL_NAME), "Model 1");
  EXPECT_EQ(Panel(IDC_SN), "SN-NEW");
  EXPECT_EQ(Cell(0, 1), "10.77.1.101");
  // CAMERA_ONLINE_CHANGED for the second camera switches its row to the online image.
  EXPECT_EQ(ImageOf(1), 1);
  EXPECT_EQ(Cell(0, 2), "Waiting");
  EXPECT_EQ(Cell(1, 2), "Fail");

  // Processing and then Done: the later status replaces the earlier one.
  for (auto code : {CAMERA_STATUS_PROCESSING, CAMERA_STATUS_DONE}) {
    window->PostCameraNotify(code, ids[1]);
    Settle();
  }
  EXPECT_EQ(Cell(1, 2), "Done");
  // CAMERA_STATUS_CLEAR with id 0 empties the status cell of every row.
  window->PostCameraNotify(CAMERA_STATUS_CLEAR, 0);
  Settle();
  EXPECT_EQ(Cell(0, 2), "");
  EXPECT_EQ(Cell(1, 2), "");
}

TEST_F(MainWindowTest, NotificationsForCamerasThatAreGoneAreDropped) {
  Open({Camera(1)});
  std::int32_t gone = AddCamera(Camera(2), false);
  RemoveCamera(gone, false);
  // Posted after the camera left: codes 0, 1, 4 and 8 must not bring it back.
  for (auto code :
       {CAMERA_ADDED, CAMERA_SELECTED_ADDED, CAMERA_NAME_CHANGED, CAMERA_ONLINE_CHANGED}) {
    window->PostCameraNotify(code, gone);
  }
  Settle();
  EXPECT_EQ(list->GetItemCount(), 1);
  EXPECT_EQ(SelectedRow(), 0);
  // Nor do a removal and a status for it, or a code outside the table, change the list.
  window->PostCameraNotify(CAMERA_REMOVED, gone);
  window->PostCameraNotify(CAMERA_STATUS_DONE, gone);
  window->PostCameraNotify(static_cast<CameraNotifyCode>(14), RowIds()[0]);
  Settle();
  EXPECT_EQ(list->GetItemCount(), 1);
  EXPECT_EQ(SelectedRow(), 0);
  EXPECT_EQ(Cell(0, 2), "");
}

TEST_F(MainWindowTest, ButtonStatesFollowTheCheckBoxes) {
  Open({Camera(1)});
  EXPECT_TRUE(Enabled(IDC_SELECT_ALL));
  EXPECT_FALSE(Enabled(IDC_CLEAR_ALL));
  // Per the ButtonStateRule table, one row with one check leaves all four states on.
  list->CheckItem(0, true);  // one of one
  Settle();
  EXPECT_TRUE(Enabled(IDC_SELECT_ALL));
  EXPECT_TRUE(Enabled(IDC_CLEAR_ALL));
  EXPECT_TRUE(Enabled(IDC_ASSIGN_IP));

  AddCamera(Camera(2), false);
  Settle();
  list->CheckItem(1, true);  // two of two
  Settle();
  // Both rows checked: Select All has nothing left to check, and Assign IP is off because it takes
  // at most one checked camera.
  EXPECT_FALSE(Enabled(IDC_SELECT_ALL));
  EXPECT_FALSE(Enabled(IDC_ASSIGN_IP));
  EXPECT_TRUE(Enabled(IDC_HOME_PAGE));

  // The button is triggered through its command event rather than a click.
  wxCommandEvent clear(wxEVT_BUTTON, IDC_CLEAR_ALL);
  window->ProcessWindowEvent(clear);
  Settle();
  EXPECT_FALSE(list->IsItemChecked(0));
  EXPECT_FALSE(Enabled(IDC_CLEAR_ALL));
  EXPECT_TRUE(Enabled(IDC_ASSIGN_IP));
}

TEST_F(MainWindowTest, HomePageOpensTheCheckedCamerasOrElseTheSelectedOne) {
  CameraInfo other_port = Camera(2);
  // Port 8080 must appear in the URL, while port 80 is left out.
  other_port.WebPort = 8080;
  Open({Camera(1), other_port, Camera(3)});
  list->CheckItem(0, true);
  list->CheckItem(1, true);
  wxCommandEvent home_page(wxEVT_BUTTON, IDC_HOME_PAGE);
  window->ProcessWindowEvent(home_page);
  ASSERT_TRUE(PumpUntil([&] { return ReadLines(opened).size() == 2; }));
  std::vector<std::string> urls = ReadLines(opened);
  // Browser launches may finish in any order, so the URLs are compared sorted.
  std::sort(urls.begin(), urls.end());
  EXPECT_EQ(urls, (std::vector<std::string>{"http://10.77.1.101", "http://10.77.1.102:8080"}));

  // Deleting the file resets the line count for the second round.
  std::remove(opened.c_str());
  wxCommandEvent clear_all(wxEVT_BUTTON, IDC_CLEAR_ALL);
  window->ProcessWindowEvent(clear_all);
  window->ProcessWindowEvent(home_page);
  ASSERT_TRUE(PumpUntil([&] { return ReadLines(opened).size() == 1; }));
  EXPECT_EQ(ReadLines(opened)[0], "http://10.77.1.101") << "none checked: the selected camera";
}

TEST_F(MainWindowTest, MoreThanTenPagesAreOpenedOnlyWhenTheUserAgrees) {
  std::vector<CameraInfo> cameras;
  for (int n = 1; n <= 11; ++n) {
    cameras.push_back(Camera(n));
  }
  Open(cameras);
  wxCommandEvent select_all(wxEVT_BUTTON, IDC_SELECT_ALL);
  window->ProcessWindowEvent(select_all);
  wxCommandEvent home_page(wxEVT_BUTTON, IDC_HOME_PAGE);

  // Declining the question must start no browser, so the file is never created.
  scripted->Answer = wxCANCEL;
  window->ProcessWindowEvent(home_page);
  // Eleven checked pages exceed ten, so the window asks first and names the count.
  EXPECT_EQ(scripted->Messages, std::vector<wxString>{"Open 11 camera pages at once?"});
  EXPECT_FALSE(std::filesystem::exists(opened)) << "no browser was started";

  scripted->Answer = wxOK;
  window->ProcessWindowEvent(home_page);
  EXPECT_TRUE(PumpUntil([&] { return ReadLines(opened).size() == 11; }));
}

TEST_F(MainWindowTest, DoubleClickOnEmptySpaceOpensTheLastSelectedCamerasPage) {
  Open({Camera(1), Camera(2)});
  list->SetItemState(1, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                     wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
  Settle();
  wxUIActionSimulator mouse;
  // Well below the two rows, inside the list.
  mouse.MouseMove(list->GetScreenRect().GetBottomLeft() + wxPoint(60, -40));
  mouse.MouseDblClick();
  ASSERT_TRUE(PumpUntil([&] { return ReadLines(opened).size() == 1; }));
  // Row 1 was the last selected, so its camera's page is the one opened.
  EXPECT_EQ(ReadLines(opened)[0], "http://10.77.1.102");
}

TEST_F(MainWindowTest, AHeaderClickSortsTheRowsAndArrivingRowsTakeTheirPlace) {
  Open({Camera(5), Camera(1, "beta"), Camera(3, "Alpha")});
  const std::int32_t selected = window->SelectedCameraId();
  ClickHeader(kIpAddressColumn);
  ASSERT_TRUE(PumpUntil([&] { return Cell(0, kIpAddressColumn) == "10.77.1.101"; }));
  EXPECT_EQ(Column(kIpAddressColumn),
            (std::vector<std::string>{"10.77.1.101", "10.77.1.103", "10.77.1.105"}));
  // The selection follows the camera id, not the row number, through the re-sort.
  EXPECT_EQ(window->SelectedCameraId(), selected);
  EXPECT_EQ(RowIds()[SelectedRow()], selected) << "the selected camera's row stays selected";

  CameraInfo tenth = Camera(2);
  SetFieldText(tenth.IpAddress, "10.77.1.20");  // before .101 as a number, after it as a text
  AddCamera(tenth, false);
  ASSERT_TRUE(PumpUntil([&] { return list->GetItemCount() == 4; }));
  Settle();
  EXPECT_EQ(Column(kIpAddressColumn),
            (std::vector<std::string>{"10.77.1.20", "10.77.1.101", "10.77.1.103", "10.77.1.105"}));
  wxStaticBox* caption = nullptr;
  for (wxWindow* child : window->GetChildren()) {
    if (auto* box = dynamic_cast<wxStaticBox*>(child);
        box && box->GetLabel().StartsWith("Camera")) {
      caption = box;
    }
  }
  ASSERT_NE(caption, nullptr);
  // The caption counts the camera that arrived after sorting.
  EXPECT_EQ(caption->GetLabel(), "Camera List (4)");

  ClickHeader(kCameraColumn);
  // Name order ignores case, so "beta" sorts before "Cam 2". A second click on the same header
  // reverses the order.
  ASSERT_TRUE(PumpUntil([&] { return Cell(0, kCameraColumn) == "Alpha"; }));
  EXPECT_EQ(Column(kCameraColumn), (std::vector<std::string>{"Alpha", "beta", "Cam 2", "Cam 5"}));
  ClickHeader(kCameraColumn);
  ASSERT_TRUE(PumpUntil([&] { return Cell(0, kCameraColumn) == "Cam 5"; }));
  EXPECT_EQ(Column(kCameraColumn), (std::vector<std::string>{"Cam 5", "Cam 2", "beta", "Alpha"}));
}

TEST_F(MainWindowTest, ShortcutsAndTheContextMenuActOnTheRows) {
  Open({Camera(1), Camera(2), Camera(3)});
  // Ctrl+A checks every row, Ctrl+Shift+A clears them, and Ctrl+C copies the selected camera's
  // address (row 0 after Open).
  Press('A', wxMOD_CONTROL);
  EXPECT_TRUE(list->IsItemChecked(0) && list->IsItemChecked(1) && list->IsItemChecked(2));
  Press('A', wxMOD_CONTROL | wxMOD_SHIFT);
  EXPECT_FALSE(list->IsItemChecked(0) || list->IsItemChecked(1) || list->IsItemChecked(2));
  Press('C', wxMOD_CONTROL);
  EXPECT_EQ(Clipboard(), "10.77.1.101");

  list->CheckItem(0, true);
  list->CheckItem(1, true);
  // The menu is built on demand, and its enabled items follow the same rules as the buttons.
  std::unique_ptr<wxMenu> menu = window->CreateCameraListMenu();
  EXPECT_TRUE(menu->IsEnabled(IDM_OPEN_HOME_PAGE));
  EXPECT_TRUE(menu->IsEnabled(IDM_COPY_MAC_ADDRESS));
  EXPECT_FALSE(menu->IsEnabled(IDM_ASSIGN_IP)) << "two checked: as the Assign IP button";
  EXPECT_TRUE(menu->IsEnabled(IDM_FIRMWARE_UPGRADE));
  wxCommandEvent copy_mac(wxEVT_MENU, IDM_COPY_MAC_ADDRESS);
  window->ProcessWindowEvent(copy_mac);
  EXPECT_EQ(Clipboard(), "02:00:00:00:00:01");

  // The buttons' tool tips name their keys.
  for (const auto& [id, key] :
       {std::pair{IDC_SEARCH, "(F5)"}, std::pair{IDC_SELECT_ALL, "(Ctrl+A)"},
        std::pair{IDC_CLEAR_ALL, "(Ctrl+Shift+A)"}}) {
    // Each tool tip must end with the button's shortcut in parentheses.
    EXPECT_TRUE(window->FindWindow(id)->GetToolTipText().EndsWith(key)) << id;
  }
}

TEST_F(MainWindowTest, TheListAndThePreviewTakeTheRoomAndTheWindowIsRememberedAsLeft) {
  Open({Camera(1)});
  // From the template's layout, the smallest (the first start opens wider).
  window->SetClientSize(wxSize(1, 1));
  Settle();
  const wxSize smallest = window->GetClientSize();
  wxWindow* preview = window->FindWindow(IDC_PREVIEW);
  wxWindow* model = window->FindWindow(IDC_MODEL_NAME);
  const wxRect list_before = list->GetRect();
  const wxRect preview_before = preview->GetRect();
  const wxRect model_before = model->GetRect();

  // Of the 300 extra pixels of width, 100 go to the preview and 200 to the list, which shifts
  // right by the preview's 100. Both take all 200 of the extra height, and the information panel
  // moves down 200.
  window->SetClientSize(smallest + wxSize(300, 200));
  ASSERT_TRUE(PumpUntil([&] { return list->GetRect() != list_before; }));
  EXPECT_EQ(list->GetSize(), list_before.GetSize() + wxSize(200, 200));
  EXPECT_EQ(list->GetPosition(), list_before.GetPosition() + wxPoint(100, 0));
  EXPECT_EQ(preview->GetSize(), preview_before.GetSize() + wxSize(100, 200));
  EXPECT_EQ(model->GetRect(),
            wxRect(model_before.GetPosition() + wxPoint(0, 200), model_before.GetSize()))
      << "the information panel keeps its size";

  // Shrinking below the smallest size is refused and leaves the window at the template size.
  window->SetClientSize(smallest - wxSize(100, 100));
  wxTheApp->Yield(true);
  EXPECT_EQ(window->GetClientSize(), smallest) << "the template's layout is the smallest";

  window->SetClientSize(smallest + wxSize(300, 200));
  // A widened column and the larger size must both be saved when the window is destroyed.
  list->SetColumnWidth(kMacAddressColumn, 150);
  Settle();
  const wxSize left_size = window->GetSize();
  window->Destroy();
  window = nullptr;
  wxTheApp->Yield(true);
  // A new window reading the same saved settings restores the size and the column width; TearDown
  // destroys it through window.
  window = new CVelarionDlg(folder.File("velarion.bin"), IdleCameraWorker);
  list = static_cast<wxListCtrl*>(window->FindWindow(IDC_CAMERA_LIST));
  EXPECT_EQ(window->GetSize(), left_size);
  EXPECT_EQ(list->GetColumnWidth(kMacAddressColumn), 150);
}

TEST_F(MainWindowTest, TheSortIsRememberedAndTheSelectedCameraStaysInSight) {
  std::vector<CameraInfo> cameras;
  for (int n = 1; n <= 60; ++n) {
    cameras.push_back(Camera(n));
  }
  Open(cameras);
  // A row is in sight when it lies between the top visible item and the last row the page can
  // show.
  auto in_sight = [&](long row) {
    return row >= list->GetTopItem() && row < list->GetTopItem() + list->GetCountPerPage();
  };
  const std::int32_t first = RowIds()[0];
  ASSERT_EQ(window->SelectedCameraId(), first);
  ClickHeader(kIpAddressColumn);
  // The first click sorts ascending and the second descending, which puts the first-address camera
  // last, out of the initial view.
  ClickHeader(kIpAddressColumn);  // descending: the selected camera goes to the end
  ASSERT_TRUE(PumpUntil([&] { return RowIds().back() == first; }));
  EXPECT_TRUE(in_sight(list->GetItemCount() - 1)) << "top row " << list->GetTopItem();

  window->Destroy();
  window = nullptr;
  wxTheApp->Yield(true);
  // Settings were removed only at the start of the test, so reopening restores the saved
  // descending address sort.
  Open(cameras);
  EXPECT_EQ(Cell(0, kIpAddressColumn), "10.77.1.160") << "still by address, descending";
  EXPECT_EQ(Cell(59, kIpAddressColumn), "10.77.1.101");
}

TEST_F(MainWindowTest, TheFirstStartShowsEveryColumnAndAWindowOffItsScreenComesBack) {
  Open({Camera(1)});
  int columns = 0;
  for (int column = 0; column < list->GetColumnCount(); ++column) {
    columns += list->GetColumnWidth(column);
  }
  // Every column in sight, or the window as wide as the screen's work area.
  const wxRect area = wxDisplay(wxDisplay::GetFromWindow(window)).GetClientArea();
  // Either all column widths fit in the list, or the first start widened the window to the full
  // work-area width.
  EXPECT_TRUE(columns <= list->GetClientSize().x || window->GetSize().x == area.width)
      << "columns " << columns << ", list " << list->GetClientSize().x << ", window "
      << window->GetSize().x;
  EXPECT_GT(window->GetClientSize().x, window->GetMinClientSize().x) << "wider than the template";

  // Left partly off the screen (by hand, or on a larger screen): back on it.
  const wxRect left(-300, 40, window->GetSize().x, window->GetSize().y);
  window->Destroy();
  window = nullptr;
  wxTheApp->Yield(true);
  WindowSettings settings;
  settings.NormalRect = left;
  ASSERT_TRUE(WriteWindowSettings(WindowSettingsPath(), settings));
  Open({Camera(1)});
  EXPECT_EQ(window->GetPosition(), wxPoint(0, 40));
}

TEST_F(MainWindowTest, WithoutABrowserThePagesAddressesAreShown) {
  // The browser path does not exist, so every launch fails and the URLs go to ShowUnopenedPages
  // instead.
  setenv("VELARION_BROWSER", folder.File("no-such-browser").c_str(), 1);
  Open({Camera(1), Camera(2)});
  list->CheckItem(0, true);
  list->CheckItem(1, true);
  wxCommandEvent home_page(wxEVT_BUTTON, IDC_HOME_PAGE);
  window->ProcessWindowEvent(home_page);
  EXPECT_EQ(scripted->UnopenedPages,
            (std::vector<std::string>{"http://10.77.1.101", "http://10.77.1.102"}));

  // What the user is shown: the addresses, ready to be copied.
  CUnopenedPagesDlg shown(window, scripted->UnopenedPages);
  EXPECT_EQ(shown.AddressText(), "http://10.77.1.101\nhttp://10.77.1.102");
  Click(shown, IDC_COPY_ADDRESSES);
  EXPECT_EQ(Clipboard(), "http://10.77.1.101\nhttp://10.77.1.102");
}

TEST_F(MainWindowTest, ExportWritesEveryRowInTheOrderShown) {
  std::vector<CameraInfo> cameras;
  for (int n = 1; n <= 60; ++n) {
    // Camera 7's name holds a comma and quotes so the CSV quoting is exercised.
    cameras.push_back(Camera(n, n == 7 ? "Gate, \"north\"" : nullptr));
  }
  Open(cameras);
  ClickHeader(kIpAddressColumn);
  // Descending by address, so the first data line is Cam 60 and the last is Cam 1.
  ClickHeader(kIpAddressColumn);  // descending
  scripted->ExportPath = folder.File("site.csv");
  Press('E', wxMOD_CONTROL);

  std::ifstream file(scripted->ExportPath, std::ios::binary);
  std::string csv((std::istreambuf_iterator<char>(file)), {});
  std::vector<std::string> lines;
  // Each line is cut at CRLF; anything after the last CRLF is dropped, so 61 means a heading plus
  // 60 rows, each ending in CRLF.
  for (std::size_t start = 0, end; (end = csv.find("\r\n", start)) != std::string::npos;
       start = end + 2) {
    lines.push_back(csv.substr(start, end - start));
  }
  ASSERT_EQ(lines.size(), 61u);
  EXPECT_EQ(lines[0],
            "name,address,port,mac,uuid,model,serial_number,firmware_version,dhcp,net_ip,net_mask,"
            "gateway,dns1,dns2,state,command_result");
  EXPECT_TRUE(lines[1].starts_with("Cam 60,10.77.1.160,80,")) << lines[1];
  // Cameras from the cache that nothing has reached yet, and no command: both empty.
  EXPECT_TRUE(lines[1].ends_with(",,")) << lines[1];
  EXPECT_TRUE(lines[60].starts_with("Cam 1,10.77.1.101,80,")) << lines[60];
  EXPECT_TRUE(lines[54].starts_with("\"Gate, \"\"north\"\"\",10.77.1.107,")) << lines[54];

  // The folder does not exist, so writing fails and exactly one message names the path.
  scripted->ExportPath = folder.File("missing-folder/site.csv");
  Press('E', wxMOD_CONTROL);
  ASSERT_EQ(scripted->Messages.size(), 1u);
  EXPECT_TRUE(scripted->Messages[0].Contains("missing-folder/site.csv")) << scripted->Messages[0];
}

TEST_F(MainWindowTest, CameraLoginAppliesAtOnceAndIsRememberedOnlyWhenAsked) {
  Open({Camera(1)});
  const std::string file = HttpCredentialFilePath();
  const std::string cameras_file = CameraCredentialFilePath();
  // OnModal fills and confirms the login dialog when Ctrl+L opens it, and Ran confirms it did
  // open.
  auto log_in = [&](const char* user, const char* password, bool remember,
                    bool every_camera = true) {
    OnModal<CCameraLoginDlg> answer([&](CCameraLoginDlg& dialog) {
      static_cast<wxTextCtrl*>(dialog.FindWindow(IDC_USER_NAME))->SetValue(user);
      static_cast<wxTextCtrl*>(dialog.FindWindow(IDC_PASSWORD))->SetValue(password);
      static_cast<wxCheckBox*>(dialog.FindWindow(IDC_FOR_EVERY_CAMERA))->SetValue(every_camera);
      static_cast<wxCheckBox*>(dialog.FindWindow(IDC_REMEMBER))->SetValue(remember);
      Click(dialog, wxID_OK);
    });
    Press('L', wxMOD_CONTROL);
    EXPECT_TRUE(answer.Ran());
  };
  log_in("installer", "s3cret", true);
  EXPECT_EQ(CurrentHttpCredential().UserName, "installer");
  EXPECT_EQ(CurrentHttpCredential().Password, "s3cret");
  EXPECT_EQ(ReadHttpCredentialFile(file).Credential.Password, "s3cret");
  // The saved login file may be read and written by its owner only.
  EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

  EXPECT_FALSE(std::filesystem::exists(cameras_file)) << "no camera has a login of its own";

  // The selected camera's own login goes to the second file; the default stays.
  const std::string mac(FieldText(Camera(1).MacAddress));
  // With every_camera false, the login is kept for the selected camera under its MAC, and the
  // default login and its file are left alone.
  log_in("porter", "own", true, false);
  EXPECT_EQ(CurrentHttpCredential().UserName, "installer");
  EXPECT_EQ(ReadHttpCredentialFile(file).Credential.Password, "s3cret");
  EXPECT_EQ(ReadCameraCredentialFile(cameras_file).Entries,
            (CameraCredentials{{mac, {"porter", "own"}}}));
  EXPECT_EQ(std::filesystem::status(cameras_file).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

  // A login for every camera that is not remembered replaces the current login, overrides the
  // camera's own, and deletes both saved files.
  log_in("operator", "other", false);
  EXPECT_EQ(CurrentHttpCredential().UserName, "operator");
  EXPECT_EQ(HttpCredentialFor(mac).UserName, "operator") << "its own login gave way";
  EXPECT_FALSE(std::filesystem::exists(file)) << "not remembered: the kept one goes";
  EXPECT_FALSE(std::filesystem::exists(cameras_file));
}

TEST_F(MainWindowTest, TypingInTheFindFieldFiltersTheRowsAndEscapeEmptiesItThenCloses) {
  std::vector<CameraInfo> cameras;
  for (const char* name : {"Lobby east", "Gate", "lobby west", "Garage", "Roof"}) {
    cameras.push_back(Camera(static_cast<int>(cameras.size()) + 1, name));
  }
  Open(cameras);
  window->Raise();
  list->SetFocus();
  EXPECT_EQ(ListCaption(), "Camera List (5)");

  // Real keys through User, so Ctrl+F goes through the window's key handling to move focus to the
  // find field.
  User().Char('f', wxMOD_CONTROL);
  ASSERT_TRUE(PumpUntil([&] { return window->FindFocus() == FindField(); })) << "Ctrl+F";
  // Matching ignores case: "LOBBY" keeps "Lobby east" and "lobby west".
  input.Text("LOBBY");
  ASSERT_TRUE(PumpUntil([&] { return list->GetItemCount() == 2; }));
  EXPECT_EQ(Names(), (std::vector<std::string>{"Lobby east", "lobby west"}));
  EXPECT_EQ(ListCaption(), "Camera List (2 of 5)");

  // Five Backspaces erase "LOBBY". The MAC text that follows matches only camera 4, so the find
  // also searches MAC addresses.
  for (int i = 0; i < 5; ++i) {
    input.Char(WXK_BACK);
  }
  input.Text("02:00:00:00:00:04");
  ASSERT_TRUE(PumpUntil([&] { return Names() == std::vector<std::string>{"Garage"}; }));
  EXPECT_EQ(ListCaption(), "Camera List (1 of 5)");

  input.Char(WXK_ESCAPE);
  ASSERT_TRUE(PumpUntil([&] { return list->GetItemCount() == 5; })) << "Escape empties the field";
  EXPECT_EQ(FindField()->GetValue(), "");
  EXPECT_EQ(ListCaption(), "Camera List (5)");
  EXPECT_EQ(Names(),
            (std::vector<std::string>{"Lobby east", "Gate", "lobby west", "Garage", "Roof"}))
      << "the rows come back in their order";
  EXPECT_TRUE(window->IsShown()) << "the first Escape only empties the field";

  input.Char(WXK_ESCAPE);
  EXPECT_TRUE(PumpUntil([&] { return !window->IsShown(); })) << "an empty field's Escape closes";
}

TEST_F(MainWindowTest, RowsFollowTheFindAsCamerasComeChangeAndGo) {
  Open({Camera(1, "Lobby 1"), Camera(2, "Gate"), Camera(3, "Lobby 3")});
  const std::vector<std::int32_t> ids = RowIds();
  list->SetItemState(1, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                     wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
  Settle();
  ASSERT_EQ(window->SelectedCameraId(), ids[1]);
  list->CheckItem(1, true);
  // The Gate row is checked and given a Done status before the filter hides it, to see both
  // survive.
  window->PostCameraNotify(CAMERA_STATUS_DONE, ids[1]);
  Settle();

  FindField()->SetValue("lobby");
  Settle();
  EXPECT_EQ(RowIds(), (std::vector<std::int32_t>{ids[0], ids[2]}));
  EXPECT_EQ(window->SelectedCameraId(), 0) << "the panel does not show a camera the list hides";
  EXPECT_EQ(Panel(IDC_MODEL_NAME), "");
  EXPECT_FALSE(Enabled(IDC_CLEAR_ALL)) << "the checked camera is hidden";

  // Cameras arriving while filtered appear only if they match; the caption counts all five.
  const std::int32_t yard = AddCamera(Camera(4, "Yard"), false);
  const std::int32_t lobby4 = AddCamera(Camera(5, "Lobby 5"), false);
  Settle();
  EXPECT_EQ(RowIds(), (std::vector<std::int32_t>{ids[0], ids[2], lobby4})) << "Yard is not shown";
  EXPECT_EQ(ListCaption(), "Camera List (3 of 5)");

  Rename(yard, "Lobby yard");  // a name read later
  // The renamed camera now matches and appears in its place by arrival order, before lobby4.
  // Renaming Hall out of the match hides it.
  EXPECT_EQ(RowIds(), (std::vector<std::int32_t>{ids[0], ids[2], yard, lobby4}));
  Rename(ids[0], "Hall");
  EXPECT_EQ(RowIds(), (std::vector<std::int32_t>{ids[2], yard, lobby4}));
  window->PostCameraNotify(CAMERA_STATUS_FAIL, ids[0]);  // hidden: kept for later
  RemoveCamera(ids[0], false);
  Settle();
  // The removed hidden camera no longer counts toward the total.
  EXPECT_EQ(ListCaption(), "Camera List (3 of 4)");

  FindField()->Clear();
  Settle();
  EXPECT_EQ(RowIds(), (std::vector<std::int32_t>{ids[1], ids[2], yard, lobby4}));
  EXPECT_TRUE(list->IsItemChecked(0)) << "the check mark waited for the row";
  EXPECT_EQ(Cell(0, kStatusColumn), "Done") << "and so did the command's result";
  EXPECT_EQ(ListCaption(), "Camera List (4)");
}

TEST_F(MainWindowTest, SelectAllAndTheCommandsActOnTheRowsShown) {
  Open({Camera(1, "Lobby 1"), Camera(2, "Gate"), Camera(3, "Lobby 3"), Camera(4, "Roof")});
  list->CheckItem(3, true);  // Roof: checked, then hidden
  FindField()->SetValue("lobby");
  Settle();
  ASSERT_EQ(list->GetItemCount(), 2);
  // Ctrl+A checks only the two rows shown.
  Press('A', wxMOD_CONTROL);
  EXPECT_EQ(CheckedRows(), (std::vector<long>{0, 1}));
  EXPECT_FALSE(Enabled(IDC_SELECT_ALL)) << "every row shown is checked";

  wxCommandEvent home_page(wxEVT_BUTTON, IDC_HOME_PAGE);
  window->ProcessWindowEvent(home_page);
  ASSERT_TRUE(PumpUntil([&] { return ReadLines(opened).size() == 2; }));
  std::vector<std::string> urls = ReadLines(opened);
  std::sort(urls.begin(), urls.end());
  EXPECT_EQ(urls, (std::vector<std::string>{"http://10.77.1.101", "http://10.77.1.103"}))
      << "the hidden checked camera's page is not opened";

  scripted->ExportPath = folder.File("shown.csv");
  Press('E', wxMOD_CONTROL);
  // The CSV lines end in CRLF, so each line read here keeps a trailing carriage return; the
  // starts_with checks are not affected.
  std::vector<std::string> lines = ReadLines(scripted->ExportPath);
  ASSERT_EQ(lines.size(), 3u) << "the heading and the rows shown";
  EXPECT_TRUE(lines[1].starts_with("Lobby 1,")) << lines[1];
  EXPECT_TRUE(lines[2].starts_with("Lobby 3,")) << lines[2];

  FindField()->Clear();
  Settle();
  // After clearing the filter, rows 0 and 2 are the two lobby cameras and row 3 is Roof; Gate
  // stays unchecked.
  EXPECT_EQ(CheckedRows(), (std::vector<long>{0, 2, 3})) << "the hidden row's check mark is kept";
}

TEST_F(MainWindowTest, ShiftClickAndShiftDownSelectSeveralRowsAndSpaceChecksThemAll) {
  Open({Camera(1), Camera(2), Camera(3), Camera(4), Camera(5)});
  window->Raise();
  ClickRow(0);
  ASSERT_TRUE(PumpUntil([&] { return SelectedRows() == std::vector<long>{0}; }));
  // Shift-click extends the selection from the earlier click to row 2.
  ClickRow(2, wxMOD_SHIFT);
  ASSERT_TRUE(PumpUntil([&] { return SelectedRows() == std::vector<long>{0, 1, 2}; }));
  EXPECT_EQ(window->SelectedCameraId(), RowIds()[2]) << "the panel follows the focused row";
  EXPECT_EQ(Panel(IDC_MODEL_NAME), "Model 3");

  // Space checks every selected row, not only the focused one.
  input.Char(WXK_SPACE);
  ASSERT_TRUE(PumpUntil([&] { return CheckedRows() == std::vector<long>{0, 1, 2}; }));
  input.Char(WXK_DOWN, wxMOD_SHIFT);
  ASSERT_TRUE(PumpUntil([&] { return SelectedRows() == std::vector<long>{0, 1, 2, 3}; }));
  EXPECT_EQ(Panel(IDC_MODEL_NAME), "Model 4");
  input.Char(WXK_SPACE);  // the focused row is not checked: every selected one is checked
  ASSERT_TRUE(PumpUntil([&] { return CheckedRows() == std::vector<long>{0, 1, 2, 3}; }));
  // With every selected row checked, Space unchecks them all.
  input.Char(WXK_SPACE);
  ASSERT_TRUE(PumpUntil([&] { return CheckedRows().empty(); }));

  // Ctrl-click adds row 4 to the selection.
  ClickRow(4, wxMOD_CONTROL);
  ASSERT_TRUE(PumpUntil([&] { return SelectedRows() == std::vector<long>{0, 1, 2, 3, 4}; }));
  // None checked: Home Page opens the page of every selected camera.
  wxCommandEvent home_page(wxEVT_BUTTON, IDC_HOME_PAGE);
  window->ProcessWindowEvent(home_page);
  EXPECT_TRUE(PumpUntil([&] { return ReadLines(opened).size() == 5; }));
}

TEST(CameraListOrder, TableOfCells) {
  struct Case {
    CellOrder order;
    const char* a;
    const char* b;
    int ascending;  // the sign of the comparison, ascending
    int descending;
  };
  for (const Case& c : {
           // Addresses compare as numbers, text ignores case, and numbers compare by value; an
           // empty or unparsable address sorts last in both directions.
           Case{CellOrder::Address, "10.0.0.9", "10.0.0.10", -1, 1},
           Case{CellOrder::Address, "9.255.255.255", "10.0.0.0", -1, 1},
           Case{CellOrder::Address, "", "10.0.0.1", 1, 1},  // empty last both ways
           Case{CellOrder::Address, "not.an.address", "10.0.0.1", 1, 1},
           Case{CellOrder::Text, "alpha", "Beta", -1, 1},
           Case{CellOrder::Text, "CAM", "cam", 0, 0},
           Case{CellOrder::Text, "", "a", 1, 1},
           Case{CellOrder::Number, "80", "8080", -1, 1},
           Case{CellOrder::Number, "554", "80", 1, -1},
       }) {
    auto sign = [](int value) { return (value > 0) - (value < 0); };
    EXPECT_EQ(sign(CompareCells(c.order, c.a, c.b, true)), c.ascending) << c.a << " " << c.b;
    EXPECT_EQ(sign(CompareCells(c.order, c.a, c.b, false)), c.descending) << c.a << " " << c.b;
  }
}

TEST(ButtonStateRule, TableOfRowsAndChecks) {
  struct Case {
    int rows, checked;
    ButtonStates expected;
  };
  for (const Case& c :
       {Case{0, 0, {false, false, false, false}}, Case{3, 0, {true, false, true, true}},
        Case{1, 1, {true, true, true, true}}, Case{3, 1, {true, true, true, true}},
        Case{3, 2, {true, true, false, true}}, Case{2, 2, {false, true, false, true}}}) {
    // The expected states are compared as a whole for each pair of row and checked counts.
    EXPECT_EQ(ComputeButtonStates(c.rows, c.checked), c.expected) << c.rows << "/" << c.checked;
  }
}

TEST_F(MainWindowTest, EnterIsIgnoredAndEscapeClosesAndSavesTheCache) {
  Open({Camera(1), Camera(2)});
  // Hidden first so that ShowModal can show it again as a modal window.
  window->Hide();
  std::string cache = folder.File("velarion.cache");
  // The cache is deleted, so a file present after closing must have been written on close.
  std::remove(cache.c_str());

  bool enter_sent = false;
  // Runs once the modal loop has started; the nested CallAfter runs after Enter has been handled,
  // checks the window is still modal, then sends Escape.
  window->CallAfter([&] {
    // Keys go to the focused window: the list, as after a click on it.
    list->SetFocus();
    wxUIActionSimulator keys;
    keys.MouseMove(list->GetScreenRect().GetPosition() + wxPoint(20, 40));
    keys.Char(WXK_RETURN);
    enter_sent = true;
    window->CallAfter([&] {
      EXPECT_TRUE(window->IsModal()) << "Enter closed the window";
      wxUIActionSimulator().Char(WXK_ESCAPE);
    });
  });
  // A guard: a window that Escape does not close ends the test, failing it.
  wxTimer guard;
  guard.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    ADD_FAILURE() << "Escape did not close the window";
    window->EndModal(wxID_ABORT);
  });
  // Ten seconds for the modal loop to end before the guard aborts it.
  guard.StartOnce(10000);
  // Escape ends the modal loop with wxID_CANCEL.
  EXPECT_EQ(window->ShowModal(), wxID_CANCEL);
  guard.Stop();
  EXPECT_TRUE(enter_sent);
  EXPECT_TRUE(ReadLines(opened).empty()) << "Enter opened a page";

  window->Destroy();
  window = nullptr;
  wxTheApp->Yield(true);
  std::ifstream saved(cache, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(saved)), {});
  // An exact size catches a cache that was only partly written on close.
  EXPECT_EQ(bytes.size(), 2u + 2 * 1400);
}

}  // namespace
