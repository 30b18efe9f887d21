/*
 * Checks a file against the cache layout before any of it is loaded. It opens the path as a
 * regular file and checks that the size is two bytes plus a whole number of CameraInfo records. It
 * then reads the two-byte little-endian count and compares it with the number of records that size
 * holds. The first failing check returns its message.
 */
#include "scan/cache_file_check.h"

#include <cstdint>

#include "discovery/camera_info.h"
#include "platform/regular_file.h"
#include "scan/camera_output.h"

std::optional<std::string> FindCameraCacheProblem(const std::string& path) {
  std::optional<platform::RegularFile> file = platform::RegularFile::Open(path);
  if (!file) {
    return "cannot read the cache file " + path +
           ": it is missing, unreadable or not a regular file";
  }
  const std::uint64_t size = file->Size();
  std::uint8_t count_bytes[2] = {};
  // The size is checked before anything is read, so a file shorter than the count fails here. For
  // example, 2802 bytes give (2802 − 2) % 1400 = 0, so the size holds 2 records.
  if (size < sizeof count_bytes || (size - sizeof count_bytes) % sizeof(CameraInfo) != 0) {
    return path + " is not a camera cache: its size (" + std::to_string(size) +
           " bytes) is not a 2-byte count followed by whole 1400-byte camera records";
  }
  if (!file->ReadExactly(count_bytes)) {
    return "cannot read the cache file " + path;
  }
  // Low byte first: the bytes 0x03 0x00 give 3, and the largest count is 65535.
  const std::uint64_t announced = count_bytes[0] | (count_bytes[1] << 8);
  const std::uint64_t held = (size - sizeof count_bytes) / sizeof(CameraInfo);
  if (announced != held) {
    return path + " is not a camera cache: its count says " + CameraCount(announced) +
           ", but it holds " + std::to_string(held);
  }
  return std::nullopt;
}
