// The snapshot worker's reading of a camera's answer, against a fake camera on
// 127.0.0.1: answers whose first read holds more than the header announces.
#include "camera_web/snapshot_worker.h"

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "camera_web/credential_store.h"
#include "tests/support/fake_camera.h"

using namespace std::chrono_literals;

namespace {

// Every array of this test program carries a guard of known bytes behind it,
// checked when the array is freed, so that a write past an array's end shows
// even where no sanitizer watches. The worker's picture buffer is such an array.
constexpr std::size_t kArrayHeader = alignof(std::max_align_t);
constexpr std::size_t kArrayGuard = 256;
constexpr unsigned char kGuardByte = 0xA5;
std::atomic<int> g_overruns{0};

void* GuardedArray(std::size_t size) {
  auto* block = static_cast<unsigned char*>(std::malloc(kArrayHeader + size + kArrayGuard));
  if (block == nullptr) {
    return nullptr;
  }
  std::memcpy(block, &size, sizeof size);
  std::memset(block + kArrayHeader + size, kGuardByte, kArrayGuard);
  return block + kArrayHeader;
}

void FreeGuardedArray(void* memory) {
  if (memory == nullptr) {
    return;
  }
  auto* block = static_cast<unsigned char*>(memory) - kArrayHeader;
  std::size_t size = 0;
  std::memcpy(&size, block, sizeof size);
  const unsigned char* guard = block + kArrayHeader + size;
  for (std::size_t i = 0; i < kArrayGuard; ++i) {
    if (guard[i] != kGuardByte) {
      ++g_overruns;
      break;
    }
  }
  std::free(block);
}

}  // namespace

void* operator new[](std::size_t size) {
  void* memory = GuardedArray(size);
  if (memory == nullptr) {
    throw std::bad_alloc();
  }
  return memory;
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return GuardedArray(size);
}
void operator delete[](void* memory) noexcept {
  FreeGuardedArray(memory);
}
void operator delete[](void* memory, std::size_t) noexcept {
  FreeGuardedArray(memory);
}

namespace {

constexpr auto kDeadline = 20s;  // far beyond what any of these waits should take

// Stands in for the main window's preview: records what the worker hands over.
class RecordingPreview : public PreviewSink {
 public:
  std::mutex& PictureMutex() override { return m_picture_mutex; }
  bool SetPictureBytes(const std::uint8_t* data, std::size_t size) override {
    std::lock_guard lock(m_mutex);
    m_pictures.emplace_back(reinterpret_cast<const char*>(data), size);
    m_changed.notify_all();
    return true;
  }
  void ClearPicture() override {
    std::lock_guard lock(m_mutex);
    ++m_clears;
    m_changed.notify_all();
  }
  void InvalidateMainWindow() override {}

  // Waits for the first picture or the first failure.
  bool WaitForOutcome() {
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, kDeadline, [&] { return !m_pictures.empty() || m_clears > 0; });
  }
  std::vector<std::string> Pictures() const {
    std::lock_guard lock(m_mutex);
    return m_pictures;
  }
  int Clears() const {
    std::lock_guard lock(m_mutex);
    return m_clears;
  }

 private:
  std::mutex m_picture_mutex;
  mutable std::mutex m_mutex;
  std::condition_variable m_changed;
  std::vector<std::string> m_pictures;
  int m_clears = 0;
};

class SnapshotAnswerTest : public testing::Test {
 protected:
  void SetUp() override {
    SetHttpCredential({"installer", "s3cret"});
    std::strcpy(job.Address, "127.0.0.1");
    job.WebPort = camera.Port();
    job.Preview = &preview;
  }
  void TearDown() override {
    StopSnapshot(job);
    SetHttpCredential(DefaultHttpCredential());
  }

  // Fetches until the first picture or failure with the camera giving answer.
  void FetchOnce(const std::string& answer) {
    camera.SetResponder([answer](const std::string&) { return answer; });
    StartSnapshot(job);
    ASSERT_TRUE(preview.WaitForOutcome());
    StopSnapshot(job);  // frees the picture buffer
  }

  FakeCamera camera;
  RecordingPreview preview;
  SnapshotThreadData job;
};

TEST_F(SnapshotAnswerTest, BodyBeyondTheAnnouncedLengthIsNeitherCopiedNorHandedOver) {
  int overruns_before = g_overruns;
  FetchOnce("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nHELLO" + std::string(200, 'X'));
  EXPECT_EQ(preview.Pictures(), std::vector<std::string>{"HELLO"});
  EXPECT_EQ(g_overruns, overruns_before) << "written past the picture buffer";
  EXPECT_EQ(camera.Requests().at(0),
            "GET /cgi-bin/get_snapshot.cgi HTTP/1.1\r\n"
            "HOST: 127.0.0.1:" +
                std::to_string(camera.Port()) +
                "\r\n"
                "Authorization: Basic aW5zdGFsbGVyOnMzY3JldA==\r\n"
                "\r\n");
}

TEST_F(SnapshotAnswerTest, ContentLengthInsideTheBodyDoesNotCount) {
  FetchOnce("HTTP/1.1 200 OK\r\n\r\nContent-Length: 3\r\n\r\nabc");
  EXPECT_EQ(preview.Pictures(), std::vector<std::string>{});
  EXPECT_EQ(preview.Clears(), 1);
}

}  // namespace
