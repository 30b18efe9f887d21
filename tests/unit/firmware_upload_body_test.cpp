#include "camera_web/firmware_upload_body.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

TEST(FirmwareUploadBody, FileNameIsThePathAfterItsLastSlash) {
  EXPECT_EQ(FirmwareFileName("/home/op/images/ipcam_2.1.bin"), "ipcam_2.1.bin");
  EXPECT_EQ(FirmwareFileName("ipcam.bin"), "ipcam.bin");
  EXPECT_EQ(FirmwareFileName("dir\\ipcam.bin"), "dir\\ipcam.bin");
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
  EXPECT_EQ(FirmwareBodyLength(0xFFFFFFFFull, "a.bin"), 0xFFFFFFFFull + 5 + 192);
}

struct LayoutCase {
  std::uint64_t FileSize;
  std::vector<std::size_t> ChunkSizes;
};

TEST(FirmwareUploadBody, ChunkLayout) {
  // "fw.bin": a part head of 151 bytes leaves room for 1256 file bytes in the first chunk.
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
      file += static_cast<char>('a' + i * 7 % 26);
    }
    std::size_t read_at = 0;
    auto read = [&](std::span<std::uint8_t> room) {
      std::size_t count = std::min(room.size(), file.size() - read_at);
      std::copy_n(file.data() + read_at, count, room.begin());
      read_at += count;
      return count;
    };

    FirmwareBodyChunks chunks;
    chunks.Begin(head, c.FileSize);
    std::string body;
    std::vector<std::size_t> sizes;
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

TEST(FirmwareUploadBody, FileShorterThanItsSizeGivesNoChunk) {
  FirmwareBodyChunks chunks;
  chunks.Begin(FirmwarePartHead("fw.bin"), 5000);
  auto shrunk = [](std::span<std::uint8_t> room) { return room.size() - 1; };
  EXPECT_TRUE(chunks.Next(shrunk).empty());
}

}  // namespace
