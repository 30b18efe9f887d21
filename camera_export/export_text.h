#pragma once

#include <string>
#include <string_view>

// How camera texts are written out. Camera texts are bytes as the camera sent
// them: they are read as UTF-8 where they are valid UTF-8, otherwise as Latin-1
// (one character per byte), as the main window shows them.

// The text as UTF-8.
std::string Utf8Text(std::string_view bytes);

// One field of RFC 4180 CSV: the value as it is, or, when it holds a comma, a
// double quote, CR or LF, in double quotes with each double quote doubled.
std::string CsvField(std::string_view value);
