#pragma once

#include <cstdint>

namespace platform {

// Milliseconds since the system started.
std::uint64_t MillisecondsSinceSystemStart();

}  // namespace platform
