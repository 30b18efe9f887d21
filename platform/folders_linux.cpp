/*
 * Finds the user's configuration and data folders from the XDG variables or HOME, and tests a
 * folder's write and search permission with access(2).
 */
#include "platform/folders.h"

#include <unistd.h>

#include <cstdlib>

namespace platform {

bool FolderIsWritable(const std::string& folder) {
  return ::access(folder.c_str(), W_OK | X_OK) == 0;
}

namespace {

std::string UserFolder(const char* variable, const char* fallback_under_home) {
  const char* base = std::getenv(variable);
  // Only an absolute XDG value counts; otherwise HOME=/home/u gives /home/u/.config/velarion, and
  // no usable HOME gives empty.
  if (base != nullptr && base[0] == '/') {
    return std::string(base) + "/velarion";
  }
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] != '\0') {
    return std::string(home) + fallback_under_home + "/velarion";
  }
  return {};
}

}  // namespace

std::string UserConfigFolder() {
  return UserFolder("XDG_CONFIG_HOME", "/.config");
}

std::string UserDataFolder() {
  return UserFolder("XDG_DATA_HOME", "/.local/share");
}

}  // namespace platform
