/*
 * Keeps one trace line per added camera row in a string held by a function-local static, and
 * writes them all to standard error in one call. TraceRowAdded reads the environment only on its
 * first call, formats a line into a fixed buffer and appends it. WriteRowTrace writes the kept
 * lines and empties them, so each line is written once.
 */
#include "app/row_trace.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

bool DebugNamesRows() {
  const char* words = std::getenv("VELARION_DEBUG");
  if (words == nullptr) {
    return false;
  }
  std::string_view rest(words);
  while (!rest.empty()) {
    // Splits at the first comma or space. Empty words from two separators in a row are skipped
    // because they never equal "rows".
    std::size_t end = rest.find_first_of(", ");
    if (rest.substr(0, end) == "rows") {
      return true;
    }
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  }
  return false;
}

std::string& KeptLines() {
  static std::string lines;
  return lines;
}

}  // namespace

void TraceRowAdded(std::int32_t id, const CameraInfo& info) {
  // The environment is read once: a later change to VELARION_DEBUG has no effect.
  static const bool enabled = DebugNamesRows();
  if (!enabled) {
    return;
  }
  // steady_clock is CLOCK_MONOTONIC on Linux.
  std::chrono::duration<double> now = std::chrono::steady_clock::now().time_since_epoch();
  std::string_view address = FieldText(info.IpAddress);
  std::string_view mac = FieldText(info.MacAddress);
  char line[128];
  int length = std::snprintf(line, sizeof line, "row %d %.*s %.*s %.6f\n", static_cast<int>(id),
                             static_cast<int>(address.size()), address.data(),
                             static_cast<int>(mac.size()), mac.data(), now.count());
  // snprintf returns the length it wanted, which can exceed the buffer, or a negative number on
  // error. The clamp appends only bytes actually written: 200 gives 127, and -1 gives 0.
  KeptLines().append(line, static_cast<std::size_t>(std::clamp(length, 0, int{sizeof line} - 1)));
}

void WriteRowTrace() {
  std::string& lines = KeptLines();
  if (!lines.empty()) {
    std::fwrite(lines.data(), 1, lines.size(), stderr);
    lines.clear();
  }
}
