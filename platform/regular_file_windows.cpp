/*
 * Opens with CreateFileW, hands the handle to the C runtime as a descriptor, and from there works
 * as on Linux: fstat must show a regular file, reads go through _read, and a moved-from object
 * holds -1.
 */
#include "platform/regular_file.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <utility>

#include "platform/win32_support_windows.h"

namespace platform {

// Opened sharing deletion too, so that a save that replaces the file while it is
// read goes through (the reader keeps the old content), as on Linux.
std::optional<RegularFile> RegularFile::Open(const std::string& path) {
  HANDLE handle = ::CreateFileW(win32::WideText(path).c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    return std::nullopt;
  }
  // On success the descriptor owns the handle and _close releases both; only when this call fails
  // is the handle closed directly.
  int fd = ::_open_osfhandle(reinterpret_cast<std::intptr_t>(handle), _O_RDONLY | _O_BINARY);
  if (fd < 0) {
    ::CloseHandle(handle);
    return std::nullopt;
  }
  struct _stat64 status {};
  if (::_fstat64(fd, &status) != 0 || (status.st_mode & _S_IFMT) != _S_IFREG) {
    ::_close(fd);
    return std::nullopt;
  }
  return RegularFile(fd, static_cast<std::uint64_t>(status.st_size));
}

RegularFile::RegularFile(RegularFile&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_size(other.m_size) {}

RegularFile::~RegularFile() {
  if (m_fd >= 0) {
    ::_close(m_fd);
  }
}

bool RegularFile::ReadExactly(std::span<std::uint8_t> bytes) {
  while (!bytes.empty()) {
    // _read takes an unsigned count and returns an int, so each call asks for at most INT_MAX
    // bytes and the loop reads the rest.
    const auto chunk = static_cast<unsigned>(std::min<std::size_t>(bytes.size(), INT_MAX));
    int count = ::_read(m_fd, bytes.data(), chunk);
    if (count <= 0) {
      return false;
    }
    bytes = bytes.subspan(static_cast<std::size_t>(count));
  }
  return true;
}

}  // namespace platform
