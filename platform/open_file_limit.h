#pragma once

namespace platform {

// Raises the process's soft limit of open descriptors to its hard limit: every
// camera's worker holds a socket, and a large site needs more than a desktop
// session's usual 1024. Returns the soft limit now in force (0 when it cannot
// be read).
unsigned long RaiseOpenFileLimit();

}  // namespace platform
