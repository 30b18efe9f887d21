#include <cstdio>

#include "scan/scan_commands.h"
#include "scan/scan_searcher.h"

bool WriteOutput(const std::string& text) {
  // Flushed at once: a table line is for whoever watches the search.
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
    std::fprintf(stderr, "%s: cannot write the output\n", kProgramName);
    return false;
  }
  return true;
}
