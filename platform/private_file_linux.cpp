/*
 * Reads a small secret only when neither group nor others may read it, and creates folder chains
 * for the owner alone. The permission check and the read use one descriptor, held by a
 * FileDescriptor that closes it on every return.
 */
#include "platform/private_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

namespace {

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : m_fd(fd) {}
  ~FileDescriptor() {
    if (m_fd >= 0) {
      ::close(m_fd);
    }
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int Get() const { return m_fd; }

 private:
  int m_fd;
};

}  // namespace

PrivateFile ReadPrivateFile(const std::string& path, std::size_t max_size) {
  // O_NONBLOCK: a FIFO at the path must not hang the open.
  FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (file.Get() < 0) {
    // ENOTDIR means a file stands where a folder of the path should be, so nothing can exist at
    // the path either.
    bool missing = errno == ENOENT || errno == ENOTDIR;
    return {missing ? PrivateFileStatus::Missing : PrivateFileStatus::Unreadable, {}};
  }
  struct stat status {};
  if (::fstat(file.Get(), &status) != 0 || !S_ISREG(status.st_mode)) {
    return {PrivateFileStatus::Unreadable, {}};
  }
  // Only the read bits count: a file of mode 0620, writable by the group, is still read.
  if ((status.st_mode & (S_IRGRP | S_IROTH)) != 0) {
    return {PrivateFileStatus::OpenToOthers, {}};
  }

  PrivateFile result{PrivateFileStatus::Read, {}};
  char chunk[512];
  for (;;) {
    ssize_t count = ::read(file.Get(), chunk, sizeof chunk);
    if (count < 0 && errno == EINTR) {
      continue;
    }
    if (count < 0) {
      return {PrivateFileStatus::Unreadable, {}};
    }
    if (count == 0) {
      return result;
    }
    result.Content.append(chunk, static_cast<std::size_t>(count));
    // The size is checked after each append, so a file of max_size + 1 bytes is refused after at
    // most one chunk of 512 bytes past the limit.
    if (result.Content.size() > max_size) {
      return {PrivateFileStatus::TooLarge, {}};
    }
  }
}

int MakePrivateFolders(const std::string& path) {
  // Each folder from the top down; a "/" at the start or doubled gives no new one.
  for (std::size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
    std::string folder = path.substr(0, end);
    // For "/a/b" the search starts at index 1 and finds 2, giving "/a", then npos, giving "/a/b";
    // a trailing or doubled "/" yields a name ending in "/" that is skipped.
    if (!folder.empty() && folder.back() != '/' && ::mkdir(folder.c_str(), 0700) != 0) {
      struct stat status {};
      if (errno != EEXIST) {
        return errno;
      }
      // EEXIST alone does not prove a folder: a file of that name gives ENOTDIR.
      if (::stat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
        return ENOTDIR;
      }
    }
    if (end == std::string::npos) {
      return 0;
    }
  }
}

}  // namespace platform
