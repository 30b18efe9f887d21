#pragma once

#include <span>
#include <string>

namespace platform {

// Replaces the file at path with bytes so that readers see either the old or the
// complete new content, never a partial one: the bytes go to a temporary file
// beside it, reach the disk, and the temporary file is renamed over the old one.
// Returns false (leaving any old file untouched) when any step fails.
bool ReplaceFileAtomically(const std::string& path, std::span<const unsigned char> bytes);

}  // namespace platform
