/*
 * Checks that DeviceText decodes device-supplied bytes as UTF-8 when they form valid UTF-8 and
 * otherwise maps each byte to the Latin-1 character of the same value.
 */
#include "app/device_text.h"

#include <gtest/gtest.h>

namespace {

TEST(DeviceText, Utf8WhereValidOtherwiseLatin1) {
  struct Case {
    std::string_view Bytes;
    const wchar_t* Shown;
  } cases[] = {
      {"Lobby", L"Lobby"},
      {"Entr\xC3\xA9"
       "e Nord Cam\xC3\xA9ra",
       L"Entr\u00E9e Nord Cam\u00E9ra"},
      {"Entr\xE9"
       "e Nord",
       L"Entr\u00E9e Nord"},                          // Latin-1 bytes
      {"\xE5\x8C\x97\xE9\x97\xA8", L"\u5317\u95E8"},  // three-byte UTF-8
      {"Caf\xC3", L"Caf\u00C3"},                      // a sequence cut short
      {"", L""},
  };
  // Stray 0xC3 with no following byte fails UTF-8, so the whole name falls back to Latin-1 and
  // shows U+00C3.
  for (const Case& c : cases) {
    EXPECT_EQ(DeviceText(c.Bytes), wxString(c.Shown)) << c.Bytes;
  }
}

}  // namespace
