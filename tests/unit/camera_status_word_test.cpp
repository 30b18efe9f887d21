// The word that the camera list shows for what is wrong with a camera.
#include "discovery/camera_status_word.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "discovery/camera_address.h"
#include "discovery/camera_searcher.h"
#include "tests/support/recording_host.h"

namespace {

// Short names for the three WebReachability values used in the cases.
constexpr auto kUndecided = WebReachability::Undecided;
constexpr auto kReachable = WebReachability::Reachable;
constexpr auto kUnreachable = WebReachability::Unreachable;

// facts is filled in the order Reachability, LoginRefused, OutsideLocalSubnets, NotCameraAddress.
// Cases that omit the last one leave it at its default.
struct WordCase {
  const char* name;
  CameraStatusFacts facts;
  std::string word;
};

void PrintTo(const WordCase& c, std::ostream* out) {
  *out << c.name;
}

class StatusWord : public testing::TestWithParam<WordCase> {};

TEST_P(StatusWord, SaysWhatIsWrongWithTheCamera) {
  EXPECT_EQ(CameraStatusWord(GetParam().facts), GetParam().word);
}

// An invalid address outranks everything. Being outside the subnets outranks a refused login
// unless the camera is reachable. Unreachable inside the subnets is "Offline" even after a
// refusal.
INSTANTIATE_TEST_SUITE_P(
    Cases, StatusWord,
    testing::Values(
        // Nothing is known before the worker's first verdict: no "Offline" yet.
        WordCase{"NotYetTried", {kUndecided, false, false}, ""},
        WordCase{"Reachable", {kReachable, false, false}, ""},
        WordCase{"Unreachable", {kUnreachable, false, false}, "Offline"},
        WordCase{"Refused", {kReachable, true, false}, "Login failed"},
        WordCase{"RefusedThroughARouter", {kReachable, true, true}, "Login failed"},
        // It refused the credential, and then stopped answering at all.
        WordCase{"RefusedThenUnreachable", {kUnreachable, true, false}, "Offline"},
        WordCase{"OutsideAndUnreachable", {kUnreachable, false, true}, "Other subnet"},
        WordCase{"OutsideAndRefusedThenUnreachable", {kUnreachable, true, true}, "Other subnet"},
        WordCase{"OutsideAndNotYetTried", {kUndecided, false, true}, "Other subnet"},
        WordCase{"OutsideButRouted", {kReachable, false, true}, ""},
        // No camera can be reached at its address: the worker never tries.
        WordCase{"NotACameraAddress", {kUnreachable, false, false, true}, "Invalid address"},
        WordCase{"NotACameraAddressOutside", {kUnreachable, true, true, true}, "Invalid address"}),
    [](const testing::TestParamInfo<WordCase>& c) { return c.param.name; });

// Builds an interface from dotted text. A literal that does not parse would be dereferenced.
platform::LocalInterface Interface(const char* address, const char* netmask) {
  return {"lan", *platform::ParseIpv4(address), *platform::ParseIpv4(netmask), 2};
}

// The searcher holds only the camera table. Each test may set m_local_interfaces directly, and
// TearDown destroys the searcher.
class CameraStatusFactsTest : public testing::Test {
 protected:
  void TearDown() override { DestroySearcher(searcher); }

  bool IsOutside(std::string_view ip) {
    // IsOutsideLocalSubnets takes the table lock as an argument, so each query holds it.
    CameraTableLock lock(*searcher);
    return IsOutsideLocalSubnets(lock, ip);
  }

  RecordingHost host;
  CCameraSearcher* searcher = NewTableOnlySearcher(host);
};

TEST_F(CameraStatusFactsTest, OutsideLocalSubnetsIsOutsideEveryInterfacesSubnet) {
  searcher->m_local_interfaces = {Interface("10.77.1.1", "255.255.255.0"),
                                  Interface("192.168.0.5", "255.255.0.0")};
  struct Case {
    const char* ip;
    bool outside;
  };
  for (const Case& c : std::vector<Case>{{"10.77.1.200", false},
                                         {"10.77.1.1", false},
                                         {"192.168.44.3", false},  // the second interface's
                                         {"10.77.2.1", true},
                                         {"192.169.0.5", true},
                                         {"", false},  // no address: no word
                                         {"10.77.2", false},
                                         {"cam.local", false}}) {
    EXPECT_EQ(IsOutside(c.ip), c.outside) << c.ip;
  }
  // Without any interface nothing can be said of subnets.
  searcher->m_local_interfaces.clear();
  EXPECT_FALSE(IsOutside("10.77.2.1"));
}

TEST_F(CameraStatusFactsTest, AreReadFromTheRecord) {
  searcher->m_local_interfaces = {Interface("10.77.1.1", "255.255.255.0")};
  CameraInfo info = EmptyCameraInfo();
  SetFieldText(info.IpAddress, "10.77.2.9");
  CameraTableLock lock(*searcher);
  MySearchResult* record = FindCamera(lock, AddCamera(lock, &info, false));
  ASSERT_NE(record, nullptr);
  record->Reachability = kUnreachable;
  // The record keeps the refusal as a number, and the facts read it as a bool.
  record->LoginRefused = 1;

  CameraStatusFacts facts = ReadCameraStatusFacts(lock, *record);
  EXPECT_EQ(facts.Reachability, kUnreachable);
  EXPECT_TRUE(facts.LoginRefused);
  EXPECT_TRUE(facts.OutsideLocalSubnets);
  EXPECT_FALSE(facts.NotCameraAddress);
}

// The exports' state: the row's word, a shared address, or the Online flag.
TEST_F(CameraStatusFactsTest, TheStateSaysTheCamerasConditionInWords) {
  searcher->m_local_interfaces = {Interface("10.77.1.1", "255.255.255.0")};
  struct Case {
    const char* ip;
    std::int32_t online;
    WebReachability reachability;
    bool login_refused;
    const char* state;
  };
  const std::vector<Case> cases = {
      {"10.77.1.20", 1, kReachable, false, "Online"},
      {"10.77.1.21", 1, kUndecided, false, "Online"},  // a fresh sighting, not yet connected
      {"10.77.1.22", 0, kUndecided, false, ""},        // from the cache, not yet connected
      {"10.77.1.23", 0, kUnreachable, false, "Offline"},
      {"10.77.1.24", 1, kReachable, true, "Login failed"},
      {"10.77.2.25", 0, kUnreachable, false, "Other subnet"},
      {"0.0.0.0", 0, kUnreachable, false, "Invalid address"},
      {"10.77.1.30", 1, kReachable, false, "IP conflict"},
      {"10.77.1.30", 0, kUnreachable, true, "IP conflict"},
  };
  CameraTableLock lock(*searcher);
  for (const Case& c : cases) {
    CameraInfo info = EmptyCameraInfo();
    SetFieldText(info.IpAddress, c.ip);
    // Two cameras at one address are two only by their MACs.
    SetFieldText(info.MacAddress, "02:1A:00:00:00:0" + std::to_string(&c - cases.data()));
    MySearchResult* record = FindCamera(lock, AddCamera(lock, &info, false));
    ASSERT_NE(record, nullptr);
    record->Online = c.online;
    record->Reachability = c.reachability;
    record->LoginRefused = c.login_refused ? 1 : 0;
  }
  for (std::size_t i = 0; i < cases.size(); ++i) {
    // Relies on m_cameras holding the records in the order they were added.
    EXPECT_EQ(std::string(CameraStateWord(lock, *searcher->m_cameras[i])), cases[i].state)
        << "case " << i << ": " << cases[i].ip;
  }
}

TEST(CameraAddress, OnlyAHostsUnicastAddressIsOne) {
  struct Case {
    const char* text;
    bool camera;
  };
  for (const Case& c : std::vector<Case>{{"10.77.1.20", true},
                                         {"1.0.0.1", true},
                                         {"223.255.255.254", true},
                                         {"0.0.0.0", false},
                                         {"0.12.0.1", false},
                                         {"127.0.0.1", false},
                                         {"127.200.0.9", false},
                                         {"224.0.0.1", false},
                                         {"239.255.255.250", false},
                                         {"255.255.255.255", false},
                                         {"", false},
                                         {"10.77.1", false}}) {
    EXPECT_EQ(IsCameraAddress(c.text), c.camera) << c.text;
  }
}

}  // namespace
