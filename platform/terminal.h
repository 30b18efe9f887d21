#pragma once

namespace platform {

// Whether standard output is a terminal (and not a file or a pipe).
bool StandardOutputIsTerminal();

}  // namespace platform
