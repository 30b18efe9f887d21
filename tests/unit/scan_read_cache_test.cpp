/*
 * Checks FindCameraCacheProblem, which returns nothing for a valid cache file and otherwise a
 * message naming the path and the fault. A cache is a two-byte count followed by whole 1400-byte
 * records, and the count must equal the number of records that the size allows.
 */
#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "scan/cache_file_check.h"
#include "tests/support/temp_dir.h"

namespace {

// Records are filled with 'x', so only the file's size and its count are under test here.
constexpr std::size_t kRecord = 1400;

// Writes the count low byte first, then the given number of whole records, then extra_bytes of
// filler.
std::string WriteCache(const TempDir& dir, std::uint16_t count, std::size_t records,
                       std::size_t extra_bytes = 0) {
  std::string path = dir.File("site.cache");
  std::vector<char> bytes(2 + records * kRecord + extra_bytes, 'x');
  bytes[0] = static_cast<char>(count & 0xFF);
  bytes[1] = static_cast<char>(count >> 8);
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<long>(bytes.size()));
  return path;
}

TEST(ScanReadCache, OnlyACountAndThatManyWholeRecordsAreACache) {
  TempDir dir;
  EXPECT_EQ(FindCameraCacheProblem(WriteCache(dir, 0, 0)), std::nullopt);
  EXPECT_EQ(FindCameraCacheProblem(WriteCache(dir, 3, 3)), std::nullopt);
  // A count of 257 sets both count bytes to 1, so reading only the low byte would give a count of
  // 1 and a mismatch.
  EXPECT_EQ(FindCameraCacheProblem(WriteCache(dir, 257, 257)), std::nullopt);

  struct Case {
    std::uint16_t Count;
    std::size_t Records;
    std::size_t ExtraBytes;
    const char* MessagePart;
  };
  // The sizes are 2 + 2×1400 + 1 = 2803, 2 + 1400 + 700 = 2102 and 2 + 5 = 7. The wording of a
  // count mismatch follows the number: 1 camera, but 3 cameras.
  const Case cases[] = {
      {3, 2, 0, "its count says 3 cameras, but it holds 2"},
      {1, 3, 0, "its count says 1 camera, but it holds 3"},
      {2, 2, 1, "its size (2803 bytes) is not a 2-byte count followed by whole 1400-byte"},
      {2, 1, 700, "its size (2102 bytes)"},
      {0, 0, 5, "its size (7 bytes)"},
  };
  for (const Case& c : cases) {
    std::string path = WriteCache(dir, c.Count, c.Records, c.ExtraBytes);
    SCOPED_TRACE(std::to_string(c.Count) + " announced, " + std::to_string(c.Records) + " held");
    std::optional<std::string> problem = FindCameraCacheProblem(path);
    ASSERT_TRUE(problem.has_value());
    EXPECT_EQ(problem->find(path + " is not a camera cache: "), 0u) << *problem;
    EXPECT_NE(problem->find(c.MessagePart), std::string::npos) << *problem;
  }
}

TEST(ScanReadCache, EmptyShortMissingAndNonRegularFilesAreRefused) {
  TempDir dir;
  std::string empty = dir.File("empty.cache");
  std::ofstream(empty).close();
  EXPECT_NE(FindCameraCacheProblem(empty).value_or("").find("its size (0 bytes)"),
            std::string::npos);
  std::string one_byte = dir.File("one.cache");
  std::ofstream(one_byte) << 'x';
  EXPECT_NE(FindCameraCacheProblem(one_byte).value_or("").find("its size (1 bytes)"),
            std::string::npos);
  // A missing path and a folder both get the same read message instead of a size message.
  for (const std::string& path : {dir.File("missing.cache"), dir.Path().string()}) {
    EXPECT_EQ(
        FindCameraCacheProblem(path).value_or(""),
        "cannot read the cache file " + path + ": it is missing, unreadable or not a regular file");
  }
}

}  // namespace
