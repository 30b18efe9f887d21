#include "platform/file_replace.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <optional>

#include "platform/temporary_name.h"
#include "platform/user_secret_windows.h"
#include "platform/win32_support_windows.h"

namespace platform {

namespace {

// A reader that holds the old file open without sharing its deletion (an
// editor, a virus scanner, the search indexer) blocks the replacement while it
// reads: the rename is tried again for about two seconds before it counts as failed.
constexpr int kRenameAttempts = 40;
constexpr DWORD kRenamePauseMilliseconds = 50;

// 0, or the error number of the failed write.
int WriteAll(int fd, std::span<const unsigned char> bytes) {
  while (!bytes.empty()) {
    const auto chunk = static_cast<unsigned>(std::min<std::size_t>(bytes.size(), INT_MAX));
    int written = ::_write(fd, bytes.data(), chunk);
    if (written < 0) {
      return errno;
    }
    bytes = bytes.subspan(static_cast<std::size_t>(written));
  }
  return 0;
}

int RenameOver(const std::wstring& temporary, const std::wstring& path) {
  for (int attempt = 1;; ++attempt) {
    if (::MoveFileExW(temporary.c_str(), path.c_str(),
                      MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      return 0;
    }
    const DWORD error = ::GetLastError();
    const bool held = error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION ||
                      error == ERROR_LOCK_VIOLATION;
    if (!held || attempt == kRenameAttempts) {
      return win32::ErrorNumberOf(error);
    }
    ::Sleep(kRenamePauseMilliseconds);
  }
}

// Writes bytes to the open temporary file fd, brings them to the disk, closes
// it and renames it over path; on any failure removes the temporary file.
int CompleteReplace(int fd, const std::string& temporary, const std::string& path,
                    std::span<const unsigned char> bytes) {
  int error = WriteAll(fd, bytes);
  if (error == 0 && ::_commit(fd) != 0) {
    error = errno;
  }
  if (::_close(fd) != 0 && error == 0) {
    error = errno;
  }
  const std::wstring wide_temporary = win32::WideText(temporary);
  if (error == 0) {
    error = RenameOver(wide_temporary, win32::WideText(path));
  }
  if (error != 0) {
    ::_wunlink(wide_temporary.c_str());
  }
  return error;
}

constexpr int kWriteFlags = _O_WRONLY | _O_CREAT | _O_BINARY | _O_NOINHERIT;

}  // namespace

int ReplaceFileAtomically(const std::string& path, std::span<const unsigned char> bytes) {
  std::string temporary = path + ".new";
  int fd =
      ::_wopen(win32::WideText(temporary).c_str(), kWriteFlags | _O_TRUNC, _S_IREAD | _S_IWRITE);
  if (fd < 0) {
    return errno;
  }
  struct _stat64 status {};
  if (::_fstat64(fd, &status) != 0 || (status.st_mode & _S_IFMT) != _S_IFREG) {
    ::_close(fd);
    return EEXIST;
  }
  return CompleteReplace(fd, temporary, path, bytes);
}

// A secret is stored protected for the current user (see ReadPrivateFile); the
// folder's inherited access list, the user's own in the profile, holds for both.
int SaveFileAtomically(const std::string& path, std::span<const unsigned char> bytes,
                       FileAccess access) {
  std::optional<std::string> stored;
  if (access == FileAccess::OwnerOnly) {
    stored = win32::ProtectForUser(bytes);
    if (!stored) {
      return EACCES;
    }
    bytes = std::span(reinterpret_cast<const unsigned char*>(stored->data()), stored->size());
  }
  // _O_EXCL creates a file of its own or fails. Another name is tried only while
  // the name drawn is taken.
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string temporary = RandomNameBeside(path);
    int fd =
        ::_wopen(win32::WideText(temporary).c_str(), kWriteFlags | _O_EXCL, _S_IREAD | _S_IWRITE);
    if (fd >= 0) {
      return CompleteReplace(fd, temporary, path, bytes);
    }
    if (errno != EEXIST) {
      return errno;
    }
  }
  return EEXIST;
}

}  // namespace platform
