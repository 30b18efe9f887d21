#include "app/device_text.h"

wxString DeviceText(std::string_view bytes) {
  if (bytes.empty()) {
    return {};
  }
  // wx gives an empty string for bytes that are not valid UTF-8.
  wxString text = wxString::FromUTF8(bytes.data(), bytes.size());
  return text.empty() ? wxString::From8BitData(bytes.data(), bytes.size()) : text;
}
