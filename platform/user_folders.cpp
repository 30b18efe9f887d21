#include "platform/user_folders.h"

#include <cstdlib>

namespace platform {

std::string UserConfigFolder() {
  // An empty or relative XDG_CONFIG_HOME is to be ignored.
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (config != nullptr && config[0] == '/') {
    return std::string(config) + "/velarion";
  }
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] != '\0') {
    return std::string(home) + "/.config/velarion";
  }
  return {};
}

}  // namespace platform
