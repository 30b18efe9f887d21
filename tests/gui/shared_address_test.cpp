// Cameras that share one address (new cameras often ship with the same factory
// address), searched and readdressed in the main window against the simulated
// cameras of tests/gui/labs/shared_address_cameras.json.
#include <wx/listctrl.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/velarion_dlg.h"
#include "camera_web/camera_info_worker.h"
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
    window = new CVelarionDlg(folder.File("velarion.bin"), CameraInfoThreadProc);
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

  long RowOf(int camera_index) {
    std::vector<Row> rows = Rows();
    for (std::size_t row = 0; row < rows.size(); ++row) {
      if (FieldText(rows[row].Info.MacAddress) == identities[camera_index].Mac) {
        return static_cast<long>(row);
      }
    }
    return -1;
  }

  TempDir folder;
  std::vector<SimCameraIdentity> identities;
  CVelarionDlg* window = nullptr;
  wxListCtrl* list = nullptr;
};

TEST_F(SharedAddressTest, EachCameraIsOneRecordOfItsOwnAndAssignIpMovesExactlyThatCamera) {
  // The search ends once every camera has one record with its own details; the
  // three at the shared address take theirs from their vendor replies.
  DoneWhen<CSearchDlg> done([&] { return EachCameraOnceWithItsOwnDetails(); });
  Click(*window, IDC_SEARCH);
  ASSERT_TRUE(done.Done());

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
  const long state = wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED;
  list->SetItemState(row, state, state);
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

}  // namespace
