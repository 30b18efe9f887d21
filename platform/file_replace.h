#pragma once

#include <span>
#include <string>

namespace platform {

// Replaces the file at path with bytes so that readers see either the old or the
// complete new content, never a partial one: the bytes go to a temporary file
// beside it, reach the disk, and the temporary file is renamed over the old one.
// Returns 0, or the system's error number of the step that failed (EEXIST when
// something other than a regular file holds the temporary path); any old file
// is then left untouched. The temporary file is path + ".new", so a save cut
// short by a crash leaves at most that one file behind: for the program's own
// files at places it chooses.
int ReplaceFileAtomically(const std::string& path, std::span<const unsigned char> bytes);

// Who may read a file that SaveFileAtomically writes.
enum class FileAccess {
  Everyone,   // a document: read and write for everyone, less the process's umask
  OwnerOnly,  // a secret: read and write for the owner only (0600)
};

// Replaces the file at path with bytes as ReplaceFileAtomically does, but the
// temporary file gets a fresh random name beside it and is created there
// exclusively, with access's permissions from its first moment: nothing that
// already lies beside the file is opened or overwritten, and a secret is never
// readable by others. For files at paths the user chose and for secrets. The new
// file has access's permissions, not the old file's. Returns 0 or the system's
// error number of the step that failed; any old file is then left untouched.
// On Windows a secret is stored protected for the current user (the Data
// Protection API; ReadPrivateFile gives the bytes back), and a reader that holds
// the old file open delays the rename for up to about two seconds before the save
// counts as failed.
int SaveFileAtomically(const std::string& path, std::span<const unsigned char> bytes,
                       FileAccess access);

}  // namespace platform
