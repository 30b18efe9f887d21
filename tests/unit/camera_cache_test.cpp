/*
 * Tests the camera cache file, which holds a 16-bit count, low byte first, followed by raw
 * CameraInfo blocks of 1400 bytes each. Each fixture test gets a temporary folder, a RecordingHost
 * that records notifications, and a table-only searcher that TearDown destroys. Cases that need an
 * untouched table make their own host and searcher. The tests cover byte-exact round trips, short
 * or miscounted files, unterminated text, saving through a ".new" file, the kMaxCameras limit,
 * FIFOs and the path derived from the program's path.
 */
#include "discovery/camera_cache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <future>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "discovery/camera_searcher.h"
#include "tests/support/debug_output_on.h"
#include "tests/support/recording_host.h"
#include "tests/support/temp_dir.h"
#include "tests/support/thread_start_failure.h"

using namespace std::chrono_literals;
using Notification = RecordingHost::Notification;
using Bytes = std::vector<unsigned char>;

namespace {

Bytes ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(file), {});
}

void WriteFile(const std::string& path, const Bytes& bytes) {
  std::ofstream file(path, std::ios::binary);
  file.write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

// A cache file of count (as stored) and the given blocks.
Bytes CacheBytes(std::uint16_t count, const std::vector<CameraInfo>& blocks) {
  // The count is stored low byte first, so 0x8000 becomes 00 80. Blocks are copied raw, byte for
  // byte from the CameraInfo object.
  Bytes bytes = {static_cast<unsigned char>(count & 0xFF), static_cast<unsigned char>(count >> 8)};
  for (const CameraInfo& info : blocks) {
    const auto* raw = reinterpret_cast<const unsigned char*>(&info);
    bytes.insert(bytes.end(), raw, raw + sizeof info);
  }
  return bytes;
}

// The fields come from n, so the blocks differ from one another and DhcpEnable alternates between
// 0 and 1.
CameraInfo Camera(int n) {
  CameraInfo info = EmptyCameraInfo();
  const std::string digit = std::to_string(n);
  std::string ip = "10.0.0." + std::to_string(n);
  SetFieldText(info.IpAddress, ip);
  info.WebPort = 8000 + n;
  SetFieldText(info.MacAddress, std::string("00:1B:2C:3D:4E:0") + digit);
  SetFieldText(info.Uuid, std::string("1419D68A-1DDF-11BF-A10F-001B2C3D4E0") + digit);
  SetFieldText(info.Name, std::string("Camera ") + digit);
  SetFieldText(info.FirmwareVersion, std::string("V") + digit);
  info.DhcpEnable = static_cast<std::uint8_t>(n % 2);
  SetFieldText(info.DnsIp2, std::string("8.8.4.") + digit);
  return info;
}

class CameraCacheTest : public testing::Test {
 protected:
  void TearDown() override { DestroySearcher(searcher); }

  // Walks the table under its lock, and every loaded record must be offline.
  std::vector<std::string> LoadedNames() {
    std::vector<std::string> names;
    CameraTableLock lock(*searcher);
    for (const auto& record : searcher->m_cameras) {
      EXPECT_EQ(record->Online, 0);
      names.emplace_back(FieldText(record->Info.Name));
    }
    return names;
  }

  TempDir folder;
  std::string path = folder.File("velarion.cache");
  RecordingHost host;
  // Declared after host so that host exists when the searcher is made. TearDown destroys the
  // searcher while host still lives.
  CCameraSearcher* searcher = NewTableOnlySearcher(host);
};

TEST_F(CameraCacheTest, SaveThenLoadGivesByteIdenticalBlocksInFileOrder) {
  Bytes original = CacheBytes(3, {Camera(1), Camera(2), Camera(3)});
  WriteFile(path, original);
  ASSERT_TRUE(LoadCameraCache(searcher, path));
  EXPECT_EQ(LoadedNames(), (std::vector<std::string>{"Camera 1", "Camera 2", "Camera 3"}));

  // Each loaded record must give exactly CAMERA_ADDED and then CAMERA_NAME_CHANGED, in table
  // order.
  std::vector<Notification> expected;
  for (const auto& record : searcher->m_cameras) {
    expected.emplace_back(CAMERA_ADDED, record->Id);
    expected.emplace_back(CAMERA_NAME_CHANGED, record->Id);
  }
  EXPECT_EQ(host.Notifications(), expected);

  std::string saved = folder.File("again.cache");
  SaveCameraCache(searcher, saved);
  // Equal bytes show that a load keeps each block's bytes and their order.
  EXPECT_EQ(ReadFile(saved), original);
}

TEST_F(CameraCacheTest, ShortFilesAndOddCountsLoadOnlyWholeRecords) {
  struct Case {
    const char* name;
    Bytes bytes;
    bool loaded;
    std::size_t records;
  };
  Bytes truncated = CacheBytes(3, {Camera(1), Camera(2), Camera(3)});
  // The count, two whole blocks and half of the third: 2 + 2800 + 700 bytes, so two records load.
  truncated.resize(2 + 1400 * 2 + 700);
  Bytes half_count = {0x01};
  // An empty file fails, while a count of zero alone loads. A count above the blocks present loads
  // only the whole blocks, and a lone byte loads with no records.
  std::vector<Case> cases = {
      {"empty file", {}, false, 0},
      {"count only, zero", CacheBytes(0, {}), true, 0},
      {"truncated third record", truncated, true, 2},
      {"count 0x8000 over one record", CacheBytes(0x8000, {Camera(1)}), true, 1},
      {"count 0xFFFF over one record", CacheBytes(0xFFFF, {Camera(1)}), true, 1},
      {"fewer records than counted", CacheBytes(5, {Camera(1)}), true, 1},
      {"single byte", half_count, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingHost case_host;
    CCameraSearcher* fresh = NewTableOnlySearcher(case_host);
    WriteFile(path, c.bytes);
    EXPECT_EQ(LoadCameraCache(fresh, path), c.loaded);
    EXPECT_EQ(fresh->m_cameras.size(), c.records);
    DestroySearcher(fresh);
  }
  // A missing file fails the load.
  EXPECT_FALSE(LoadCameraCache(searcher, folder.File("missing.cache")));
}

TEST_F(CameraCacheTest, UnterminatedTextFromDiskIsCutAtTheFieldWidth) {
  // Every text field of the 1400-byte block, by its offset and width in the file.
  struct TextField {
    const char* name;
    std::size_t offset;
    std::size_t width;
  };
  const TextField fields[] = {
      {"IpAddress", 0, 16},
      {"MacAddress", 20, 18},
      {"Uuid", 38, 256},
      {"Name", 294, 256},
      {"Model", 550, 256},
      {"SerialNumber", 806, 256},
      {"FirmwareVersion", 1062, 256},
      {"NetIp", 1319, 16},
      {"NetMask", 1335, 16},
      {"Gateway", 1351, 16},
      {"DnsIp1", 1367, 16},
      {"DnsIp2", 1383, 16},
  };
  // A count of 1 followed by 1400 'A' bytes with no NUL anywhere. Each text field must come out
  // one byte short of its width, so IpAddress at offset 0, width 16, holds 15 characters.
  WriteFile(path, CacheBytes(1, {}));
  {
    std::ofstream file(path, std::ios::binary | std::ios::app);
    file << std::string(1400, 'A');
  }
  ASSERT_TRUE(LoadCameraCache(searcher, path));
  CameraTableLock lock(*searcher);
  const auto* block = reinterpret_cast<const char*>(&searcher->m_cameras.at(0)->Info);
  for (const TextField& field : fields) {
    EXPECT_EQ(strnlen(block + field.offset, field.width), field.width - 1) << field.name;
  }
}

TEST_F(CameraCacheTest, SavingReplacesTheOldFileWholeAndReportsAnUnwritablePath) {
  // 5000 bytes, more than the 1402 of one record, so a save that did not replace the whole file
  // would leave a tail of 0xEE.
  WriteFile(path, Bytes(5000, 0xEE));
  {
    CameraTableLock lock(*searcher);
    CameraInfo info = Camera(7);
    AddCamera(lock, &info, false);
  }
  testing::internal::CaptureStderr();
  SaveCameraCache(searcher, path);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(ReadFile(path), CacheBytes(1, {Camera(7)}));
  // A successful save leaves no ".new" file behind.
  EXPECT_FALSE(std::filesystem::exists(path + ".new"));

  std::string unwritable = folder.File("no-such-folder/velarion.cache");
  testing::internal::CaptureStderr();
  SaveCameraCache(searcher, unwritable);
  // The message names the path and the system's text for ENOENT, and the missing folder is not
  // created.
  EXPECT_EQ(
      testing::internal::GetCapturedStderr(),
      "Velarion: the camera cache " + unwritable + " was not saved: No such file or directory\n");
  EXPECT_FALSE(std::filesystem::exists(unwritable));
}

// count as stored, the records that follow it, and what a load and a save make of it.
struct CountCase {
  const char* name;
  std::uint16_t count;
  int records;
  std::size_t loaded;
  // True when a save before any search leaves a file that holds more than the table loaded
  // untouched.
  bool save_keeps_file;  // before a search
};

TEST_F(CameraCacheTest, LoadsUpToTheLimitAndKeepsALargerFileUntilASearch) {
  // One record past the limit loads kMaxCameras, and the save keeps the file. A count of 65535
  // over only three records loads three, and the save rewrites the file with a count of 3, since
  // nothing was dropped.
  for (const CountCase& c : std::vector<CountCase>{
           {"none", 0, 0, 0, false},
           {"count 32768, one record past the limit", 32768, kMaxCameras + 1, kMaxCameras, true},
           {"count 65535, file cut after three records", 65535, 3, 3, false},
       }) {
    SCOPED_TRACE(c.name);
    std::vector<CameraInfo> blocks;
    for (int n = 0; n < c.records; ++n) {
      blocks.push_back(Camera(n));
    }
    Bytes original = CacheBytes(c.count, blocks);
    WriteFile(path, original);
    RecordingHost case_host;
    CCameraSearcher* fresh = NewTableOnlySearcher(case_host);
    {
      // Workers play no part here. Without them thousands of cameras load at
      // once, also under ThreadSanitizer, whose cost grows with the threads alive.
      ThreadStartsFail no_workers;
      DebugOutputOn debug_output;
      testing::internal::CaptureStderr();  // a line for each camera without a worker
      ASSERT_TRUE(LoadCameraCache(fresh, path));
      std::string debug = testing::internal::GetCapturedStderr();
      // The "cache file holds" debug line appears only when records were left out.
      EXPECT_EQ(debug.find("cache file holds") != std::string::npos,
                c.loaded < static_cast<std::size_t>(c.records));
    }
    ASSERT_EQ(fresh->m_cameras.size(), c.loaded);
    if (c.loaded > 0) {
      // The last loaded record is Camera(loaded - 1), so the file's order is kept and any excess
      // is cut from the end.
      EXPECT_EQ(FieldText(fresh->m_cameras.back()->Info.Name),
                "Camera " + std::to_string(c.loaded - 1));
    }

    SaveCameraCache(fresh, path);
    Bytes whole_table = CacheBytes(static_cast<std::uint16_t>(c.loaded),
                                   {blocks.begin(), blocks.begin() + static_cast<long>(c.loaded)});
    EXPECT_EQ(ReadFile(path), c.save_keeps_file ? original : whole_table);

    {
      CameraTableLock lock(*fresh);
      // After the table is cleared, a save writes a count of zero, even where the earlier save
      // kept the larger file.
      ClearCameras(lock);  // as a search starts
    }
    SaveCameraCache(fresh, path);
    EXPECT_EQ(ReadFile(path), CacheBytes(0, {}));
    DestroySearcher(fresh);
  }
}

// Runs call on another thread; true when it returned within the deadline. A
// call still blocked on the FIFO is let go by opening its other end.
template <typename Call>
bool ReturnsAtOnce(Call call, const std::string& fifo) {
  // The future of std::async blocks in its destructor until the call returns, so a call stuck on
  // the FIFO must be freed before this function ends.
  auto done = std::async(std::launch::async, call);
  if (done.wait_for(10s) == std::future_status::ready) {
    return true;
  }
  // A non-blocking write open succeeds only when a reader waits, which frees a blocked reading
  // open. A non-blocking read open always succeeds and frees a blocked writing open.
  for (int flags : {O_WRONLY | O_NONBLOCK, O_RDONLY | O_NONBLOCK}) {
    int fd = ::open(fifo.c_str(), flags);
    if (fd >= 0) {
      ::close(fd);
    }
  }
  return false;
}

TEST_F(CameraCacheTest, PathsThatAreNoRegularFileAreNeitherReadNorWaitedOn) {
  std::string fifo = folder.File("fifo.cache");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  bool loaded = true;
  EXPECT_TRUE(ReturnsAtOnce([&] { loaded = LoadCameraCache(searcher, fifo); }, fifo))
      << "the load waited on the FIFO";
  EXPECT_FALSE(loaded);
  // A folder is no regular file either, and nothing loads from it.
  EXPECT_FALSE(LoadCameraCache(searcher, folder.Path().string()));
  EXPECT_TRUE(searcher->m_cameras.empty());

  // A FIFO where the save writes its new file first: the save gives up at once.
  ASSERT_EQ(::mkfifo((path + ".new").c_str(), 0600), 0);
  testing::internal::CaptureStderr();
  EXPECT_TRUE(ReturnsAtOnce([&] { SaveCameraCache(searcher, path); }, path + ".new"))
      << "the save waited on the FIFO";
  // Opening a FIFO without a reader for writing without blocking gives ENXIO.
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Velarion: the camera cache " + path + " was not saved: No such device or address\n");
  EXPECT_FALSE(std::filesystem::exists(path));
  // The FIFO stays in place, and no cache file appears at the path.
  EXPECT_TRUE(std::filesystem::is_fifo(path + ".new"));
}

// Only a dot in the last path component counts, and the text after the last such dot becomes
// "cache": "my.prog.x" gives "my.prog.cache". A dot only in a folder name, such as ".local" or
// "build.d", or no dot at all, gives a bare "cache".
TEST(CameraCachePath, OnlyADotInTheFileNameCounts) {
  struct Case {
    const char* program;
    const char* cache;
  };
  for (const Case& c : std::vector<Case>{
           {"/opt/velarion/velarion.bin", "/opt/velarion/velarion.cache"},
           {"C:/Tools/Prog.exe", "C:/Tools/Prog.cache"},
           {"/opt/v/prog.", "/opt/v/prog.cache"},
           {"/opt/v/my.prog.x", "/opt/v/my.prog.cache"},
           {"/home/ann/.local/bin/velarion", "cache"},
           {"/srv/build.d/velarion", "cache"},
           {"velarion", "cache"},
           {"", "cache"},
       }) {
    EXPECT_EQ(CameraCachePath(c.program), c.cache) << c.program;
  }
}

}  // namespace
