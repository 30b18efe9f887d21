/*
 * Finds the last separator, '/' or '\', in a Windows path.
 */
#include "platform/file_path.h"

namespace platform {

std::size_t LastPathSeparator(std::string_view path) {
  return path.find_last_of("/\\");
}

}  // namespace platform
