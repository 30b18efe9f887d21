// Assign IP (to one camera or to the checked ones) and Firmware Upgrade in the
// main window, against the simulated
// cameras of a private lab: the window runs its real camera workers, and the
// cameras say what they received.
#include <wx/checkbox.h>
#include <wx/listctrl.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <utility>

#include <gtest/gtest.h>

#include "app/velarion_dlg.h"
#include "camera_web/camera_info_worker.h"
#include "camera_web/credential_store.h"
#include "controls/ip_address_ctrl.h"
#include "controls/picture_ctrl.h"
#include "dialogs/batch_ip_address_dlg.h"
#include "dialogs/camera_login_dlg.h"
#include "dialogs/firmware_upgrade_dlg.h"
#include "dialogs/ip_address_configuration_dlg.h"
#include "discovery/camera_searcher.h"
#include "platform/ipv4.h"
#include "resources/resource_ids.h"
#include "tests/gui/gui_test_support.h"
#include "tests/gui/scripted_dialogs.h"
#include "tests/support/cache_writer.h"
#include "tests/support/sim_camera.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace std::chrono_literals;

// The lab's cameras (tests/gui/labs/commands_cameras.json), one or more per test.
enum LabCamera {
  kLobby,
  kYard,
  kAttic,  // web interface refused: reached by broadcast only
  kVault,
  kPorch,
  kCellar,  // web interface refused
  kShed,
  kTower,  // takes an upload and never answers
  kGate,
  kMill,
  kPier,
  kDock,  // web interface refused
  kQuay,
  kBarn,
  kKiln,  // at 10.77.1.92
  kSilo,
  kWeir,
  kWharf,
  kLocked,  // refuses the default password
  kAway,    // on another subnet, answering the vendor search only
  kField,   // at 10.77.1.30, its settings changed one field at a time
};

constexpr auto kDeadline = 15s;

// The settings requests a camera received, whole. Its other requests are left
// out: the camera's new information worker may already ask it for details.
std::vector<std::string> SettingsRequests(LabCamera camera) {
  std::vector<std::string> settings;
  for (const std::string& request : SimCameraRequests(camera)) {
    if (request.starts_with("GET /cgi-bin/set_ipaddr.cgi")) {
      settings.push_back(request);
    }
  }
  return settings;
}

// The settings the camera has taken: netip, netmask, gateway, dnsip1, dnsip2.
std::vector<std::string> TakenSettings(LabCamera camera) {
  const std::string response = SimCameraSettings(camera);
  std::vector<std::string> taken;
  for (const char* key : {"netip", "netmask", "gateway", "dnsip1", "dnsip2"}) {
    taken.push_back(SimResponseValue(response, key).value_or("(none)"));
  }
  return taken;
}

// A row as the user sees it: its camera's address and its status.
using ShownRow = std::pair<std::string, std::string>;

// The main window with the user's answers scripted: message boxes are answered
// and noted, and the open-file dialog picks the test's file.
class ScriptedWindow : public CVelarionDlg {
 public:
  using CVelarionDlg::CVelarionDlg;

  std::vector<wxString> messages;
  int answer = wxOK;
  std::optional<std::string> firmware_file;

 protected:
  int ShowMessageBox(const wxString& message, long) override {
    messages.push_back(message);
    return answer;
  }
  std::optional<std::string> ChooseFirmwareFile() override { return firmware_file; }
};

class CommandsTest : public testing::Test {
 protected:
  void Open(const std::vector<LabCamera>& cameras) {
    std::vector<CameraInfo> cached;
    for (LabCamera camera : cameras) {
      cached.push_back(CachedSimCamera(camera));
    }
    WriteCacheFile(folder.File("velarion.cache"), cached);
    window = new ScriptedWindow(folder.File("velarion.bin"), CameraInfoThreadProc);
    window->Show();
    list = static_cast<wxListCtrl*>(window->FindWindow(IDC_CAMERA_LIST));
    ASSERT_TRUE(PumpUntil([&] { return list->GetItemCount() == static_cast<int>(cameras.size()); },
                          kDeadline));
  }
  void TearDown() override {
    if (window != nullptr) {
      window->Destroy();
      wxTheApp->Yield(true);
    }
    // The cameras saw nothing but the program's exact requests.
    EXPECT_EQ(SimRefusals(true), std::vector<std::string>{});
    // Logins given in a test stay in it.
    SetHttpCredential(DefaultHttpCredential());
    SetOwnHttpCredentials({});
  }

  std::int32_t RowId(long row) { return static_cast<std::int32_t>(list->GetItemData(row)); }
  wxString Status(long row) { return list->GetItemText(row, 2); }
  std::optional<CameraInfo> Record(std::int32_t id, std::int32_t* online = nullptr) {
    CameraTableLock lock(*window->Searcher());
    const MySearchResult* record = FindCamera(lock, id);
    if (record == nullptr) {
      return std::nullopt;
    }
    if (online != nullptr) {
      *online = record->Online;
    }
    return record->Info;
  }
  // The camera's worker has read its settings (and, unless it is refused, reached
  // it): the second DNS server is the last of its ten questions, so no question
  // of this round is still on its way to the camera.
  bool Ready(long row, bool reachable = true) {
    std::int32_t online = 0;
    std::optional<CameraInfo> info = Record(RowId(row), &online);
    return info && (!reachable || (online == 1 && !FieldText(info->DnsIp2).empty()));
  }
  // Every row, top to bottom.
  std::vector<ShownRow> Rows() {
    std::vector<ShownRow> rows;
    for (long row = 0; row < list->GetItemCount(); ++row) {
      std::optional<CameraInfo> info = Record(RowId(row));
      rows.emplace_back(info ? std::string(FieldText(info->IpAddress)) : "(gone)",
                        Status(row).utf8_string());
    }
    return rows;
  }
  void Select(long row) {
    SelectOnly(*list, row);
    ASSERT_TRUE(PumpUntil([&] { return window->SelectedCameraId() == RowId(row); }));
  }

  TempDir folder;
  ScriptedWindow* window = nullptr;
  wxListCtrl* list = nullptr;
};

TEST_F(CommandsTest, AssignIpOverHttpMovesTheCameraAndItsRecord) {
  Open({kPorch, kLobby});
  ASSERT_TRUE(PumpUntil([&] { return Ready(1); }, kDeadline));
  Select(1);
  const std::int32_t old_id = RowId(1);
  SimCameraRequests(kLobby, true);

  OnModal<CIPAddressConfigurationDlg> user([](CIPAddressConfigurationDlg& dialog) {
    EXPECT_EQ(dialog.UseDhcp, 0);
    ChooseStatic(dialog, {"10.77.1.60", "255.255.255.0", "10.77.1.1", "10.77.1.2", "10.77.1.3"});
  });
  Click(*window, IDC_ASSIGN_IP);
  ASSERT_TRUE(user.Ran());

  EXPECT_EQ(
      SettingsRequests(kLobby),
      std::vector<std::string>{"GET /cgi-bin/set_ipaddr.cgi?netip=10.77.1.60&netmask=255.255.255.0"
                               "&gateway=10.77.1.1&dnsip1=10.77.1.2&dnsip2=10.77.1.3 HTTP/1.1\r\n"
                               "HOST: 10.77.1.10:80\r\n"
                               "Authorization: Basic YWRtaW46YWRtaW4=\r\n"
                               "\r\n"});
  // The old row goes; the camera's new record is selected at the end and shows Done.
  ASSERT_TRUE(PumpUntil([&] { return list->GetItemCount() == 2 && RowId(1) != old_id; }));
  EXPECT_EQ(window->SelectedCameraId(), RowId(1));
  EXPECT_TRUE(PumpUntil([&] { return Status(1) == "Done"; }));
  std::optional<CameraInfo> moved = Record(RowId(1));
  ASSERT_TRUE(moved);
  EXPECT_EQ(FieldText(moved->IpAddress), "10.77.1.60");
  EXPECT_EQ(FieldText(moved->DnsIp2), "10.77.1.3");
  // The camera took its new address, and its new worker reaches it there.
  EXPECT_TRUE(PumpUntil(
      [&] { return SimCameraIdentityOf(kLobby)->Address == "10.77.1.60" && Ready(1); }, kDeadline));

  window->Destroy();
  window = nullptr;
  wxTheApp->Yield(true);
  std::ifstream cache(folder.File("velarion.cache"), std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(cache)), {});
  ASSERT_EQ(bytes.size(), 2u + 2 * sizeof(CameraInfo));
  EXPECT_EQ(std::string(bytes.c_str() + 2 + sizeof(CameraInfo)), "10.77.1.60");
}

TEST_F(CommandsTest, AnUnchangedConfigurationSendsNothing) {
  Open({kLobby});
  ASSERT_TRUE(PumpUntil([&] { return Ready(0); }, kDeadline));
  SimCameraRequests(kLobby, true);
  OnModal<CIPAddressConfigurationDlg> user(
      [](CIPAddressConfigurationDlg& dialog) { Click(dialog, wxID_OK); });
  Click(*window, IDC_ASSIGN_IP);
  ASSERT_TRUE(user.Ran());
  EXPECT_EQ(window->messages, std::vector<wxString>{"Configuration not changed!"});
  EXPECT_TRUE(SimCameraRequests(kLobby).empty());
  EXPECT_EQ(Status(0), "");
}

// Any one setting that differs from the camera's is a change: each of the six
// alone sends the settings (in turn, on one camera, each from the settings the
// one before left).
TEST_F(CommandsTest, EachSettingChangedAloneIsSent) {
  Open({kField});
  struct Case {
    int Field;  // the address field changed, or 0: DHCP switched on
    const char* Value;
    const char* RequestLine;
  };
  const Case cases[] = {
      {IDC_GATEWAY_VALUE, "10.77.1.126",
       "GET /cgi-bin/set_ipaddr.cgi?netip=10.77.1.30&netmask=255.255.255.0&gateway=10.77.1.126"
       "&dnsip1=10.77.1.1&dnsip2=0.0.0.0 HTTP/1.1"},
      {IDC_DNS1_VALUE, "10.77.1.53",
       "GET /cgi-bin/set_ipaddr.cgi?netip=10.77.1.30&netmask=255.255.255.0&gateway=10.77.1.126"
       "&dnsip1=10.77.1.53&dnsip2=0.0.0.0 HTTP/1.1"},
      {IDC_DNS2_VALUE, "10.77.1.54",
       "GET /cgi-bin/set_ipaddr.cgi?netip=10.77.1.30&netmask=255.255.255.0&gateway=10.77.1.126"
       "&dnsip1=10.77.1.53&dnsip2=10.77.1.54 HTTP/1.1"},
      {IDC_NETMASK_VALUE, "255.255.255.128",
       "GET /cgi-bin/set_ipaddr.cgi?netip=10.77.1.30&netmask=255.255.255.128&gateway=10.77.1.126"
       "&dnsip1=10.77.1.53&dnsip2=10.77.1.54 HTTP/1.1"},
      {IDC_IP_VALUE, "10.77.1.70",
       "GET /cgi-bin/set_ipaddr.cgi?netip=10.77.1.70&netmask=255.255.255.128&gateway=10.77.1.126"
       "&dnsip1=10.77.1.53&dnsip2=10.77.1.54 HTTP/1.1"},
      {0, "", "GET /cgi-bin/set_ipaddr.cgi?dhcpenable=1 HTTP/1.1"},
  };
  for (const Case& change : cases) {
    SCOPED_TRACE(change.RequestLine);
    // The camera's worker reaches it (at its new address): the settings go over HTTP.
    ASSERT_TRUE(PumpUntil([&] { return Ready(0); }, kDeadline));
    const std::int32_t old_id = RowId(0);
    SimCameraRequests(kField, true);
    OnModal<CIPAddressConfigurationDlg> user([&](CIPAddressConfigurationDlg& dialog) {
      if (change.Field == 0) {
        ChooseDhcp(dialog);
        return;
      }
      dialog.Field(change.Field)
          ->SetAddress(platform::HostOrderOf(platform::ParseIpv4(change.Value).value()));
      Click(dialog, wxID_OK);
    });
    Click(*window, IDC_ASSIGN_IP);
    ASSERT_TRUE(user.Ran());
    EXPECT_EQ(window->messages, std::vector<wxString>{});
    const std::vector<std::string> settings = SettingsRequests(kField);
    ASSERT_EQ(settings.size(), 1u);
    EXPECT_EQ(settings[0].substr(0, settings[0].find("\r\n")), change.RequestLine);
    ASSERT_TRUE(PumpUntil([&] { return RowId(0) != old_id && Status(0) == "Done"; }));
  }
}

TEST_F(CommandsTest, DhcpSendsTheFlagAloneAndProbesForTheCameraForTwentySeconds) {
  Open({kYard});
  ASSERT_TRUE(PumpUntil([&] { return Ready(0); }, kDeadline));
  const std::string former_address(FieldText(Record(RowId(0))->NetIp));
  SimCameraRequests(kYard, true);

  OnModal<CIPAddressConfigurationDlg> user(ChooseDhcp);
  Click(*window, IDC_ASSIGN_IP);
  ASSERT_TRUE(user.Ran());
  const auto assigned = std::chrono::steady_clock::now();
  const SimDiscoveryCounts before = SimCameraCounts(kYard).value();

  const std::vector<std::string> settings = SettingsRequests(kYard);
  ASSERT_EQ(settings.size(), 1u);
  EXPECT_EQ(settings[0].substr(0, settings[0].find("\r\n")),
            "GET /cgi-bin/set_ipaddr.cgi?dhcpenable=1 HTTP/1.1");
  ASSERT_TRUE(PumpUntil([&] { return Status(0) == "Done"; }));
  EXPECT_EQ(FieldText(Record(RowId(0))->IpAddress), former_address)
      << "the new record stays where the camera was reached";

  // The probes come back after 4.5 s, every 2.75 s, and stop after 20 s.
  auto searches = [&] { return SimCameraCounts(kYard)->VendorSearches - before.VendorSearches; };
  ASSERT_TRUE(PumpUntil([&] { return searches() > 0; }, 8s));
  const auto first_round = std::chrono::steady_clock::now() - assigned;
  EXPECT_GE(first_round, 4400ms);
  // The camera moved to its DHCP address: the probes find it there.
  EXPECT_TRUE(PumpUntil(
      [&] {
        for (long row = 0; row < list->GetItemCount(); ++row) {
          std::optional<CameraInfo> info = Record(RowId(row));
          if (info && FieldText(info->IpAddress) == "10.77.1.201") {
            return true;
          }
        }
        return false;
      },
      10s));
  ASSERT_TRUE(PumpUntil([&] { return std::chrono::steady_clock::now() - assigned > 21s; }, 25s));
  const int rounds = searches();
  EXPECT_GE(rounds, 5);
  EXPECT_LE(rounds, 7);
  ASSERT_FALSE(PumpUntil([&] { return searches() > rounds; }, 3500ms)) << "probes after 20 s";
}

TEST_F(CommandsTest, ACameraWithoutWebInterfaceIsChangedByBroadcast) {
  Open({kAttic});
  ASSERT_TRUE(PumpUntil([&] { return Ready(0, false); }, kDeadline));
  const std::int32_t old_id = RowId(0);
  const std::string mac(FieldText(Record(old_id)->MacAddress));
  SimCameraDatagrams(kAttic, true);

  OnModal<CIPAddressConfigurationDlg> user([](CIPAddressConfigurationDlg& dialog) {
    ChooseStatic(dialog, {"10.77.1.62", "255.255.255.0", "10.77.1.1", "8.8.8.8", "0.0.0.0"});
  });
  Click(*window, IDC_ASSIGN_IP);
  ASSERT_TRUE(user.Ran());

  std::vector<std::string> datagrams;
  ASSERT_TRUE(PumpUntil([&] { return !(datagrams = SimCameraDatagrams(kAttic)).empty(); }));
  ASSERT_EQ(datagrams.size(), 1u);
  const std::string& sent = datagrams[0];
  ASSERT_EQ(sent.size(), 57u);
  EXPECT_EQ(sent.substr(0, 10), std::string("\x14\x19\xD6\x8A\x1D\xDF\x11\xBF\xA1\x0F", 10));
  EXPECT_EQ(FormatMacText({reinterpret_cast<const std::uint8_t*>(sent.data()) + 10, 6}), mac);
  EXPECT_EQ(sent.substr(22, 2), std::string("\x00\x21", 2));
  EXPECT_EQ(sent.substr(24), std::string("\x02\x02\x00"
                                         "\x02\x03\x0A\x4D\x01\x3E"
                                         "\x02\x04\xFF\xFF\xFF\x00"
                                         "\x02\x05\x0A\x4D\x01\x01"
                                         "\x02\x06\x08\x08\x08\x08"
                                         "\x02\x07\x00\x00\x00\x00",
                                         33));
  ASSERT_TRUE(PumpUntil([&] { return RowId(0) != old_id && Status(0) == "Done"; }));
  EXPECT_EQ(FieldText(Record(RowId(0))->IpAddress), "10.77.1.62");
  EXPECT_TRUE(
      PumpUntil([&] { return SimCameraIdentityOf(kAttic)->Address == "10.77.1.62"; }, kDeadline));
}

TEST_F(CommandsTest, WhileACameraNeverAnswersTheWindowStaysAliveAndClosingEndsTheWorker) {
  Open({kVault});
  ASSERT_TRUE(PumpUntil([&] { return Ready(0); }, kDeadline));
  ASSERT_TRUE(SetSimCameraOptions(kVault, R"({"http_fault": "blackhole"})"));

  // Timers keep running during the wait, the controls take no input, and the
  // close box ends the worker.
  int ticks = 0;
  bool list_disabled = false;
  wxTimer ticker;
  ticker.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    list_disabled = list_disabled || !list->IsEnabled();
    if (++ticks == 20) {
      window->Close();
    }
  });
  OnModal<CIPAddressConfigurationDlg> user([&](CIPAddressConfigurationDlg& dialog) {
    ticker.Start(50);
    ChooseStatic(dialog, {"10.77.1.63", "255.255.255.0", "10.77.1.1", "10.77.1.1", "0.0.0.0"});
  });
  Click(*window, IDC_ASSIGN_IP);
  ticker.Stop();
  ASSERT_TRUE(user.Ran());
  EXPECT_GE(ticks, 20);
  EXPECT_TRUE(list_disabled);
  EXPECT_TRUE(list->IsEnabled());
  ASSERT_TRUE(PumpUntil([&] { return Status(0) == "Fail"; }));
  EXPECT_EQ(SimCameraIdentityOf(kVault)->Address, "10.77.1.13") << "the camera was not changed";
  ASSERT_TRUE(SetSimCameraOptions(kVault, R"({"http_fault": "none"})"));
}

TEST_F(CommandsTest, ABatchGivesTheCheckedCamerasConsecutiveFreeAddressesInRowOrder) {
  // Kiln is not checked and holds 10.77.1.92; Dock takes no web requests.
  Open({kKiln, kMill, kPier, kDock, kQuay, kBarn});
  // The start values come from Mill's settings; its worker reads DnsIp2 last.
  auto mill_read = [&] {
    std::optional<CameraInfo> info = Record(RowId(1));
    return info && !FieldText(info->DnsIp2).empty();
  };
  ASSERT_TRUE(PumpUntil(
      [&] {
        return Ready(0) && mill_read() && Ready(2) && Ready(3, false) && Ready(4) && Ready(5);
      },
      kDeadline));
  for (long row = 1; row < 6; ++row) {
    list->CheckItem(row, true);
  }
  Select(2);
  SimCameraDatagrams(kDock, true);

  OnModal<CBatchIPAddressDlg> user([](CBatchIPAddressDlg& dialog) {
    // It starts from the first checked camera's settings.
    EXPECT_EQ(dialog.CameraCount, 5u);
    EXPECT_EQ(platform::FormatIpv4(dialog.IpValue), SimCameraIdentityOf(kMill)->Address);
    EXPECT_EQ(platform::FormatIpv4(dialog.NetmaskValue), "255.255.255.0");
    EXPECT_EQ(platform::FormatIpv4(dialog.GatewayValue), TakenSettings(kMill)[2]);
    ChooseBatch(dialog, {"10.77.1.90", "255.255.255.0", "10.77.1.1", "10.77.1.2", "10.77.1.3"});
  });
  window->AssignIpToCheckedCameras();
  ASSERT_TRUE(user.Ran());

  const std::pair<LabCamera, std::string> moves[] = {{kMill, "10.77.1.90"},
                                                     {kPier, "10.77.1.91"},
                                                     {kDock, "10.77.1.93"},
                                                     {kQuay, "10.77.1.94"},
                                                     {kBarn, "10.77.1.95"}};
  for (const auto& [camera, address] : moves) {
    SCOPED_TRACE(camera);
    EXPECT_TRUE(
        PumpUntil([&] { return SimCameraIdentityOf(camera)->Address == address; }, kDeadline));
    EXPECT_EQ(TakenSettings(camera),
              (std::vector<std::string>{address, "255.255.255.0", "10.77.1.1", "10.77.1.2",
                                        "10.77.1.3"}));
  }
  EXPECT_EQ(SimCameraDatagrams(kDock).size(), 1u) << "Dock is changed by the broadcast";
  // Each moved camera's new record takes its row's place at the end, Done;
  // the selected one stays selected.
  const std::vector<ShownRow> expected = {{"10.77.1.92", ""},     {"10.77.1.90", "Done"},
                                          {"10.77.1.91", "Done"}, {"10.77.1.93", "Done"},
                                          {"10.77.1.94", "Done"}, {"10.77.1.95", "Done"}};
  EXPECT_TRUE(PumpUntil([&] { return Rows() == expected; })) << testing::PrintToString(Rows());
  EXPECT_EQ(window->SelectedCameraId(), RowId(2));
  // No row is checked any more: Assign IP is back.
  EXPECT_TRUE(window->FindWindow(IDC_ASSIGN_IP)->IsEnabled());
}

TEST_F(CommandsTest, ClosingTheWindowStopsABatchAndTheRestAreNotSent) {
  Open({kSilo, kWeir, kWharf});
  ASSERT_TRUE(PumpUntil([&] { return Ready(0) && Ready(1) && Ready(2); }, kDeadline));
  const std::string weir = SimCameraIdentityOf(kWeir)->Address;
  const std::string wharf = SimCameraIdentityOf(kWharf)->Address;
  for (long row = 0; row < 3; ++row) {
    list->CheckItem(row, true);
  }
  ASSERT_TRUE(SetSimCameraOptions(kWeir, R"({"http_fault": "blackhole"})"));

  // While Weir is waited for, the user sees how far the batch has come, and
  // closes the window (after 5 s at the latest, so that the wait ends).
  std::vector<ShownRow> while_waiting;
  int ticks = 0;
  wxTimer ticker;
  ticker.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    const std::vector<ShownRow> rows = Rows();
    const bool silo_done = !list->IsEnabled() && !rows.empty() && rows.back().second == "Done";
    if (while_waiting.empty() && (silo_done || ++ticks == 250)) {
      while_waiting = rows;
      window->Close();
    }
  });
  OnModal<CBatchIPAddressDlg> user([&](CBatchIPAddressDlg& dialog) {
    ticker.Start(20);
    ChooseBatch(dialog, {"10.77.1.100", "255.255.255.0", "10.77.1.1", "10.77.1.1", "0.0.0.0"});
  });
  window->AssignIpToCheckedCameras();
  ticker.Stop();
  ASSERT_TRUE(user.Ran());
  EXPECT_EQ(while_waiting, (std::vector<ShownRow>{
                               {weir, "Waiting"}, {wharf, "Waiting"}, {"10.77.1.100", "Done"}}));
  // Weir was being waited for; Wharf was never tried.
  const std::vector<ShownRow> expected = {
      {weir, "Fail"}, {wharf, "Not sent"}, {"10.77.1.100", "Done"}};
  EXPECT_TRUE(PumpUntil([&] { return Rows() == expected; })) << testing::PrintToString(Rows());
  EXPECT_EQ(SimCameraIdentityOf(kSilo)->Address, "10.77.1.100");
  EXPECT_EQ(TakenSettings(kWeir)[0], weir);
  EXPECT_EQ(TakenSettings(kWharf)[0], wharf);
  // Their rows stay checked, for another try.
  EXPECT_TRUE(list->IsItemChecked(0) && list->IsItemChecked(1));
  ASSERT_TRUE(SetSimCameraOptions(kWeir, R"({"http_fault": "none"})"));
}

// A firmware file of size bytes in the test's folder.
std::string WriteFirmware(const TempDir& folder, const std::string& name, std::size_t size) {
  std::string path = folder.File(name);
  std::ofstream file(path, std::ios::binary);
  std::mt19937 random(7);
  for (std::size_t i = 0; i < size; ++i) {
    file.put(static_cast<char>(random() & 0xFF));
  }
  return path;
}

TEST_F(CommandsTest, FirmwareGoesToEachCheckedCameraInTurnAndTheDialogClosesItself) {
  Open({kPorch, kCellar, kShed});
  ASSERT_TRUE(PumpUntil([&] { return Ready(0) && Ready(1, false) && Ready(2); }, kDeadline));
  for (long row = 0; row < 3; ++row) {
    list->CheckItem(row, true);
  }
  SimCameraUploads(kPorch, true);
  SimCameraUploads(kShed, true);
  window->firmware_file = WriteFirmware(folder, "ipc-2100.bin", 200000);

  wxString shown_count;
  OnModal<CFirmwareUpgradeDlg> watch([&](CFirmwareUpgradeDlg& dialog) {
    // Notes the camera count until the dialog goes.
    auto* count = static_cast<wxStaticText*>(dialog.FindWindow(IDC_CAMERA_COUNT));
    dialog.Bind(wxEVT_IDLE, [&, count](wxIdleEvent& event) {
      shown_count = count->GetLabel();
      event.Skip();
    });
  });
  Click(*window, IDC_FIRMWARE_UPGRADE);
  ASSERT_TRUE(watch.Ran());
  // The question names the file and the models it goes to (Cellar's was never
  // read), and the end says what happened.
  EXPECT_EQ(window->messages,
            (std::vector<wxString>{wxString::FromUTF8("IP Camera will upgrade firmware, are you "
                                                      "sure?\n\nFile: ipc-2100.bin\n3 cameras: "
                                                      "IPC-2100 \u00D72, unknown model"),
                                   "2 cameras took the file, 1 failed."}));
  EXPECT_EQ(shown_count, "3 / 3");
  ASSERT_TRUE(
      PumpUntil([&] { return Status(0) == "Done" && Status(1) == "Fail" && Status(2) == "Done"; }));
  for (LabCamera camera : {kPorch, kShed}) {
    std::vector<SimFirmwareUpload> uploads = SimCameraUploads(camera);
    ASSERT_EQ(uploads.size(), 1u) << camera;
    EXPECT_TRUE(uploads[0].Ok);
    EXPECT_EQ(uploads[0].FileName, "ipc-2100.bin");
    EXPECT_EQ(uploads[0].Length, 200000);
  }
  EXPECT_EQ(SimCameraUploads(kPorch)[0].Sha256, SimCameraUploads(kShed)[0].Sha256);
}

TEST_F(CommandsTest, ClosingTheProgressDialogFailsTheCameraInProgressAndSendsTheRestNothing) {
  Open({kTower, kGate});
  ASSERT_TRUE(PumpUntil([&] { return Ready(0) && Ready(1); }, kDeadline));
  list->CheckItem(0, true);
  list->CheckItem(1, true);
  SimCameraUploads(kGate, true);
  window->firmware_file = WriteFirmware(folder, "small.bin", 5000);

  std::chrono::steady_clock::time_point cancelled;
  OnModal<CFirmwareUpgradeDlg> user([&](CFirmwareUpgradeDlg& dialog) {
    // Tower takes the whole file and never answers: the user gives up.
    auto* phase = static_cast<wxStaticText*>(dialog.FindWindow(IDC_PHASE));
    auto* percent = static_cast<wxStaticText*>(dialog.FindWindow(IDC_PERCENT));
    dialog.Bind(wxEVT_IDLE, [&, phase, percent](wxIdleEvent& event) {
      event.Skip();
      if (cancelled == std::chrono::steady_clock::time_point() &&
          phase->GetLabel() == "Waiting for Tower to answer" && percent->GetLabel() == "100 %") {
        cancelled = std::chrono::steady_clock::now();
        dialog.Close();
      }
    });
  });
  Click(*window, IDC_FIRMWARE_UPGRADE);
  const auto returned = std::chrono::steady_clock::now();
  ASSERT_TRUE(user.Ran());
  ASSERT_NE(cancelled, std::chrono::steady_clock::time_point());
  EXPECT_LT(returned - cancelled, 1s);
  ASSERT_TRUE(PumpUntil([&] { return Status(0) == "Fail" && Status(1) == "Not sent"; }))
      << Status(0) << "|" << Status(1);
  EXPECT_TRUE(SimCameraUploads(kGate).empty());
  EXPECT_EQ(window->messages.back(), "0 cameras took the file, 1 failed, 1 was not sent.");
}

TEST_F(CommandsTest, AnEmptyFileIsUploadedAndANameWithAQuoteIsRefused) {
  Open({kPorch});
  ASSERT_TRUE(PumpUntil([&] { return Ready(0); }, kDeadline));
  SimCameraUploads(kPorch, true);

  window->firmware_file = WriteFirmware(folder, "a\"b.bin", 10);
  Click(*window, IDC_FIRMWARE_UPGRADE);
  ASSERT_EQ(window->messages.size(), 1u);
  EXPECT_NE(window->messages[0].Find("quote"), wxNOT_FOUND) << window->messages[0];
  EXPECT_EQ(Status(0), "");

  window->messages.clear();
  window->firmware_file = WriteFirmware(folder, "empty.bin", 0);
  Click(*window, IDC_FIRMWARE_UPGRADE);
  ASSERT_TRUE(PumpUntil([&] { return Status(0) == "Done"; }, kDeadline));
  std::vector<SimFirmwareUpload> uploads = SimCameraUploads(kPorch);
  ASSERT_EQ(uploads.size(), 1u);
  EXPECT_TRUE(uploads[0].Ok);
  EXPECT_EQ(uploads[0].Length, 0);
}

TEST_F(CommandsTest, TheStatusColumnSaysWhatKeepsAWebInterfaceAwayAndALoginRetriesAtOnce) {
  Open({kLobby, kCellar, kLocked, kAway});
  ASSERT_TRUE(PumpUntil(
      [&] {
        return Status(1) == "Offline" && Status(2) == "Login failed" && Status(3) == "Other subnet";
      },
      kDeadline))
      << Status(0) << "|" << Status(1) << "|" << Status(2) << "|" << Status(3);
  EXPECT_EQ(Status(0), "");
  list->SetItemState(2, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                     wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
  auto* preview = static_cast<CPictureCtrl*>(window->FindWindow(IDC_PREVIEW));
  ASSERT_TRUE(PumpUntil([&] { return preview->Notice() == "Login failed"; }));

  // The right password, given in the program, is used at once: no restart, no
  // wait for the camera's next round of questions.
  OnModal<CCameraLoginDlg> login([](CCameraLoginDlg& dialog) {
    static_cast<wxTextCtrl*>(dialog.FindWindow(IDC_PASSWORD))->SetValue("s3cret");
    Click(dialog, wxID_OK);
  });
  wxCommandEvent command(wxEVT_MENU, IDM_CAMERA_LOGIN);
  window->ProcessWindowEvent(command);
  EXPECT_TRUE(login.Ran());
  EXPECT_TRUE(
      PumpUntil([&] { return Status(2) == "" && list->GetItemText(2, 1) == "Locked"; }, kDeadline));
  EXPECT_EQ(preview->Notice(), "");
  SetHttpCredential(DefaultHttpCredential());
}

// Types a login into the dialog with the keyboard, as a user does: the user
// name over the selected one, Tab, the password over whatever the field held,
// then, for every camera, Tab and Space on its box; Enter from the password
// field ends it.
void TypeLogin(CCameraLoginDlg& dialog, const char* user, const char* password, bool every_camera) {
  auto* user_field = static_cast<wxTextCtrl*>(dialog.FindWindow(IDC_USER_NAME));
  auto* password_field = static_cast<wxTextCtrl*>(dialog.FindWindow(IDC_PASSWORD));
  auto* every_camera_box = static_cast<wxCheckBox*>(dialog.FindWindow(IDC_FOR_EVERY_CAMERA));
  wxUIActionSimulator keys;
  keys.Text(user);
  ASSERT_TRUE(PumpUntil([&] { return user_field->GetValue() == user; })) << user_field->GetValue();
  keys.Char(WXK_TAB);
  ASSERT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == password_field; }));
  keys.Char('A', wxMOD_CONTROL);
  keys.Text(password);
  ASSERT_TRUE(PumpUntil([&] { return password_field->GetValue() == password; }));
  if (every_camera) {
    keys.Char(WXK_TAB);
    ASSERT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == every_camera_box; }));
    keys.Char(' ');
    ASSERT_TRUE(PumpUntil([&] { return every_camera_box->GetValue(); }));
    keys.Char(WXK_TAB, wxMOD_SHIFT);
    ASSERT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == password_field; }));
  }
  keys.Char(WXK_RETURN);
}

TEST_F(CommandsTest, CameraLoginGoesToTheSelectedCameraOnlyOrBecomesTheDefault) {
  Open({kLobby, kLocked});
  ASSERT_TRUE(PumpUntil([&] { return Ready(0) && Status(1) == "Login failed"; }, kDeadline));
  const std::string locked_mac(FieldText(Record(RowId(1))->MacAddress));
  const std::string locked_address(FieldText(Record(RowId(1))->IpAddress));
  auto open_login = [&](const std::function<void(CCameraLoginDlg&)>& act) {
    OnModal<CCameraLoginDlg> login(act);
    wxCommandEvent command(wxEVT_MENU, IDM_CAMERA_LOGIN);
    window->ProcessWindowEvent(command);
    EXPECT_TRUE(login.Ran());
  };
  auto label = [](CCameraLoginDlg& dialog) {
    return static_cast<wxStaticText*>(dialog.FindWindow(IDC_LOGIN_FOR))->GetLabelText();
  };
  // The snapshot requests that a camera gets once it is selected all carry the login.
  auto previewed_with = [&](long row, LabCamera camera, const std::string& authorization) {
    Select(row);
    SimCameraRequests(camera, true);
    EXPECT_TRUE(PumpUntil(
        [&] {
          std::vector<std::string> requests = SimCameraRequests(camera);
          return requests.size() >= 2 &&
                 requests.back().find("Authorization: Basic " + authorization + "\r\n") !=
                     std::string::npos;
        },
        kDeadline))
        << "camera " << camera << " was not asked with " << authorization;
  };

  // For the selected camera: the dialog names it, and its requests alone carry the login.
  Select(1);
  wxString for_locked;
  open_login([&](CCameraLoginDlg& dialog) {
    for_locked = label(dialog);
    EXPECT_FALSE(dialog.FindWindow(IDC_USE_DEFAULT_LOGIN)->IsEnabled()) << "no login of its own";
    TypeLogin(dialog, "admin", "s3cret", false);
  });
  // Refused, it has not told its name: its address stands for it.
  EXPECT_EQ(for_locked, "For: " + locked_address + " (" + locked_mac + ")");
  EXPECT_TRUE(
      PumpUntil([&] { return Status(1) == "" && list->GetItemText(1, 1) == "Locked"; }, kDeadline))
      << Status(1);
  EXPECT_EQ(CurrentHttpCredential(), DefaultHttpCredential());
  previewed_with(0, kLobby, "YWRtaW46YWRtaW4=");  // admin:admin
  EXPECT_EQ(Status(0), "");

  // For every camera: the default changes, and the camera's own login stays.
  open_login([&](CCameraLoginDlg& dialog) { TypeLogin(dialog, "admin", "n3w", true); });
  EXPECT_EQ(CurrentHttpCredential(), (HttpCredential{"admin", "n3w"}));
  previewed_with(0, kLobby, "YWRtaW46bjN3");       // admin:n3w
  previewed_with(1, kLocked, "YWRtaW46czNjcmV0");  // admin:s3cret

  // "Use the default" drops the camera's own login: it gets the new default.
  open_login([&](CCameraLoginDlg& dialog) {
    ASSERT_TRUE(dialog.FindWindow(IDC_USE_DEFAULT_LOGIN)->IsEnabled());
    Click(dialog, IDC_USE_DEFAULT_LOGIN);
  });
  EXPECT_EQ(OwnHttpCredential(locked_mac), std::nullopt);
  previewed_with(1, kLocked, "YWRtaW46bjN3");
}

TEST_F(CommandsTest, ACameraThatRefusesTheLoginKeepsItsRecordAndTheLoginIsOffered) {
  Open({kLocked});
  ASSERT_TRUE(PumpUntil([&] { return Status(0) == "Login failed"; }, kDeadline));
  const std::int32_t id = RowId(0);
  const std::string address = SimCameraIdentityOf(kLocked)->Address;
  window->answer = wxNO;

  OnModal<CIPAddressConfigurationDlg> user([](CIPAddressConfigurationDlg& dialog) {
    ChooseStatic(dialog, {"10.77.1.64", "255.255.255.0", "10.77.1.1", "10.77.1.1", "0.0.0.0"});
  });
  Click(*window, IDC_ASSIGN_IP);
  ASSERT_TRUE(user.Ran());
  EXPECT_EQ(SettingsRequests(kLocked).size(), 1u) << "the request went out and was refused";
  ASSERT_TRUE(PumpUntil([&] { return Status(0) == "Fail"; }));
  ASSERT_EQ(window->messages.size(), 1u);
  EXPECT_NE(window->messages[0].Find("refused the user name and password"), wxNOT_FOUND)
      << window->messages[0];
  // The camera and its record stay where they were, and so does the cache.
  EXPECT_EQ(RowId(0), id);
  EXPECT_EQ(FieldText(Record(id)->IpAddress), address);
  EXPECT_EQ(SimCameraIdentityOf(kLocked)->Address, address);
  window->Destroy();
  window = nullptr;
  wxTheApp->Yield(true);
  std::ifstream cache(folder.File("velarion.cache"), std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(cache)), {});
  ASSERT_EQ(bytes.size(), 2u + sizeof(CameraInfo));
  EXPECT_EQ(std::string(bytes.c_str() + 2), address);
}

TEST_F(CommandsTest, DhcpForACameraWhoseSettingsWereNeverReadKeepsItsRecordWhereItIs) {
  Open({kAttic});
  ASSERT_TRUE(PumpUntil([&] { return Ready(0, false) && Status(0) == "Offline"; }, kDeadline));
  const std::string address = SimCameraIdentityOf(kAttic)->Address;
  ASSERT_EQ(FieldText(Record(RowId(0))->NetIp), "") << "its settings are unknown";
  SimCameraDatagrams(kAttic, true);

  OnModal<CIPAddressConfigurationDlg> user([](CIPAddressConfigurationDlg& dialog) {
    EXPECT_EQ(dialog.IpValue, 0u);
    ChooseDhcp(dialog);
  });
  Click(*window, IDC_ASSIGN_IP);
  ASSERT_TRUE(user.Ran());
  ASSERT_TRUE(PumpUntil([&] { return Status(0) == "Done"; }));
  EXPECT_EQ(SimCameraDatagrams(kAttic).size(), 1u) << "sent by broadcast";
  std::optional<CameraInfo> record = Record(RowId(0));
  ASSERT_TRUE(record);
  EXPECT_EQ(FieldText(record->IpAddress), address) << "never 0.0.0.0, which is this PC";
  EXPECT_EQ(record->DhcpEnable, 1);
}

TEST_F(CommandsTest, ARecordAtAnAddressNoCameraCanHaveSaysSo) {
  CameraInfo nowhere = CachedSimCamera(kLobby);
  SetFieldText(nowhere.IpAddress, "0.0.0.0");
  WriteCacheFile(folder.File("velarion.cache"), {nowhere});
  window = new ScriptedWindow(folder.File("velarion.bin"), CameraInfoThreadProc);
  window->Show();
  list = static_cast<wxListCtrl*>(window->FindWindow(IDC_CAMERA_LIST));
  ASSERT_TRUE(PumpUntil([&] { return list->GetItemCount() == 1; }, kDeadline));
  EXPECT_TRUE(PumpUntil([&] { return Status(0) == "Invalid address"; }, kDeadline)) << Status(0);
  auto* preview = static_cast<CPictureCtrl*>(window->FindWindow(IDC_PREVIEW));
  EXPECT_EQ(preview->Notice(), "Invalid address");
}

}  // namespace
