#pragma once

#include <string>

namespace platform {

// The program's folder among the user's configuration: $XDG_CONFIG_HOME/velarion,
// or ~/.config/velarion. Empty when neither variable gives a folder. Not created here.
std::string UserConfigFolder();

}  // namespace platform
