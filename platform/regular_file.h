#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace platform {

// A regular file open for reading. Anything else at the path (a FIFO, a folder,
// a device) is refused without being read, and opening never waits for a writer.
class RegularFile {
 public:
  // Nothing when the path cannot be opened or is not a regular file.
  static std::optional<RegularFile> Open(const std::string& path);

  RegularFile(RegularFile&& other) noexcept;
  RegularFile& operator=(RegularFile&&) = delete;
  ~RegularFile();

  // The file's length when it was opened.
  std::uint64_t Size() const { return m_size; }
  // Fills bytes from the current position; false when the file ends first or a read fails.
  bool ReadExactly(std::span<std::uint8_t> bytes);

 private:
  RegularFile(int fd, std::uint64_t size) : m_fd(fd), m_size(size) {}

  int m_fd;
  std::uint64_t m_size;
};

}  // namespace platform
