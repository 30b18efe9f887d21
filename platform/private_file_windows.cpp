#include "platform/private_file.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <optional>

#include "platform/user_secret_windows.h"
#include "platform/win32_support_windows.h"

namespace platform {

namespace {

// What the protection adds to a secret's length, with room to spare.
constexpr std::size_t kProtectionOverhead = 1024;

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : m_fd(fd) {}
  ~FileDescriptor() {
    if (m_fd >= 0) {
      ::_close(m_fd);
    }
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int Get() const { return m_fd; }

 private:
  int m_fd;
};

bool IsFolder(const std::wstring& path) {
  DWORD attributes = ::GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace

// The file holds the secret protected for the current user (as SaveFileAtomically
// stores a FileAccess::OwnerOnly file): a file that this user's logon cannot
// unprotect, one written by hand among them, is not read. Windows keeps no group
// and others' permissions to check, so OpenToOthers is not reported here.
PrivateFile ReadPrivateFile(const std::string& path, std::size_t max_size) {
  FileDescriptor file(
      ::_wopen(win32::WideText(path).c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT));
  if (file.Get() < 0) {
    bool missing = errno == ENOENT;
    return {missing ? PrivateFileStatus::Missing : PrivateFileStatus::Unreadable, {}};
  }
  struct _stat64 status {};
  if (::_fstat64(file.Get(), &status) != 0 || (status.st_mode & _S_IFMT) != _S_IFREG) {
    return {PrivateFileStatus::Unreadable, {}};
  }

  std::string stored;
  char chunk[512];
  for (;;) {
    int count = ::_read(file.Get(), chunk, sizeof chunk);
    if (count < 0) {
      return {PrivateFileStatus::Unreadable, {}};
    }
    if (count == 0) {
      break;
    }
    stored.append(chunk, static_cast<std::size_t>(count));
    if (stored.size() > max_size + kProtectionOverhead) {
      return {PrivateFileStatus::TooLarge, {}};
    }
  }
  std::optional<std::string> content = win32::UnprotectForUser(stored);
  if (!content) {
    return {PrivateFileStatus::Unreadable, {}};
  }
  if (content->size() > max_size) {
    return {PrivateFileStatus::TooLarge, {}};
  }
  return {PrivateFileStatus::Read, std::move(*content)};
}

// Each folder from the top down, "/" and "\" alike; a drive ("C:") or a doubled
// separator gives no new one. New folders inherit the access list of the one
// above: in the user's profile, the user's own.
int MakePrivateFolders(const std::string& path) {
  for (std::size_t end = path.find_first_of("/\\", 1);; end = path.find_first_of("/\\", end + 1)) {
    std::string folder = path.substr(0, end);
    bool separator_last = !folder.empty() && (folder.back() == '/' || folder.back() == '\\');
    bool drive = folder.size() == 2 && folder[1] == ':';
    if (!folder.empty() && !separator_last && !drive) {
      const std::wstring wide = win32::WideText(folder);
      if (!::CreateDirectoryW(wide.c_str(), nullptr)) {
        const DWORD error = ::GetLastError();
        if (!IsFolder(wide)) {
          return error == ERROR_ALREADY_EXISTS ? ENOTDIR : win32::ErrorNumberOf(error);
        }
      }
    }
    if (end == std::string::npos) {
      return 0;
    }
  }
}

}  // namespace platform
