// The snapshot worker against a simulated camera of the lab: whole and split
// pictures, the reuse of the picture buffer, and the camera's faults. The
// worker runs in the lab's host namespace and reaches the camera over lan0.
#include "camera_web/snapshot_worker.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "camera_web/http_credential.h"
#include "camera_web/snapshot_head.h"
#include "tests/support/netns_thread.h"
#include "tests/support/poll_until.h"
#include "tests/support/sim_camera.h"
#include "tests/support/sim_control.h"

using namespace std::chrono_literals;

namespace {

// The largest array allocated since the last reset. The picture buffer is the
// one array that the worker allocates, so a camera's announced length shows
// here if the worker ever allocated it.
std::atomic<std::size_t> g_largest_array{0};

void* AllocateArray(std::size_t size) {
  std::size_t largest = g_largest_array.load();
  while (size > largest && !g_largest_array.compare_exchange_weak(largest, size)) {
  }
  return std::malloc(size == 0 ? 1 : size);
}

}  // namespace

void* operator new[](std::size_t size) {
  void* memory = AllocateArray(size);
  if (memory == nullptr) {
    throw std::bad_alloc();
  }
  return memory;
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return AllocateArray(size);
}
void operator delete[](void* memory) noexcept {
  std::free(memory);
}
void operator delete[](void* memory, std::size_t) noexcept {
  std::free(memory);
}

namespace {

constexpr auto kDeadline = 10s;  // far beyond what any awaited step should take
// The worker stops within 100 ms; the bound leaves room for a loaded machine and
// still tells a stop that cuts the 1000 ms pause short from one that waits it out.
constexpr auto kStopBound = 900ms;
constexpr auto kQuietWindow = 1500ms;  // longer than the 1000 ms pause after any fetch

// Stands in for the main window's preview: records what the worker hands over.
class RecordingPreview final : public PreviewSink {
 public:
  struct Delivery {
    const std::uint8_t* Data = nullptr;  // the worker's buffer, as handed over
    std::vector<std::uint8_t> Bytes;
  };
  struct Record {
    std::vector<Delivery> Deliveries;
    int Clears = 0;
    int Invalidations = 0;
  };

  std::mutex& PictureMutex() override { return m_picture_mutex; }
  bool SetPictureBytes(const std::uint8_t* data, std::size_t size) override {
    Change([&](Record& record) { record.Deliveries.push_back({data, {data, data + size}}); });
    return true;
  }
  void ClearPicture() override {
    std::lock_guard lock(m_picture_mutex);
    Change([](Record& record) { ++record.Clears; });
  }
  void InvalidateMainWindow() override {
    Change([](Record& record) { ++record.Invalidations; });
  }

  Record Current() const {
    std::lock_guard lock(m_mutex);
    return m_record;
  }
  bool WaitUntil(const std::function<bool(const Record&)>& condition,
                 std::chrono::milliseconds timeout) const {
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, timeout, [&] { return condition(m_record); });
  }

 private:
  void Change(const std::function<void(Record&)>& change) {
    {
      std::lock_guard lock(m_mutex);
      change(m_record);
    }
    m_changed.notify_all();
  }

  std::mutex m_picture_mutex;
  mutable std::mutex m_mutex;
  mutable std::condition_variable m_changed;
  Record m_record;
};

bool Delivered(const RecordingPreview::Record& record) {
  return !record.Deliveries.empty();
}
bool Failed(const RecordingPreview::Record& record) {
  return record.Clears > 0 && record.Invalidations > 0;
}

bool IsJpeg(const std::vector<std::uint8_t>& bytes) {
  return bytes.size() > 4 && bytes[0] == 0xFF && bytes[1] == 0xD8 &&
         bytes[bytes.size() - 2] == 0xFF && bytes.back() == 0xD9;
}

std::string Base64Of(const std::vector<std::uint8_t>& bytes) {
  return EncodeBase64(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// The simulator's camera 0, the lab's only camera.
std::string AskCamera(const std::string& op, const std::string& rest = "") {
  return SimControlRequest(R"({"op":")" + op + R"(","camera":0)" + rest + "}");
}

void SetCameraOptions(const std::string& options) {
  std::string response = AskCamera("set", R"(,"options":{)" + options + "}");
  ASSERT_NE(response.find(R"("ok": true)"), std::string::npos) << response;
}

// The number of pictures the camera has taken.
int PicturesServed() {
  std::string response = AskCamera("snapshots");
  std::size_t at = response.find(R"("served": )");
  return at == std::string::npos ? -1 : std::atoi(response.c_str() + at + 10);
}

// Whether the picture is one of the last the camera sent.
bool CameraSent(const std::vector<std::uint8_t>& picture) {
  return AskCamera("snapshots").find('"' + Base64Of(picture) + '"') != std::string::npos;
}

// The simulator is polled: it cannot signal us.
bool WaitForCamera(const std::function<bool()>& condition) {
  return PollUntil(condition, kDeadline, 20ms);
}

std::chrono::milliseconds TimeToStop(SnapshotThreadData& job) {
  auto start = std::chrono::steady_clock::now();
  StopSnapshot(job);
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                               start);
}

class SnapshotWorkerTest : public testing::Test {
 protected:
  void SetUp() override {
    Lab lab = CurrentLab();
    ASSERT_EQ(lab.Peers.size(), 1u);
    camera_address = lab.Peers[0].Address;
    SetCameraOptions(R"("http_fault":"none","snapshot_fault":"none","snapshot_size":"320x240",)"
                     R"("snapshot_length":4000000000,"http_segment_pause":0.2)");
    AskCamera("requests", R"(,"clear":true)");
    job.CameraId = 7;
    std::strncpy(job.Address, camera_address.c_str(), sizeof job.Address - 1);
    job.WebPort = 80;
    NewPreview();
  }
  void TearDown() override {
    StopSnapshot(job);
    EXPECT_EQ(SimRefusals(true), std::vector<std::string>{});
  }

  // A preview of its own for the next run of the worker; it lives as long as
  // the test, so a worker that a failed assertion leaves running never outlives it.
  RecordingPreview& NewPreview() {
    previews.push_back(std::make_unique<RecordingPreview>());
    job.Preview = previews.back().get();
    return *previews.back();
  }
  RecordingPreview& preview() { return *previews.back(); }

  std::string camera_address;
  std::vector<std::unique_ptr<RecordingPreview>> previews;
  SnapshotThreadData job;
};

TEST_F(SnapshotWorkerTest, DeliversPictureWholeOrWithTheBodyAfterTheHeader) {
  // The lab's one camera is at 10.77.1.10, port 80, and takes the default
  // credential admin:admin.
  ASSERT_EQ(camera_address, "10.77.1.10");
  const std::string request =
      "GET /cgi-bin/get_snapshot.cgi HTTP/1.1\r\n"
      "HOST: 10.77.1.10:80\r\n"
      "Authorization: Basic YWRtaW46YWRtaW4=\r\n"
      "\r\n";
  for (std::string fault : {"none", "split"}) {
    SCOPED_TRACE(fault);
    SetCameraOptions(R"("snapshot_fault":")" + fault + '"');
    RecordingPreview& fresh = NewPreview();
    StartSnapshot(job);
    ASSERT_TRUE(fresh.WaitUntil([](auto& r) { return r.Deliveries.size() >= 2; }, kDeadline));
    EXPECT_LT(TimeToStop(job), kStopBound);  // stopped in the pause after a picture

    RecordingPreview::Record record = fresh.Current();
    for (const RecordingPreview::Delivery& delivery : record.Deliveries) {
      EXPECT_TRUE(IsJpeg(delivery.Bytes));
      EXPECT_TRUE(CameraSent(delivery.Bytes));
    }
    EXPECT_TRUE(record.Deliveries[0].Bytes != record.Deliveries[1].Bytes);
    EXPECT_EQ(record.Clears, 0);
    // One request for each picture, byte for byte.
    std::vector<std::string> received = SimCameraRequests(0, true);
    EXPECT_GE(received.size(), record.Deliveries.size());
    EXPECT_EQ(received, std::vector<std::string>(received.size(), request));
  }
}

// The index of the first delivery from index on whose size passes the test.
std::optional<std::size_t> WaitForDelivery(const RecordingPreview& preview, std::size_t index,
                                           const std::function<bool(std::size_t)>& size_test) {
  std::optional<std::size_t> found;
  preview.WaitUntil(
      [&](const RecordingPreview::Record& record) {
        for (std::size_t at = index; at < record.Deliveries.size() && !found; ++at) {
          if (size_test(record.Deliveries[at].Bytes.size())) {
            found = at;
          }
        }
        return found.has_value();
      },
      kDeadline);
  return found;
}

TEST_F(SnapshotWorkerTest, BiggerPictureReplacesTheBufferAndSmallerOneReusesIt) {
  StartSnapshot(job);
  ASSERT_TRUE(preview().WaitUntil(Delivered, kDeadline));
  std::size_t small_size = preview().Current().Deliveries[0].Bytes.size();

  SetCameraOptions(R"("snapshot_size":"1280x720")");
  std::optional<std::size_t> big =
      WaitForDelivery(preview(), 1, [&](std::size_t size) { return size > 2 * small_size; });
  ASSERT_TRUE(big);
  SetCameraOptions(R"("snapshot_size":"320x240")");
  std::optional<std::size_t> smaller =
      WaitForDelivery(preview(), *big + 1, [&](std::size_t size) { return size < 2 * small_size; });
  ASSERT_TRUE(smaller);
  StopSnapshot(job);

  RecordingPreview::Record record = preview().Current();
  const auto& bigger_picture = record.Deliveries[*big];
  EXPECT_GT(bigger_picture.Bytes.size(), 10240u);  // its body took several reads
  EXPECT_TRUE(IsJpeg(bigger_picture.Bytes));
  EXPECT_TRUE(CameraSent(bigger_picture.Bytes));
  EXPECT_NE(bigger_picture.Data, record.Deliveries[0].Data);
  EXPECT_EQ(record.Deliveries[*smaller].Data, bigger_picture.Data);
  EXPECT_TRUE(IsJpeg(record.Deliveries[*smaller].Bytes));
}

TEST_F(SnapshotWorkerTest, AnErrorPageIsAFailedFetchThatClearsThePicture) {
  SetCameraOptions(R"("snapshot_fault":"error_page")");
  StartSnapshot(job);
  ASSERT_TRUE(preview().WaitUntil(
      [](const RecordingPreview::Record& record) { return record.Clears >= 2; }, kDeadline));
  StopSnapshot(job);
  EXPECT_TRUE(preview().Current().Deliveries.empty()) << "a 404 page is no picture";
}

TEST_F(SnapshotWorkerTest, BodyShorterThanAnnouncedKeepsTheWorkerWaitingUntilStopped) {
  SetCameraOptions(R"("snapshot_fault":"short_body")");
  int served = PicturesServed();
  StartSnapshot(job);
  ASSERT_TRUE(WaitForCamera([&] { return PicturesServed() > served; }));

  // A delivery or a failure would show within the window, and a new request
  // would follow the pause.
  EXPECT_FALSE(
      preview().WaitUntil([](auto& r) { return Delivered(r) || r.Clears > 0; }, kQuietWindow));
  EXPECT_EQ(PicturesServed(), served + 1);
  EXPECT_LT(TimeToStop(job), kStopBound);
  EXPECT_EQ(preview().Current().Clears, 0);
}

TEST_F(SnapshotWorkerTest, StopWhileWaitingForTheAnswerEndsPromptly) {
  SetCameraOptions(R"("http_fault":"silent")");
  StartSnapshot(job);
  ASSERT_TRUE(WaitForCamera(
      [] { return AskCamera("requests").find(R"("requests": [")") != std::string::npos; }));
  EXPECT_LT(TimeToStop(job), kStopBound);

  RecordingPreview::Record record = preview().Current();
  EXPECT_TRUE(record.Deliveries.empty());
  EXPECT_EQ(record.Clears, 0);
}

// Each of these answers ends the fetch: the picture is cleared, the window
// repainted, nothing is handed over, and nothing near an announced length is
// allocated.
TEST_F(SnapshotWorkerTest, FailedFetchClearsThePicture) {
  struct Case {
    const char* Name;
    std::string Options;
  };
  const Case cases[] = {
      {"close in the middle of the body", R"("snapshot_fault":"close_mid_body")"},
      {"length beyond any buffer", R"("snapshot_fault":"huge_length")"},
      {"length above the largest picture",
       R"("snapshot_fault":"huge_length","snapshot_length":2000000000)"},
      {"length zero", R"("snapshot_fault":"huge_length","snapshot_length":0)"},
      {"close without an answer", R"("http_fault":"close")"},
      {"connection refused", R"("http_fault":"refuse")"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.Name);
    SetCameraOptions(R"("http_fault":"none","snapshot_fault":"none","snapshot_length":4000000000)");
    SetCameraOptions(test.Options);
    RecordingPreview& fresh = NewPreview();
    g_largest_array = 0;
    StartSnapshot(job);
    EXPECT_TRUE(fresh.WaitUntil(Failed, kDeadline));
    StopSnapshot(job);

    EXPECT_TRUE(fresh.Current().Deliveries.empty());
    EXPECT_LE(g_largest_array.load(), kMaxSnapshotBytes);
  }
}

TEST_F(SnapshotWorkerTest, FailedFetchIsTriedAgain) {
  SetCameraOptions(R"("snapshot_fault":"close_mid_body")");
  int served = PicturesServed();
  StartSnapshot(job);
  EXPECT_TRUE(preview().WaitUntil([](auto& r) { return r.Clears >= 2; }, kDeadline));
  StopSnapshot(job);
  EXPECT_GE(PicturesServed(), served + 2);
}

TEST_F(SnapshotWorkerTest, StopWhenNoneRunsDoesNothing) {
  StopSnapshot(job);  // never started: would wait for ever for Stopped
  EXPECT_FALSE(job.Stop.IsSet());
  EXPECT_FALSE(job.Thread.joinable());

  // Once stopped, stopping again neither waits nor joins a thread that is gone.
  StartSnapshot(job);
  StopSnapshot(job);
  EXPECT_TRUE(job.Stopped.IsSet());
  StopSnapshot(job);
  EXPECT_FALSE(job.Thread.joinable());
}

}  // namespace
