// The network-settings worker against a fake camera on 127.0.0.1.
#include "camera_web/network_settings_worker.h"

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "camera_web/credential_store.h"
#include "discovery/camera_searcher.h"
#include "tests/support/fake_camera.h"
#include "tests/support/recording_host.h"

using namespace std::chrono_literals;
using Notification = RecordingHost::Notification;

namespace {

constexpr auto kDeadline = 20s;  // far beyond what any of these waits should take
constexpr std::int32_t kCameraId = 41;

class NetworkSettingsWorkerTest : public testing::Test {
 protected:
  void SetUp() override {
    SetHttpCredential({"admin", "admin"});
    job.Searcher = searcher;
    job.CameraId = kCameraId;
    std::strcpy(job.Address, "127.0.0.1");
    std::strcpy(job.NewIp, "10.0.0.8");
    std::strcpy(job.NewNetMask, "255.255.255.0");
    std::strcpy(job.NewGateway, "10.0.0.1");
    std::strcpy(job.NewDns1, "10.0.0.2");
    std::strcpy(job.NewDns2, "10.0.0.3");
  }

  void TearDown() override {
    StopSetNetwork(job);  // joins a worker that an assertion left running
    DestroySearcher(searcher);
    SetHttpCredential(DefaultHttpCredential());
  }

  // Runs the worker until it ends by itself, as the Assign IP command does.
  void RunToEnd() {
    job.Result = 0;
    StartSetNetwork(job);
    ASSERT_TRUE(job.Stopped.Wait(kDeadline));
    StopSetNetwork(job);
  }

  RecordingHost host;
  CCameraSearcher* searcher = NewTableOnlySearcher(host);
  SetNetworkThreadData job;
};

const std::vector<Notification> kDone = {{CAMERA_STATUS_PROCESSING, kCameraId},
                                         {CAMERA_STATUS_DONE, kCameraId}};
const std::vector<Notification> kFail = {{CAMERA_STATUS_PROCESSING, kCameraId},
                                         {CAMERA_STATUS_FAIL, kCameraId}};

TEST_F(NetworkSettingsWorkerTest, SendsEachFormOfTheSettingsAndIsDoneWhenTheCameraCloses) {
  FakeCamera camera;
  // A camera that applies the settings may close without a word.
  camera.SetResponder([](const std::string&) { return std::string(); });
  job.WebPort = 0x10000 | camera.Port();  // the host line shows all of the port field

  struct Form {
    std::uint8_t OldDhcp, NewDhcp;
    std::string Query;
  };
  const Form forms[] = {
      {0, 1, "dhcpenable=1"},
      {1, 0,
       "dhcpenable=0&netip=10.0.0.8&netmask=255.255.255.0&gateway=10.0.0.1&dnsip1=10.0.0.2"
       "&dnsip2=10.0.0.3"},
      {0, 0,
       "netip=10.0.0.8&netmask=255.255.255.0&gateway=10.0.0.1&dnsip1=10.0.0.2&dnsip2=10.0.0.3"},
  };
  for (std::size_t i = 0; i < std::size(forms); ++i) {
    host.ClearNotifications();
    job.OldDhcpEnable = forms[i].OldDhcp;
    job.NewDhcpEnable = forms[i].NewDhcp;
    RunToEnd();
    EXPECT_EQ(job.Result, 1);
    EXPECT_EQ(host.Notifications(), kDone);
    ASSERT_TRUE(camera.WaitUntil([&](const auto& c) { return c.size() > i; }, kDeadline));
    EXPECT_EQ(camera.Connections()[i], "GET /cgi-bin/set_ipaddr.cgi?" + forms[i].Query +
                                           " HTTP/1.1\r\n"
                                           "HOST: 127.0.0.1:" +
                                           std::to_string(job.WebPort) +
                                           "\r\n"
                                           "Authorization: Basic YWRtaW46YWRtaW4=\r\n"
                                           "\r\n");
  }
}

// The camera's answer decides; a camera that says nothing within the answer
// waits (it may have left its address already) took the settings.
TEST_F(NetworkSettingsWorkerTest, TheAnswersStatusLineSaysWhetherTheSettingsWereTaken) {
  struct Case {
    const char* name;
    std::optional<std::string> answer;  // nothing: silent until the worker gives up
    std::int32_t result;
    bool login_refused;
  };
  const Case cases[] = {
      {"Ok", CgiAnswer("OK netip\r\nOK netmask\r\n"), 1, false},
      {"Unauthorized", "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"x\"\r\n\r\n",
       0, true},
      {"NotFound", "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n", 0, false},
      {"ServerError", "HTTP/1.0 500 Internal Server Error\r\n\r\n", 0, false},
      {"NoStatusLine", "OK netip\r\n", 1, false},
      {"Silent", std::nullopt, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeCamera camera;
    camera.SetResponder([&](const std::string&) { return c.answer; });
    job.WebPort = camera.Port();
    host.ClearNotifications();
    RunToEnd();
    EXPECT_EQ(job.Result, c.result);
    EXPECT_EQ(job.LoginRefused, c.login_refused);
    EXPECT_EQ(host.Notifications(), c.result == 1 ? kDone : kFail);
    camera.Release();
  }
}

TEST_F(NetworkSettingsWorkerTest, AStatusLineInPiecesIsReadWhole) {
  FakeCamera camera;
  camera.SetResponder([](const std::string&) { return CgiAnswer(""); });
  const std::string target = "/cgi-bin/set_ipaddr.cgi?" + NetworkSettingsQuery(job);
  camera.AnswerInPieces(target, {"HTTP/1.1 4", "01 Unauthorized\r\n\r\n"},
                        FakeCamera::PieceGate::ClientRead);
  job.WebPort = camera.Port();
  RunToEnd();
  EXPECT_EQ(job.Result, 0);
  EXPECT_TRUE(job.LoginRefused);
}

TEST_F(NetworkSettingsWorkerTest, RefusedConnectionFails) {
  RefusingPort refusing;
  job.WebPort = refusing.Port();
  RunToEnd();
  EXPECT_EQ(job.Result, 0);
  EXPECT_EQ(host.Notifications(), kFail);
}

TEST_F(NetworkSettingsWorkerTest, ConnectionThatNeverCompletesWaitsUntilStop) {
  StopSetNetwork(job);  // nothing started: returns at once
  StalledPort stalled;
  job.WebPort = stalled.Port();
  StartSetNetwork(job);
  // Longer than one wait for the connection: a pending wait is no failure.
  EXPECT_FALSE(job.Stopped.Wait(1500ms));
  EXPECT_EQ(host.Notifications(),
            (std::vector<Notification>{{CAMERA_STATUS_PROCESSING, kCameraId}}));

  job.Stop.Set();
  EXPECT_TRUE(job.Stopped.Wait(2s)) << "a stop ends the wait within one of its steps";
  StopSetNetwork(job);
  EXPECT_EQ(job.Result, 0);
  EXPECT_EQ(host.Notifications(), kFail);
}

}  // namespace
