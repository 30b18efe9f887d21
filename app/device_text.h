#pragma once

#include <wx/string.h>

#include <string_view>

// A text a camera sent (its name, model or firmware version) as the window shows
// it: read as UTF-8 where the bytes are valid UTF-8, otherwise as Latin-1, one
// character per byte. The record keeps the bytes as they came.
wxString DeviceText(std::string_view bytes);
