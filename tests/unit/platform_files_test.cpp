// The file and lock units of platform/ as both systems must keep them, with no
// system call of the test's own: the same cases run on Linux and under Wine.
#include <cerrno>
#include <cstdint>
#include <fstream>
#include <optional>
#include <span>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "platform/file_replace.h"
#include "platform/instance_lock.h"
#include "platform/private_file.h"
#include "platform/regular_file.h"
#include "tests/support/temp_dir.h"

namespace {

std::span<const unsigned char> BytesOf(const std::string& text) {
  return {reinterpret_cast<const unsigned char*>(text.data()), text.size()};
}

std::string ReadWhole(platform::RegularFile& file) {
  std::string text(file.Size(), '\0');
  std::span bytes(reinterpret_cast<std::uint8_t*>(text.data()), text.size());
  return file.ReadExactly(bytes) ? text : "(read failed)";
}

TEST(PlatformFiles, ASecretSavedForTheOwnerIsReadBack) {
  TempDir dir;
  const std::string path = dir.File("credential");
  const std::string secret = "operator\nPa55:w0rd-x\n";
  ASSERT_EQ(platform::SaveFileAtomically(path, BytesOf(secret), platform::FileAccess::OwnerOnly),
            0);
  platform::PrivateFile read = platform::ReadPrivateFile(path, 1024);
  ASSERT_EQ(read.Status, platform::PrivateFileStatus::Read);
  EXPECT_EQ(read.Content, secret);
  EXPECT_EQ(platform::ReadPrivateFile(path, secret.size() - 1).Status,
            platform::PrivateFileStatus::TooLarge);
  EXPECT_EQ(platform::ReadPrivateFile(dir.File("none"), 1024).Status,
            platform::PrivateFileStatus::Missing);
}

// The program reads its cache while another thread may save it: the reader
// keeps the whole old content, and the save goes through once the reader has let
// go (on Linux at once; Windows refuses to replace an open file, and the save
// tries again for a while).
TEST(PlatformFiles, AReplacementGoesThroughAroundAReaderThatHoldsTheFileBriefly) {
  TempDir dir;
  const std::string path = dir.File("cache");
  ASSERT_EQ(platform::ReplaceFileAtomically(path, BytesOf("old content")), 0);
  std::optional<platform::RegularFile> reader = platform::RegularFile::Open(path);
  ASSERT_TRUE(reader);

  int saved = -1;
  std::thread saver(
      [&] { saved = platform::ReplaceFileAtomically(path, BytesOf("new content, longer")); });
  EXPECT_EQ(ReadWhole(*reader), "old content");
  reader.reset();
  saver.join();
  EXPECT_EQ(saved, 0);
  std::optional<platform::RegularFile> later = platform::RegularFile::Open(path);
  ASSERT_TRUE(later);
  EXPECT_EQ(ReadWhole(*later), "new content, longer");
  EXPECT_FALSE(platform::RegularFile::Open(path + ".new")) << "the temporary file is gone";
  EXPECT_FALSE(platform::RegularFile::Open(dir.Path().string())) << "a folder";
}

TEST(PlatformFiles, PrivateFoldersAreMadeDownToTheLastAndAFileInTheWayIsReported) {
  TempDir dir;
  const std::string top = dir.Path().string();
  EXPECT_EQ(platform::MakePrivateFolders(top + "/a/b/c"), 0);
  EXPECT_EQ(platform::MakePrivateFolders(top + "/a/b/c"), 0) << "made already";
  EXPECT_EQ(platform::SaveFileAtomically(top + "/a/b/c/file", BytesOf("x"),
                                         platform::FileAccess::Everyone),
            0);
  std::ofstream(top + "/a/plain") << "not a folder";
  EXPECT_EQ(platform::MakePrivateFolders(top + "/a/plain/d"), ENOTDIR);
}

TEST(PlatformFiles, OneInstanceLockHolderAtATimeUntilItReleases) {
  const std::string name = "Velarion-platform-test";
  platform::InstanceLock first;
  platform::InstanceLock second;
  ASSERT_EQ(first.TryAcquire(name), platform::InstanceLock::Attempt::Acquired);
  EXPECT_EQ(second.TryAcquire(name), platform::InstanceLock::Attempt::HeldByAnother);
  first.Release();
  EXPECT_EQ(second.TryAcquire(name), platform::InstanceLock::Attempt::Acquired);
}

}  // namespace
