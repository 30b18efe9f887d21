#pragma once

#include <string>

namespace platform {

// Whether this process may make and replace files in folder: it exists and
// grants write and search permission, as access(2) decides (root is granted
// any folder of a writable file system). On Windows its access list decides: a
// file is made there and removed again.
bool FolderIsWritable(const std::string& folder);

// The program's folder among the user's configuration ($XDG_CONFIG_HOME/velarion,
// or ~/.config/velarion) and among the user's data ($XDG_DATA_HOME/velarion, or
// ~/.local/share/velarion). Empty when neither variable gives a folder; an empty
// or relative XDG variable is ignored. Not made here. On Windows they are
// %APPDATA%/Velarion and %LOCALAPPDATA%/Velarion, written with "/" as the
// program's other paths are.
std::string UserConfigFolder();
std::string UserDataFolder();

}  // namespace platform
