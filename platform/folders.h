#pragma once

#include <string>

namespace platform {

// Whether this process may make and replace files in folder: it exists and
// grants write and search permission, as access(2) decides (root is granted
// any folder of a writable file system).
bool FolderIsWritable(const std::string& folder);

// Makes folder and the missing folders above it, each new one private to the
// user (0700, as the XDG base directories are made). A folder it cannot make
// shows when a file inside it is written.
void MakeFolders(const std::string& folder);

}  // namespace platform
