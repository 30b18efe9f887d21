// The firmware upload worker against fake cameras on 127.0.0.1.
#include "camera_web/firmware_upgrade_worker.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "camera_web/credential_store.h"
#include "discovery/camera_searcher.h"
#include "tests/support/fake_camera.h"
#include "tests/support/recording_host.h"
#include "tests/support/temp_dir.h"

using namespace std::chrono_literals;
using Notification = RecordingHost::Notification;

namespace {

constexpr auto kDeadline = 20s;  // far beyond what any of these waits should take

// Stands in for the progress dialog: records every call in order.
class RecordingView : public FirmwareProgressView {
 public:
  const platform::ManualResetEvent& ReadyEvent() const override { return ready; }
  void SetPhaseText(std::string_view action, std::string_view label) override {
    Record(std::string(action) + " " + std::string(label));
  }
  void SetProgress(std::uint32_t done, std::uint32_t total) override {
    Record("progress " + std::to_string(done) + "/" + std::to_string(total));
  }
  void SetCameraCount(std::uint32_t done, std::uint32_t count) override {
    Record("cameras " + std::to_string(done) + "/" + std::to_string(count));
  }
  void PostClose() override { Record("close"); }

  std::vector<std::string> Calls() const {
    std::lock_guard lock(m_mutex);
    return m_calls;
  }

  // The bytes done of every SetProgress call, in order.
  std::vector<std::uint64_t> Progress() const {
    std::vector<std::uint64_t> done;
    for (const std::string& call : Calls()) {
      if (call.starts_with("progress ")) {
        done.push_back(std::stoull(call.substr(9)));
      }
    }
    return done;
  }

  // Waits until no call has come for quiet, at most timeout; true when it came.
  bool WaitUntilQuiet(std::chrono::milliseconds quiet, std::chrono::milliseconds timeout) const {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::unique_lock lock(m_mutex);
    while (std::chrono::steady_clock::now() < deadline) {
      std::size_t seen = m_calls.size();
      if (!m_called.wait_for(lock, quiet, [&] { return m_calls.size() != seen; })) {
        return true;
      }
    }
    return false;
  }

  platform::ManualResetEvent ready;

 private:
  void Record(std::string call) {
    {
      std::lock_guard lock(m_mutex);
      m_calls.push_back(std::move(call));
    }
    m_called.notify_all();
  }

  mutable std::mutex m_mutex;
  mutable std::condition_variable m_called;
  std::vector<std::string> m_calls;
};

// The request head the worker sends to a fake camera at port, with the admin credential.
std::string RequestHead(std::uint16_t port, std::uint64_t content_length) {
  return "POST /cgi-bin/set_firmware.cgi HTTP/1.1\r\n"
         "Host: 127.0.0.1:" +
         std::to_string(port) +
         "\r\n"
         "Authorization: Basic YWRtaW46YWRtaW4=\r\n"
         "Content-Type: multipart/form-data; boundary=---------------------------7dc2e13607f2\r\n"
         "Content-Length: " +
         std::to_string(content_length) +
         "\r\n"
         "\r\n";
}

std::string Body(const std::string& file_name, const std::string& content) {
  return "-----------------------------7dc2e13607f2\r\n"
         "Content-Disposition: form-data; name=\"upfile\"; filename=\"" +
         file_name +
         "\"\r\n"
         "Content-Type: application/octet-stream\r\n"
         "\r\n" +
         content + "\r\n-----------------------------7dc2e13607f2--\r\n";
}

FakeCamera::Responder Answering(std::string answer) {
  return [answer](const std::string&) { return answer; };
}

const std::string kOkAnswer = CgiAnswer("OK\r\n");

class FirmwareUpgradeTest : public testing::Test {
 protected:
  void SetUp() override {
    SetHttpCredential({"admin", "admin"});
    job.Searcher = searcher;
    CurrentFirmwareDialog = &view;
    view.ready.Set();
  }

  void TearDown() override {
    StopFirmwareUpgrade(job);  // joins a worker that an assertion left running
    SetFirmwareSendLimitForTesting(0);
    CurrentFirmwareDialog = nullptr;
    DestroySearcher(searcher);
    SetHttpCredential(DefaultHttpCredential());
  }

  // A camera in the table, to be upgraded, reached at port.
  std::int32_t AddToJob(std::uint16_t port, bool online = true) {
    CameraInfo info = EmptyCameraInfo();
    SetFieldText(info.IpAddress, "127.0.0.1");
    info.WebPort = port;
    std::int32_t id = 0;
    {
      CameraTableLock lock(*searcher);
      id = AddCamera(lock, &info, false);
      FindCamera(lock, id)->Online = online ? 1 : 0;
    }
    job.CameraIds.push_back(id);
    job.Addresses.push_back("127.0.0.1");
    job.WebPorts.push_back(port);
    job.Names.push_back("cam-" + std::to_string(id));
    return id;
  }

  void UseFile(const std::string& name, const std::string& content) {
    std::string path = dir.File(name);
    std::ofstream(path, std::ios::binary) << content;
    ASSERT_LT(path.size(), sizeof job.FilePath);
    std::strcpy(job.FilePath, path.c_str());
  }

  void RunToEnd() {
    StartFirmwareUpgrade(job);
    ASSERT_TRUE(job.Stopped.Wait(kDeadline));
    StopFirmwareUpgrade(job);
  }

  // The status codes the worker posted, without the table's own.
  std::vector<Notification> StatusCodes() const {
    std::vector<Notification> codes = host.Notifications();
    std::erase_if(codes, [](const Notification& n) { return n.first < CAMERA_STATUS_PROCESSING; });
    return codes;
  }

  RecordingHost host;
  CCameraSearcher* searcher = NewTableOnlySearcher(host);
  FirmwareUpgradeThreadData job;
  RecordingView view;
  TempDir dir;
};

TEST_F(FirmwareUpgradeTest, SmallFileGoesOutByteForByte) {
  FakeCamera camera;
  camera.SetResponder(Answering(kOkAnswer));
  std::int32_t id = AddToJob(camera.Port());
  const std::string content = std::string("MAGIC\0\r\n\xff", 9) + "--tail";
  UseFile("fw.bin", content);
  RunToEnd();

  // Content-Length: F + n + 192.
  const std::string head = RequestHead(camera.Port(), content.size() + 6 + 192);
  ASSERT_EQ(camera.Requests().size(), 1u);
  EXPECT_EQ(camera.Requests()[0], head + Body("fw.bin", content));
  EXPECT_EQ(StatusCodes(),
            (std::vector<Notification>{{CAMERA_STATUS_PROCESSING, id}, {CAMERA_STATUS_DONE, id}}));
  const std::string total = std::to_string(head.size() + content.size() + 6 + 192);
  const std::string name = "cam-" + std::to_string(id);
  EXPECT_EQ(view.Calls(),
            (std::vector<std::string>{
                "Connect " + name, "progress 0/" + total, "cameras 0/1", "Upgrade " + name,
                "progress " + std::to_string(head.size()) + "/" + total,
                "progress " + total + "/" + total, "Waiting for " + name + " to answer",
                "cameras 1/1", "close"}));
  EXPECT_EQ(job.DoneCount, 1u);
  EXPECT_EQ(job.FailedCount, 0u);
}

TEST_F(FirmwareUpgradeTest, EmptyFileSendsPartHeadAndClosingInOneChunk) {
  FakeCamera camera;
  camera.SetResponder(Answering(kOkAnswer));
  AddToJob(camera.Port());
  UseFile("empty.bin", "");
  RunToEnd();

  const std::string head = RequestHead(camera.Port(), 9 + 192);
  ASSERT_EQ(camera.Requests().size(), 1u);
  EXPECT_EQ(camera.Requests()[0], head + Body("empty.bin", ""));
  std::vector<std::string> calls = view.Calls();
  ASSERT_EQ(calls.size(), 9u);
  const std::string total = std::to_string(head.size() + 9 + 192);
  EXPECT_EQ(calls[4], "progress " + std::to_string(head.size()) + "/" + total);
  EXPECT_EQ(calls[5], "progress " + total + "/" + total);
}

TEST_F(FirmwareUpgradeTest, LargeFileArrivesWholeInChunksOf1407AfterTheConnectionWasFull) {
  // The camera holds the body back until the worker stands still with a full
  // connection: then it has waited for room to send.
  FakeCamera camera(FakeCamera::BodyReading::AfterRelease);
  camera.SetResponder(Answering(kOkAnswer));
  std::int32_t id = AddToJob(camera.Port());
  std::string content(8 * 1024 * 1024 + 17, '\0');  // more than the system buffers
  std::uint32_t state = 12345;
  for (char& byte : content) {
    state = state * 1103515245u + 12345u;
    byte = static_cast<char>(state >> 24);
  }
  UseFile("ipcam_2.1.bin", content);
  const std::string head = RequestHead(camera.Port(), content.size() + 13 + 192);
  const std::uint64_t total = head.size() + content.size() + 13 + 192;

  StartFirmwareUpgrade(job);
  ASSERT_TRUE(view.WaitUntilQuiet(300ms, kDeadline));
  std::vector<std::uint64_t> held = view.Progress();
  ASSERT_FALSE(held.empty());
  EXPECT_GT(held.back(), head.size());
  EXPECT_LT(held.back(), total) << "the worker did not stand still with a full connection";
  camera.Release();
  ASSERT_TRUE(job.Stopped.Wait(kDeadline));
  StopFirmwareUpgrade(job);

  ASSERT_EQ(camera.Requests().size(), 1u);
  EXPECT_TRUE(camera.Requests()[0] == head + Body("ipcam_2.1.bin", content))
      << "the received request differs from the file's upload";
  EXPECT_EQ(StatusCodes(),
            (std::vector<Notification>{{CAMERA_STATUS_PROCESSING, id}, {CAMERA_STATUS_DONE, id}}));
  // Progress after the head and after each whole chunk: 1407 bytes of body each,
  // the last one with the closing.
  std::vector<std::uint64_t> done = view.Progress();
  ASSERT_GE(done.size(), 3u);
  EXPECT_EQ(done[0], 0u);
  EXPECT_EQ(done[1], head.size());
  EXPECT_EQ(done.back(), total);
  for (std::size_t i = 2; i + 1 < done.size(); ++i) {
    ASSERT_EQ(done[i] - done[i - 1], 1407u) << "chunk " << i - 1;
  }
  EXPECT_LE(done.back() - done[done.size() - 2], 1407u + 47u);
}

TEST_F(FirmwareUpgradeTest, ChunksThatTheSocketTakesInPartsGoOutWhole) {
  SetFirmwareSendLimitForTesting(500);
  FakeCamera camera;
  camera.SetResponder(Answering(kOkAnswer));
  AddToJob(camera.Port());
  const std::string content(5000, 'f');  // 1256 + 1407 + 1407 + 930: four body chunks
  UseFile("fw.bin", content);
  RunToEnd();

  const std::string head = RequestHead(camera.Port(), content.size() + 6 + 192);
  ASSERT_EQ(camera.Requests().size(), 1u);
  EXPECT_EQ(camera.Requests()[0], head + Body("fw.bin", content));
  const std::uint64_t h = head.size();
  EXPECT_EQ(view.Progress(), (std::vector<std::uint64_t>{0, h, h + 1407, h + 2 * 1407, h + 3 * 1407,
                                                         h + 3 * 1407 + 930 + 47}))
      << "progress after whole chunks only";
}

TEST_F(FirmwareUpgradeTest, CamerasOfflineOrGoneFailAtOnceAndTheOthersGoOn) {
  FakeCamera first, offline, gone, last;
  first.SetResponder(Answering(kOkAnswer));
  last.SetResponder(Answering(kOkAnswer));
  std::int32_t first_id = AddToJob(first.Port());
  std::int32_t offline_id = AddToJob(offline.Port(), false);
  std::int32_t gone_id = AddToJob(gone.Port());
  std::int32_t last_id = AddToJob(last.Port());
  {
    CameraTableLock lock(*searcher);
    RemoveCamera(lock, gone_id, false);
  }
  UseFile("fw.bin", "firmware");
  RunToEnd();

  EXPECT_EQ(StatusCodes(), (std::vector<Notification>{
                               {CAMERA_STATUS_PROCESSING, first_id},
                               {CAMERA_STATUS_DONE, first_id},
                               {CAMERA_STATUS_PROCESSING, offline_id},
                               {CAMERA_STATUS_FAIL, offline_id},
                               {CAMERA_STATUS_PROCESSING, gone_id},
                               {CAMERA_STATUS_FAIL, gone_id},
                               {CAMERA_STATUS_PROCESSING, last_id},
                               {CAMERA_STATUS_DONE, last_id},
                           }));
  EXPECT_EQ(job.DoneCount, 2u);
  EXPECT_EQ(job.FailedCount, 2u);
  EXPECT_EQ(first.Requests().size(), 1u);
  EXPECT_EQ(last.Requests().size(), 1u);
  EXPECT_FALSE(offline.WaitUntilAccepted(1, 0ms));
  EXPECT_FALSE(gone.WaitUntilAccepted(1, 0ms));
  std::vector<std::string> calls = view.Calls();
  ASSERT_GE(calls.size(), 2u);
  EXPECT_EQ(calls[calls.size() - 2], "cameras 4/4");
  EXPECT_EQ(calls.back(), "close");
  EXPECT_NE(std::find(calls.begin(), calls.end(), "cameras 2/4"), calls.end());
}

TEST_F(FirmwareUpgradeTest, OnlyAnOkLineInTheFirstReadMeansDone) {
  const std::pair<std::string, CameraNotifyCode> answers[] = {
      {CgiAnswer("OK\r\n"), CAMERA_STATUS_DONE},
      {CgiAnswer("Upgrading...\r\nOK\r\nRebooting\r\n"), CAMERA_STATUS_DONE},
      {CgiAnswer("ERROR\r\n"), CAMERA_STATUS_FAIL},
      {CgiAnswer("OK"), CAMERA_STATUS_FAIL},
      {"", CAMERA_STATUS_FAIL},  // closed without an answer
  };
  std::vector<std::unique_ptr<FakeCamera>> cameras;
  std::vector<Notification> expected;
  for (const auto& [answer, code] : answers) {
    cameras.push_back(std::make_unique<FakeCamera>());
    cameras.back()->SetResponder(Answering(answer));
    std::int32_t id = AddToJob(cameras.back()->Port());
    expected.insert(expected.end(), {{CAMERA_STATUS_PROCESSING, id}, {code, id}});
  }
  UseFile("fw.bin", "firmware");
  RunToEnd();
  EXPECT_EQ(StatusCodes(), expected);
}

// Any of the devices at a shared address may take a connection to it.
TEST_F(FirmwareUpgradeTest, ACameraSharingItsAddressWithAnotherFailsWithoutAConnection) {
  FakeCamera camera;
  camera.SetResponder(Answering(kOkAnswer));
  std::int32_t id = AddToJob(camera.Port());
  CameraInfo neighbour = EmptyCameraInfo();
  SetFieldText(neighbour.IpAddress, "127.0.0.1");
  SetFieldText(neighbour.MacAddress, "02:00:00:00:00:02");
  {
    CameraTableLock lock(*searcher);
    SetFieldText(FindCamera(lock, id)->Info.MacAddress, "02:00:00:00:00:01");
    AddCamera(lock, &neighbour, false);
  }
  UseFile("fw.bin", "firmware");
  RunToEnd();
  EXPECT_EQ(StatusCodes(),
            (std::vector<Notification>{{CAMERA_STATUS_PROCESSING, id}, {CAMERA_STATUS_FAIL, id}}));
  EXPECT_FALSE(camera.WaitUntilAccepted(1, 0ms));
}

TEST_F(FirmwareUpgradeTest, StopWhileACameraNeverAnswersFailsItAndSendsTheRestNothing) {
  FakeCamera silent, next;
  silent.SetResponder([](const std::string&) { return std::nullopt; });
  next.SetResponder(Answering(kOkAnswer));
  std::int32_t silent_id = AddToJob(silent.Port());
  AddToJob(next.Port());
  UseFile("fw.bin", "firmware");
  StartFirmwareUpgrade(job);
  // The whole upload has arrived; the worker waits for the answer.
  ASSERT_TRUE(silent.WaitUntil([](const auto& c) { return c.size() == 1; }, kDeadline));

  job.Stop.Set();
  EXPECT_TRUE(job.Stopped.Wait(1s)) << "a stop ends the answer's wait within one of its steps";
  StopFirmwareUpgrade(job);
  EXPECT_EQ(StatusCodes(), (std::vector<Notification>{{CAMERA_STATUS_PROCESSING, silent_id},
                                                      {CAMERA_STATUS_FAIL, silent_id}}));
  EXPECT_EQ(job.FirstNotSent, 1u) << "the next camera was never tried";
  EXPECT_EQ(job.FailedCount, 1u);
  EXPECT_EQ(job.DoneCount, 0u);
  EXPECT_FALSE(next.WaitUntilAccepted(1, 0ms));
  std::vector<std::string> calls = view.Calls();
  EXPECT_EQ(std::find(calls.begin(), calls.end(), "close"), calls.end());
  silent.Release();
}

TEST_F(FirmwareUpgradeTest, MissingFileFailsEveryCameraAndLeavesTheDialogOpen) {
  FakeCamera camera;
  std::int32_t first_id = AddToJob(camera.Port());
  std::int32_t second_id = AddToJob(camera.Port());
  std::strcpy(job.FilePath, dir.File("missing.bin").c_str());
  RunToEnd();
  EXPECT_EQ(StatusCodes(), (std::vector<Notification>{{CAMERA_STATUS_FAIL, first_id},
                                                      {CAMERA_STATUS_FAIL, second_id}}));
  EXPECT_EQ(job.FirstNotSent, 2u) << "a file that cannot be read is a failure";
  EXPECT_EQ(view.Calls(), std::vector<std::string>{});
  EXPECT_FALSE(camera.WaitUntilAccepted(1, 0ms));
}

TEST_F(FirmwareUpgradeTest, StopEndsTheWaitForADialogThatNeverComesUp) {
  view.ready.Reset();
  FakeCamera camera;
  camera.SetResponder(Answering(kOkAnswer));
  AddToJob(camera.Port());
  UseFile("fw.bin", "firmware");
  StartFirmwareUpgrade(job);
  job.Stop.Set();
  EXPECT_TRUE(job.Stopped.Wait(1s));
  StopFirmwareUpgrade(job);
  EXPECT_EQ(StatusCodes(), std::vector<Notification>{});
  EXPECT_EQ(job.FirstNotSent, 0u);
  EXPECT_EQ(view.Calls(), std::vector<std::string>{});
  EXPECT_FALSE(camera.WaitUntilAccepted(1, 0ms));
}

TEST_F(FirmwareUpgradeTest, NoCamerasClosesTheDialogAtOnce) {
  UseFile("fw.bin", "firmware");
  RunToEnd();
  EXPECT_EQ(view.Calls(), (std::vector<std::string>{"cameras 0/0", "close"}));
}

TEST_F(FirmwareUpgradeTest, WithoutADialogTheUploadStillRuns) {
  CurrentFirmwareDialog = nullptr;
  FakeCamera camera;
  camera.SetResponder(Answering(kOkAnswer));
  std::int32_t id = AddToJob(camera.Port());
  UseFile("fw.bin", "firmware");
  RunToEnd();
  EXPECT_EQ(StatusCodes(),
            (std::vector<Notification>{{CAMERA_STATUS_PROCESSING, id}, {CAMERA_STATUS_DONE, id}}));
  EXPECT_EQ(view.Calls(), std::vector<std::string>{});
}

}  // namespace
