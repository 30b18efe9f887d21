#pragma once

namespace platform {

// Writes one developer line, prefixed "~~[Rtp]", to the debug output channel
// (standard error). Safe from any thread; lines are never interleaved.
// The format is checked as the C++ library's printf takes it: with mingw-w64's
// own (ISO) printf, not the Microsoft runtime's, so %zu and the like hold.
#if defined(__MINGW32__)
void DebugPrint(const char* format, ...) __attribute__((format(gnu_printf, 1, 2)));
#else
void DebugPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));
#endif

// The channel is open when the environment variable VELARION_DEBUG is set and
// not empty, as the process found it at the first line; otherwise developer
// lines are dropped, so a user's terminal shows only what is meant for the user.
// SetDebugOutputEnabled overrides that for the whole process: a terminal program
// keeps standard error for the lines its user reads.
void SetDebugOutputEnabled(bool enabled);

}  // namespace platform
