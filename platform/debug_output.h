#pragma once

namespace platform {

// Writes one developer line, prefixed "~~[Rtp]", to the debug output channel
// (standard error). Safe from any thread; lines are never interleaved.
void DebugPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Turns the debug output channel on (the default) or off, for the whole process.
// A terminal program keeps standard error for the lines its user reads.
void SetDebugOutputEnabled(bool enabled);

}  // namespace platform
