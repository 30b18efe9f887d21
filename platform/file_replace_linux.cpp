#include "platform/file_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/temporary_name.h"

namespace platform {

namespace {

// 0, or the error number of the failed write.
int WriteAll(int fd, std::span<const unsigned char> bytes) {
  while (!bytes.empty()) {
    ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) {
        continue;
      }
      return errno;
    }
    bytes = bytes.subspan(static_cast<size_t>(written));
  }
  return 0;
}

// Writes bytes to the open temporary file fd, brings them to the disk, closes
// it and renames it over path; on any failure removes the temporary file.
int CompleteReplace(int fd, const std::string& temporary, const std::string& path,
                    std::span<const unsigned char> bytes) {
  int error = WriteAll(fd, bytes);
  if (error == 0 && ::fsync(fd) != 0) {
    error = errno;
  }
  if (::close(fd) != 0 && error == 0) {
    error = errno;
  }
  if (error == 0 && std::rename(temporary.c_str(), path.c_str()) != 0) {
    error = errno;
  }
  if (error != 0) {
    ::unlink(temporary.c_str());
  }
  return error;
}

}  // namespace

int ReplaceFileAtomically(const std::string& path, std::span<const unsigned char> bytes) {
  std::string temporary = path + ".new";
  // O_NONBLOCK and the type check: a FIFO left at the temporary path must not
  // hold the save up waiting for a reader, nor take the bytes.
  int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NONBLOCK, 0644);
  if (fd < 0) {
    return errno;
  }
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(fd);
    return EEXIST;
  }
  return CompleteReplace(fd, temporary, path, bytes);
}

int SaveFileAtomically(const std::string& path, std::span<const unsigned char> bytes,
                       FileAccess access) {
  mode_t mode = access == FileAccess::OwnerOnly ? 0600 : 0666;
  // O_EXCL creates a file of its own or fails; it never follows a link. Another
  // name is tried only while the name drawn is taken.
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string temporary = RandomNameBeside(path);
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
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
