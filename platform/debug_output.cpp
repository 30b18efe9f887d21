#include "platform/debug_output.h"

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <string>

namespace platform {

namespace {

std::atomic<bool> g_debug_output_enabled{true};

}  // namespace

void SetDebugOutputEnabled(bool enabled) {
  g_debug_output_enabled = enabled;
}

void DebugPrint(const char* format, ...) {
  if (!g_debug_output_enabled) {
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
