#include "platform/open_file_limit.h"

namespace platform {

// Nothing to raise: Windows sets no per-process limit of sockets (each is a
// handle, and a process may hold millions), so there is no limit to report.
unsigned long RaiseOpenFileLimit() {
  return 0;
}

}  // namespace platform
