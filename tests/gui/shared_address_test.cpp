// Cameras that share one address (new cameras often ship with the same factory
// address), searched and readdressed in the main window against the simulated
// cameras of tests/gui/labs/shared_address_cameras.json.
#include <wx/listctrl.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/velarion_dlg.h"
#include "camera_web/camera_info_worker.h"
#include "controls/picture_ctrl.h"
#include "dialogs/search_dlg.h"
#include "discovery/camera_searcher.h"
#include "tests/gui/gui_test_support.h"
#include "tests/gui/scripted_dialogs.h"
#include "tests/support/sim_camera.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace std::chrono_literals;

constexpr auto kDeadline = 20s;
constexpr const char* kSharedAddress = "10.77.1.50";
constexpr const char* kConflict = "IP conflict";

// The lab's cameras: three at the shared address, two at their own.
struct LabCamera {
  int Index;
  const char* Model;
  const char* Serial;
  bool Shared;
};
const std::vector<LabCamera> kCameras = {{0, "TW-A", "SN-TWIN-A", true},
                                         {1, "TW-B", "SN-TWIN-B", true},
                                         {2, "TW-C", "SN-TWIN-C", true},
                                         {3, "SG-D", "SN-SINGLE-D", false},
                                         {4, "SG-E", "SN-SINGLE-E", false}};
constexpr int kReaddressed = 1;

// The main window with the user's answers scripted: message boxes are answered
// OK and noted, and the open-file dialog picks the test's file.
class ScriptedWindow : public CVelarionDlg {
 public:
  using CVelarionDlg::CVelarionDlg;
  std::vector<wxString> messages;
  std::optional<std::string> firmware_file;

 protected:
  int ShowMessageBox(const wxString& message, long) override {
    messages.push_back(message);
    return wxOK;
  }
  std::optional<std::string> ChooseFirmwareFile() override { return firmware_file; }
};

struct Row {
  std::int32_t Id;
  CameraInfo Info;
  std::int32_t Online;
  wxString Status;
};

class SharedAddressTest : public testing::Test {
 protected:
  void SetUp() override {
    for (const LabCamera& camera : kCameras) {
      std::optional<SimCameraIdentity> identity = SimCameraIdentityOf(camera.Index);
      ASSERT_TRUE(identity) << "camera " << camera.Index;
      identities.push_back(*identity);
    }
    // A cache without cameras: no automatic search.
    std::ofstream(folder.File("velarion.cache"), std::ios::binary).write("\0\0", 2);
    // Pages open in a stand-in browser that notes each URL.
    std::string script = folder.File("browser.sh");
    std::ofstream(script) << "#!/bin/sh\necho \"$1\" >> " << opened << "\n";
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    setenv("VELARION_BROWSER", script.c_str(), 1);
    window = new ScriptedWindow(folder.File("velarion.bin"), CameraInfoThreadProc);
    window->Show();
    list = static_cast<wxListCtrl*>(window->FindWindow(IDC_CAMERA_LIST));
  }
  void TearDown() override {
    if (window != nullptr) {
      window->Destroy();
      wxTheApp->Yield(true);
    }
    // The cameras saw nothing but the program's exact requests.
    EXPECT_EQ(SimRefusals(true), std::vector<std::string>{});
  }

  // Every row with its camera's record, in list order; a row whose camera has
  // left the table has Id 0.
  std::vector<Row> Rows() {
    std::vector<Row> rows;
    CameraTableLock lock(*window->Searcher());
    for (long row = 0; row < list->GetItemCount(); ++row) {
      auto id = static_cast<std::int32_t>(list->GetItemData(row));
      const MySearchResult* record = FindCamera(lock, id);
      rows.push_back({record ? id : 0, record ? record->Info : EmptyCameraInfo(),
                      record ? record->Online.load() : 0, list->GetItemText(row, 2)});
    }
    return rows;
  }

  // The lab camera whose MAC the record has, or null.
  const LabCamera* CameraOf(const CameraInfo& info) {
    for (std::size_t i = 0; i < kCameras.size(); ++i) {
      if (FieldText(info.MacAddress) == identities[i].Mac) {
        return &kCameras[i];
      }
    }
    return nullptr;
  }

  // Whether the record's identity and details are all its own camera's.
  bool BelongsToOneCamera(const CameraInfo& info) {
    const LabCamera* camera = CameraOf(info);
    return camera != nullptr && FieldText(info.Uuid) == identities[camera->Index].Uuid &&
           FieldText(info.SerialNumber) == camera->Serial && FieldText(info.Model) == camera->Model;
  }

  // One record per lab camera, each with its own camera's identity and details.
  bool EachCameraOnceWithItsOwnDetails() {
    std::vector<Row> rows = Rows();
    std::map<const LabCamera*, int> seen;
    for (const Row& row : rows) {
      if (row.Id == 0 || !BelongsToOneCamera(row.Info)) {
        return false;
      }
      ++seen[CameraOf(row.Info)];
    }
    return rows.size() == kCameras.size() && seen.size() == kCameras.size();
  }

  // Whether the camera shares its address with another of the lab's cameras now
  // (an earlier test of the lab may have given one its own address).
  bool SharesAddress(int camera_index) {
    return std::count_if(identities.begin(), identities.end(), [&](const SimCameraIdentity& other) {
             return other.Address == identities[camera_index].Address;
           }) > 1;
  }

  long RowOf(int camera_index) {
    std::vector<Row> rows = Rows();
    for (std::size_t row = 0; row < rows.size(); ++row) {
      if (FieldText(rows[row].Info.MacAddress) == identities[camera_index].Mac) {
        return static_cast<long>(row);
      }
    }
    return -1;
  }

  void Search() {
    // The search ends once every camera has one record with its own details; the
    // three at the shared address take theirs from their vendor replies.
    DoneWhen<CSearchDlg> done([&] { return EachCameraOnceWithItsOwnDetails(); });
    Click(*window, IDC_SEARCH);
    ASSERT_TRUE(done.Done());
  }

  TempDir folder;
  std::string opened = folder.File("opened.txt");
  std::vector<SimCameraIdentity> identities;
  ScriptedWindow* window = nullptr;
  wxListCtrl* list = nullptr;
};

TEST_F(SharedAddressTest, EachCameraIsOneRecordOfItsOwnAndAssignIpMovesExactlyThatCamera) {
  Search();

  std::vector<Row> rows = Rows();
  ASSERT_EQ(rows.size(), kCameras.size());
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(FieldText(row.Info.MacAddress)));
    EXPECT_TRUE(BelongsToOneCamera(row.Info));
    const bool shared = CameraOf(row.Info)->Shared;
    EXPECT_EQ(FieldText(row.Info.IpAddress) == kSharedAddress, shared);
  }
  ASSERT_TRUE(PumpUntil([&] {
    for (const Row& row : Rows()) {
      if (row.Status != (CameraOf(row.Info)->Shared ? kConflict : "")) {
        return false;
      }
    }
    return true;
  }));
  {
    std::ifstream cache(folder.File("velarion.cache"), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(cache)), {});
    EXPECT_EQ(bytes.size(), 2 + kCameras.size() * sizeof(CameraInfo));
    EXPECT_EQ(bytes.substr(0, 2), std::string("\x05\x00", 2));
  }

  // Some camera at the shared address answers its web port, so the record shows
  // online; still the settings go by broadcast, to this camera's MAC alone.
  long row = RowOf(kReaddressed);
  ASSERT_NE(row, -1);
  ASSERT_TRUE(PumpUntil([&] { return Rows()[RowOf(kReaddressed)].Online == 1; }, kDeadline));
  const std::int32_t old_id = Rows()[row].Id;
  SelectOnly(*list, row);
  ASSERT_TRUE(PumpUntil([&] { return window->SelectedCameraId() == old_id; }));
  for (const LabCamera& camera : kCameras) {
    SimCameraRequests(camera.Index, true);
    SimCameraDatagrams(camera.Index, true);
  }
  OnModal<CIPAddressConfigurationDlg> user([](CIPAddressConfigurationDlg& dialog) {
    ChooseStatic(dialog, {"10.77.1.61", "255.255.255.0", "10.77.1.1", "10.77.1.1", "0.0.0.0"});
  });
  Click(*window, IDC_ASSIGN_IP);
  ASSERT_TRUE(user.Ran());

  EXPECT_TRUE(
      PumpUntil([&] { return SimCameraIdentityOf(kReaddressed)->Address == "10.77.1.61"; }));
  for (const LabCamera& camera : kCameras) {
    SCOPED_TRACE("camera " + std::to_string(camera.Index));
    for (const std::string& request : SimCameraRequests(camera.Index)) {
      EXPECT_FALSE(request.starts_with("GET /cgi-bin/set_ipaddr.cgi")) << request;
    }
    EXPECT_EQ(SimCameraDatagrams(camera.Index).size(), camera.Index == kReaddressed ? 1u : 0u);
    if (camera.Index != kReaddressed) {
      EXPECT_EQ(SimCameraIdentityOf(camera.Index)->Address, identities[camera.Index].Address);
    }
  }
  // Its record moved with it; the other two still share their address.
  ASSERT_TRUE(PumpUntil([&] {
    std::vector<Row> now = Rows();
    return now.size() == kCameras.size() && now.back().Id != old_id && now.back().Status == "Done";
  }));
  rows = Rows();
  EXPECT_EQ(FieldText(rows.back().Info.MacAddress), identities[kReaddressed].Mac);
  EXPECT_EQ(FieldText(rows.back().Info.IpAddress), "10.77.1.61");
  EXPECT_TRUE(PumpUntil([&] {
    std::vector<Row> now = Rows();
    for (std::size_t i = 0; i + 1 < now.size(); ++i) {
      bool shared = FieldText(now[i].Info.IpAddress) == kSharedAddress;
      if (now[i].Status != (shared ? kConflict : "")) {
        return false;
      }
    }
    return true;
  }));
}

// Whatever talks HTTP to "the camera at an address" may reach any of the
// cameras there: upload, preview and home page leave such cameras out and say why.
TEST_F(SharedAddressTest, FirmwarePreviewAndHomePageLeaveOutCamerasAtASharedAddress) {
  Search();
  for (long row = 0; row < list->GetItemCount(); ++row) {
    list->CheckItem(row, true);
  }
  for (const LabCamera& camera : kCameras) {
    SimCameraUploads(camera.Index, true);
  }
  const std::string firmware = folder.File("fw.bin");
  std::ofstream(firmware, std::ios::binary) << std::string(5000, 'f');
  window->firmware_file = firmware;

  const auto shared = std::count_if(kCameras.begin(), kCameras.end(), [&](const LabCamera& camera) {
    return SharesAddress(camera.Index);
  });
  ASSERT_GE(shared, 2);
  Click(*window, IDC_FIRMWARE_UPGRADE);
  ASSERT_EQ(window->messages.size(), 3u);
  EXPECT_TRUE(window->messages[0].StartsWith(std::to_string(shared) +
                                             " of the 5 chosen cameras share their IP address"))
      << window->messages[0];
  EXPECT_TRUE(window->messages[1].StartsWith("IP Camera will upgrade firmware, are you sure?"))
      << window->messages[1];
  EXPECT_TRUE(window->messages[2].EndsWith(" left out for an IP conflict.")) << window->messages[2];
  EXPECT_TRUE(PumpUntil(
      [&] {
        for (const Row& row : Rows()) {
          if (row.Status != (SharesAddress(CameraOf(row.Info)->Index) ? kConflict : "Done")) {
            return false;
          }
        }
        return true;
      },
      kDeadline));
  for (const LabCamera& camera : kCameras) {
    SCOPED_TRACE("camera " + std::to_string(camera.Index));
    EXPECT_EQ(SimCameraUploads(camera.Index).size(), SharesAddress(camera.Index) ? 0u : 1u);
  }

  // The preview of a camera at the shared address shows no picture of whichever
  // device answers there, but says why.
  for (long row = 0; row < list->GetItemCount(); ++row) {
    list->CheckItem(row, false);
  }
  for (const LabCamera& camera : kCameras) {
    SimCameraRequests(camera.Index, true);
  }
  const long twin = RowOf(0);
  const long state = wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED;
  list->SetItemState(twin, state, state);
  auto* preview = static_cast<CPictureCtrl*>(window->FindWindow(IDC_PREVIEW));
  ASSERT_TRUE(PumpUntil([&] { return preview->Notice() == kConflict; }));

  // Its home page is not opened; a single camera's is.
  window->messages.clear();
  list->CheckItem(twin, true);
  list->CheckItem(RowOf(3), true);
  Click(*window, IDC_HOME_PAGE);
  ASSERT_EQ(window->messages.size(), 1u);
  EXPECT_NE(window->messages[0].Find("other cameras answer at the same address"), wxNOT_FOUND)
      << window->messages[0];
  ASSERT_TRUE(PumpUntil([&] { return std::filesystem::exists(opened); }, kDeadline));
  std::ifstream urls(opened);
  std::string url;
  std::getline(urls, url);
  EXPECT_EQ(url, "http://" + identities[3].Address);
  for (const LabCamera& camera : kCameras) {
    if (!SharesAddress(camera.Index)) {
      continue;
    }
    for (const std::string& request : SimCameraRequests(camera.Index)) {
      EXPECT_FALSE(request.starts_with("GET /cgi-bin/get_snapshot.cgi")) << camera.Index;
    }
  }
}

}  // namespace
