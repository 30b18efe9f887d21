/*
 * Converts between UTF-8 and UTF-16 by measuring first and converting second, and maps Windows
 * error codes onto errno values.
 */
#include "platform/win32_support_windows.h"

#include <windows.h>

#include <cerrno>

namespace platform::win32 {

std::wstring WideText(const std::string& text) {
  // Empty input returns early because a zero-length conversion call fails rather than giving an
  // empty result.
  if (text.empty()) {
    return {};
  }
  int length =
      ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  // The measured length holds no terminator, since the input size is given explicitly. For
  // example, "é", two UTF-8 bytes, gives one UTF-16 unit. A failed measurement gives 0 and so an
  // empty result.
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(),
                        length);
  return wide;
}

std::string Utf8Text(const std::wstring& text) {
  if (text.empty()) {
    return {};
  }
  int length = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                     nullptr, 0, nullptr, nullptr);
  // The same two passes in reverse: one UTF-16 "é" becomes two bytes.
  std::string narrow(static_cast<std::size_t>(length), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), narrow.data(),
                        length, nullptr, nullptr);
  return narrow;
}

int ErrorNumberOf(unsigned long system_error) {
  switch (system_error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
      return ENOENT;
    // Sharing and lock conflicts read as permission errors.
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
      return EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    case ERROR_DIRECTORY:
      return ENOTDIR;
    case ERROR_FILENAME_EXCED_RANGE:
      return ENAMETOOLONG;
    case ERROR_NOT_SAME_DEVICE:
      return EXDEV;
    // Any code not listed, zero included, becomes EIO.
    default:
      return EIO;
  }
}

}  // namespace platform::win32
