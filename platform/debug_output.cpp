#include "platform/debug_output.h"

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace platform {

namespace {

bool AskedForByEnvironment() {
  const char* wanted = std::getenv("VELARION_DEBUG");
  return wanted != nullptr && *wanted != '\0';
}

// The environment is read once, by whichever thread prints or sets first.
std::atomic<bool>& DebugOutputEnabled() {
  static std::atomic<bool> enabled{AskedForByEnvironment()};
  return enabled;
}

}  // namespace

void SetDebugOutputEnabled(bool enabled) {
  DebugOutputEnabled() = enabled;
}

void DebugPrint(const char* format, ...) {
  if (!DebugOutputEnabled()) {
    return;
  }
  char message[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(message, sizeof message, format, args);
  va_end(args);

  std::string line = "~~[Rtp]";
  line += message;
  line.resize(std::min<std::size_t>(line.size(), sizeof message - 1));
  // One fputs per line: stdio locks the stream, so concurrent lines stay whole.
  std::fputs(line.c_str(), stderr);
}

}  // namespace platform
