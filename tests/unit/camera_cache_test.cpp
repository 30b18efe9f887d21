#include "discovery/camera_cache.h"

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "discovery/camera_searcher.h"
#include "tests/support/recording_host.h"
#include "tests/support/temp_dir.h"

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
  Bytes bytes = {static_cast<unsigned char>(count & 0xFF), static_cast<unsigned char>(count >> 8)};
  for (const CameraInfo& info : blocks) {
    const auto* raw = reinterpret_cast<const unsigned char*>(&info);
    bytes.insert(bytes.end(), raw, raw + sizeof info);
  }
  return bytes;
}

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
  CCameraSearcher* searcher = NewTableOnlySearcher(host);
};

TEST_F(CameraCacheTest, SaveThenLoadGivesByteIdenticalBlocksInFileOrder) {
  Bytes original = CacheBytes(3, {Camera(1), Camera(2), Camera(3)});
  WriteFile(path, original);
  ASSERT_TRUE(LoadCameraCache(searcher, path));
  EXPECT_EQ(LoadedNames(), (std::vector<std::string>{"Camera 1", "Camera 2", "Camera 3"}));

  std::vector<Notification> expected;
  for (const auto& record : searcher->m_cameras) {
    expected.emplace_back(CAMERA_ADDED, record->Id);
    expected.emplace_back(CAMERA_NAME_CHANGED, record->Id);
  }
  EXPECT_EQ(host.Notifications(), expected);

  std::string saved = folder.File("again.cache");
  SaveCameraCache(searcher, saved);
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
  truncated.resize(2 + 1400 * 2 + 700);
  Bytes half_count = {0x01};
  std::vector<Case> cases = {
      {"empty file", {}, false, 0},
      {"count only, zero", CacheBytes(0, {}), true, 0},
      {"truncated third record", truncated, true, 2},
      {"negative count 0x8000", CacheBytes(0x8000, {Camera(1)}), true, 0},
      {"negative count 0xFFFF", CacheBytes(0xFFFF, {Camera(1)}), true, 0},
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
  EXPECT_FALSE(LoadCameraCache(searcher, folder.File("missing.cache")));
}

TEST_F(CameraCacheTest, UnterminatedTextFromDiskIsCutAtTheFieldWidth) {
  CameraInfo garbage;
  std::memset(&garbage, 'A', sizeof garbage);
  WriteFile(path, CacheBytes(1, {garbage}));
  ASSERT_TRUE(LoadCameraCache(searcher, path));
  CameraTableLock lock(*searcher);
  const CameraInfo& info = searcher->m_cameras.at(0)->Info;
  EXPECT_EQ(std::strlen(info.IpAddress), 15u);
  EXPECT_EQ(std::strlen(info.Name), 255u);
  EXPECT_EQ(std::strlen(info.DnsIp2), 15u);
}

TEST_F(CameraCacheTest, SavingReplacesTheOldFileWholeAndSkipsAnUnwritablePath) {
  WriteFile(path, Bytes(5000, 0xEE));
  {
    CameraTableLock lock(*searcher);
    CameraInfo info = Camera(7);
    AddCamera(lock, &info, false);
  }
  SaveCameraCache(searcher, path);
  EXPECT_EQ(ReadFile(path), CacheBytes(1, {Camera(7)}));
  EXPECT_FALSE(std::filesystem::exists(path + ".new"));

  std::string unwritable = folder.File("no-such-folder/velarion.cache");
  SaveCameraCache(searcher, unwritable);
  EXPECT_FALSE(std::filesystem::exists(unwritable));
}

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
