/*
 * Formats bytes as colon-joined upper-case hex and compares ASCII text case-insensitively, the
 * helpers that camera identity and MAC text rely on.
 */
#include "discovery/camera_info.h"

#include <algorithm>
#include <cstdio>

std::string FormatMacText(std::span<const std::uint8_t> bytes) {
  std::string text;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    char part[4];
    // The four chars fit two digits, a colon and the NUL; the last byte takes no colon, so {0x0A,
    // 0xFF} gives "0A:FF".
    std::snprintf(part, sizeof part, i + 1 < bytes.size() ? "%02X:" : "%02X", bytes[i]);
    text += part;
  }
  return text;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
  // Sizes are compared first, so std::equal never reads past the end of b.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [&](char x, char y) { return lower(x) == lower(y); });
}
