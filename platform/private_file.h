#pragma once

#include <cstddef>
#include <string>

namespace platform {

enum class PrivateFileStatus {
  Read,          // Content holds the whole file
  Missing,       // no file at the path
  OpenToOthers,  // the group or others may read it: not read
  Unreadable,    // not a regular file, or opening or reading it failed
  TooLarge,      // longer than the size allowed: not read
};

struct PrivateFile {
  PrivateFileStatus Status = PrivateFileStatus::Missing;
  std::string Content;
};

// Reads a small file that holds a secret. Like ssh and libpq, it refuses a file
// that the group or others may read, since the secret is no longer one then.
// The permission check and the read use the same open file. On Windows the file
// holds the secret protected for the current user, as SaveFileAtomically stores
// a FileAccess::OwnerOnly file; one that this user cannot unprotect is Unreadable.
PrivateFile ReadPrivateFile(const std::string& path, std::size_t max_size);

// Creates the folder at path and every missing folder above it, each new one for
// the owner only (0700; on Windows the access list inherited in the user's
// profile); folders that exist are left as they are. Returns 0, or
// the system's error number of the step that failed (ENOTDIR when something
// other than a folder is in the way).
int MakePrivateFolders(const std::string& path);

}  // namespace platform
