#pragma once

#include <span>
#include <string>

namespace platform {

// Replaces the file at path with bytes so that readers see either the old or the
// complete new content, never a partial one: the bytes go to a temporary file
// beside it, reach the disk, and the temporary file is renamed over the old one.
// Returns 0, or the system's error number of the step that failed (EEXIST when
// something other than a regular file holds the temporary path); any old file
// is then left untouched.
int ReplaceFileAtomically(const std::string& path, std::span<const unsigned char> bytes);

}  // namespace platform
