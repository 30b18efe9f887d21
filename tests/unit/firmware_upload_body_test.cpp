/*
 * Checks how a firmware upload body is built: the file name cut from a path, the multipart part
 * head and closing with their byte counts, the split of head, file bytes and closing into chunks,
 * and FirmwareFileProblem's checks on a chosen file. FirmwareBodyChunks is primed by Begin with
 * the head and the file size, then drawn from by repeated Next calls, each given a reader that
 * fills the room offered and returns the count it wrote.
 */
#include "camera_web/firmware_upload_body.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "camera_web/firmware_upgrade_worker.h"
#include "tests/support/temp_dir.h"

namespace {

// The name is everything after the last '/', the whole text when there is none, and empty after a
// trailing slash.
TEST(FirmwareUploadBody, FileNameIsThePathAfterItsLastSlash) {
  EXPECT_EQ(FirmwareFileName("/home/op/images/ipcam_2.1.bin"), "ipcam_2.1.bin");
  EXPECT_EQ(FirmwareFileName("ipcam.bin"), "ipcam.bin");
  EXPECT_EQ(FirmwareFileName("/images/"), "");
}

TEST(FirmwareUploadBody, PartHeadAndLength) {
  EXPECT_EQ(FirmwarePartHead("fw.bin"),
            "-----------------------------7dc2e13607f2\r\n"
            "Content-Disposition: form-data; name=\"upfile\"; filename=\"fw.bin\"\r\n"
            "Content-Type: application/octet-stream\r\n"
            "\r\n");
  EXPECT_EQ(FirmwarePartHead("").size(), 145u);
  EXPECT_EQ(kFirmwareBodyClosing, "\r\n-----------------------------7dc2e13607f2--\r\n");
  EXPECT_EQ(kFirmwareBodyClosing.size(), 47u);
  // F + n + 192: the part head's 145 + n, the closing's 47.
  EXPECT_EQ(FirmwareBodyLength(0, "fw.bin"), 198u);
  EXPECT_EQ(FirmwareBodyLength(4194304, "ipcam_2.1.bin"), 4194304u + 13 + 192);
  // Sizes up to 0xFFFFFFFF are expected to sum without overflow in the 64-bit length.
  EXPECT_EQ(FirmwareBodyLength(0xFFFFFFFFull, "a.bin"), 0xFFFFFFFFull + 5 + 192);
}

struct LayoutCase {
  std::uint64_t FileSize;
  std::vector<std::size_t> ChunkSizes;
};

// A chunk carries at most 1407 bytes of head and file; the closing's 47 bytes go with the chunk
// holding the last file bytes. A 1257-byte file fills the first chunk with 151 + 1256 and leaves 1
// + 47 for the second.
TEST(FirmwareUploadBody, ChunkLayout) {
  // "fw.bin": a part head of 151 bytes leaves room for 1256 file bytes in the
  // first chunk.
  const LayoutCase cases[] = {
      {0, {151 + 47}},
      {1, {152 + 47}},
      {1255, {1406 + 47}},
      {1256, {1407 + 47}},
      {1257, {1407, 1 + 47}},
      {1256 + 1407, {1407, 1407 + 47}},
      {1256 + 1407 + 1, {1407, 1407, 1 + 47}},
      {1256 + 3 * 1407 + 700, {1407, 1407, 1407, 1407, 700 + 47}},
  };
  const std::string head = FirmwarePartHead("fw.bin");
  for (const LayoutCase& c : cases) {
    std::string file;
    for (std::uint64_t i = 0; i < c.FileSize; ++i) {
      // Bytes vary with position, so a misplaced or repeated byte breaks the body comparison.
      file += static_cast<char>('a' + i * 7 % 26);
    }
    std::size_t read_at = 0;
    auto read = [&](std::span<std::uint8_t> room) {
      // Hands out no more than the file has left.
      std::size_t count = std::min(room.size(), file.size() - read_at);
      std::copy_n(file.data() + read_at, count, room.begin());
      read_at += count;
      return count;
    };

    FirmwareBodyChunks chunks;
    chunks.Begin(head, c.FileSize);
    std::string body;
    std::vector<std::size_t> sizes;
    // Collects chunks until the whole body is in; an empty chunk fails the case instead of looping
    // forever.
    while (body.size() < head.size() + file.size() + kFirmwareBodyClosing.size()) {
      std::span<const std::uint8_t> chunk = chunks.Next(read);
      ASSERT_FALSE(chunk.empty());
      sizes.push_back(chunk.size());
      body.append(reinterpret_cast<const char*>(chunk.data()), chunk.size());
    }
    EXPECT_EQ(sizes, c.ChunkSizes) << "file of " << c.FileSize;
    EXPECT_EQ(body, head + file + std::string(kFirmwareBodyClosing)) << "file of " << c.FileSize;
  }
}

// A reader returning one byte less than the room offered makes Next give an empty span, as for a
// file shorter than the size given to Begin.
TEST(FirmwareUploadBody, FileShorterThanItsSizeGivesNoChunk) {
  FirmwareBodyChunks chunks;
  chunks.Begin(FirmwarePartHead("fw.bin"), 5000);
  auto shrunk = [](std::span<std::uint8_t> room) { return room.size() - 1; };
  EXPECT_TRUE(chunks.Next(shrunk).empty());
}

class FirmwareFileProblemTest : public testing::Test {
 protected:
  // The problem's text, "" when there is none.
  static std::string ProblemOf(const std::string& path) {
    return FirmwareFileProblem(path).value_or("");
  }
  static bool Says(const std::string& problem, const char* words) {
    return problem.find(words) != std::string::npos;
  }

  // Writes one byte, then sets the size, so 0 yields an empty file.
  std::string MakeFile(const std::string& path, std::uintmax_t size = 10) {
    std::ofstream(path, std::ios::binary).put('x');
    std::filesystem::resize_file(path,
                                 size);  // sparse: large sizes take no room
    return path;
  }

  TempDir dir;
};

TEST_F(FirmwareFileProblemTest, AnOrdinaryFileHasNone) {
  EXPECT_EQ(ProblemOf(MakeFile(dir.File("ipcam.bin"))), "");
  EXPECT_EQ(ProblemOf(MakeFile(dir.File("empty.bin"), 0)), "");
  // Only the file name goes into the request.
  std::filesystem::create_directory(dir.File("say \"hi\""));
  EXPECT_EQ(ProblemOf(MakeFile(dir.File("say \"hi\"/ipcam.bin"))), "");
}

TEST_F(FirmwareFileProblemTest, PathMustFitTheJob) {
  std::string folder = dir.Path().string() + "/";
  // Folder and name together make exactly 255 bytes; one byte more is refused.
  std::string longest = MakeFile(folder + std::string(255 - folder.size(), 'p'));
  ASSERT_EQ(longest.size(), 255u);
  EXPECT_EQ(ProblemOf(longest), "");
  std::string too_long = MakeFile(folder + std::string(256 - folder.size(), 'p'));
  EXPECT_TRUE(Says(ProblemOf(too_long), "longer than 255 bytes"));
}

TEST_F(FirmwareFileProblemTest, NameMustNotChangeThePartHead) {
  // The file name goes inside the quoted filename of the part head, so a quote, CR or LF in it is
  // refused.
  for (const char* name : {"fw\".bin", "fw\r.bin", "fw\n.bin"}) {
    EXPECT_TRUE(Says(ProblemOf(MakeFile(dir.File(name))), "double quote or a line break")) << name;
  }
}

TEST_F(FirmwareFileProblemTest, FileMustOpen) {
  EXPECT_TRUE(Says(ProblemOf(dir.File("missing.bin")), "cannot be opened"));
  // A folder is refused the same way as a missing file.
  EXPECT_TRUE(Says(ProblemOf(dir.Path().string()), "cannot be opened")) << "a folder";
}

TEST_F(FirmwareFileProblemTest, SizeMustFitTheRequestsCounts) {
  // The limit stays under 2^32; the largest accepted file is the limit minus one byte.
  EXPECT_LT(kFirmwareFileSizeLimit, std::uint64_t{1} << 32);
  EXPECT_EQ(ProblemOf(MakeFile(dir.File("largest.bin"), kFirmwareFileSizeLimit - 1)), "");
  EXPECT_TRUE(
      Says(ProblemOf(MakeFile(dir.File("too-large.bin"), kFirmwareFileSizeLimit)), "4095 MiB"));
}

}  // namespace
