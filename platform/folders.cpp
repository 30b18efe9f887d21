/*
 * Tests a folder's write and search permission with access(2) and makes a folder path one level at
 * a time.
 */
#include "platform/folders.h"

#include <sys/stat.h>
#include <unistd.h>

namespace platform {

bool FolderIsWritable(const std::string& folder) {
  return ::access(folder.c_str(), W_OK | X_OK) == 0;
}

void MakeFolders(const std::string& folder) {
  // Starting at 1 skips the root: for "/a/b" it makes "/a", then "/a/b"; each mkdir failure is
  // ignored.
  for (std::size_t slash = folder.find('/', 1); slash != std::string::npos;
       slash = folder.find('/', slash + 1)) {
    ::mkdir(folder.substr(0, slash).c_str(), 0700);
  }
  ::mkdir(folder.c_str(), 0700);
}

}  // namespace platform
