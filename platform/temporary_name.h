#pragma once

#include <string>

namespace platform {

// A name for a new file beside path, to be renamed over it: path + "." and six
// random letters or digits. The same on every system.
std::string RandomNameBeside(const std::string& path);

}  // namespace platform
