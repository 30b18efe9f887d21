#include <string>

#include <gtest/gtest.h>

#include "camera_export/export_text.h"

namespace {

TEST(ExportText, CameraTextIsUtf8WhereValidAndLatin1Otherwise) {
  struct Case {
    std::string Bytes;
    std::string Utf8;
  };
  const Case cases[] = {
      {"Lobby", "Lobby"},
      {"Caf\xC3\xA9", "Caf\xC3\xA9"},                // valid UTF-8 stays
      {"Caf\xE9", "Caf\xC3\xA9"},                    // Latin-1 e acute
      {"\xC3\xA9\xE9", "\xC3\x83\xC2\xA9\xC3\xA9"},  // one bad byte: all of it is Latin-1
      {"\xC0\xAF", "\xC3\x80\xC2\xAF"},              // overlong "/"
      {"\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xC2\x80"},  // a surrogate
      {"\xF4\x90\x80\x80", "\xC3\xB4\xC2\x90\xC2\x80\xC2\x80"},  // past U+10FFFF
      {"\xE2\x82", "\xC3\xA2\xC2\x82"},                          // cut short
      {"\xF0\x9F\x93\xB7", "\xF0\x9F\x93\xB7"},                  // a four-byte character
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Bytes);
    EXPECT_EQ(Utf8Text(c.Bytes), c.Utf8);
  }
}

}  // namespace
