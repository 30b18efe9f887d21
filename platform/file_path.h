#pragma once

#include <cstddef>
#include <string_view>

namespace platform {

// Where path's last folder separator is, or npos when it has none: "/" on
// Linux; "/" or "\" on Windows, whose own paths (the program's, a chosen
// file's) come with "\".
std::size_t LastPathSeparator(std::string_view path);

}  // namespace platform
