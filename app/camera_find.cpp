#include "app/camera_find.h"

#include <wx/wxcrt.h>

#include <cctype>

#include "app/device_text.h"

namespace {

bool IsHexDigit(wxUniChar c) {
  return c.IsAscii() && std::isxdigit(static_cast<unsigned char>(c.GetValue())) != 0;
}

// text in lower case. ASCII and Latin-1 letters (the names of cameras on sites
// in Western Europe) fold whatever the locale; others as the locale says.
wxString Folded(const wxString& text) {
  wxString folded;
  folded.reserve(text.length());
  for (wxUniChar c : text) {
    const wxUniChar::value_type value = c.GetValue();
    if (value < 0x80) {
      folded += static_cast<char>(std::tolower(static_cast<unsigned char>(value)));
    } else if (value >= 0xC0 && value <= 0xDE && value != 0xD7) {
      folded += wxUniChar(value + 0x20);
    } else {
      folded += wxUniChar(static_cast<wxUniChar::value_type>(wxTolower(value)));
    }
  }
  return folded;
}

// The hex digits of a MAC address text in lower case, its separators left out.
std::string MacDigits(std::string_view mac) {
  std::string digits;
  for (char c : mac) {
    if (std::isxdigit(static_cast<unsigned char>(c)) != 0) {
      digits += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
  }
  return digits;
}

}  // namespace

CameraFind::CameraFind(const wxString& typed)
    : m_text(Folded(wxString(typed).Trim(true).Trim(false))) {
  // Text of hex digits and MAC separators (':' or '-') may be part of a MAC
  // address however it is written.
  for (wxUniChar c : m_text) {
    if (c == ':' || c == '-') {
      continue;
    }
    if (!IsHexDigit(c)) {
      m_mac_digits.clear();
      return;
    }
    m_mac_digits += static_cast<char>(c.GetValue());
  }
}

bool CameraFind::Matches(const CameraInfo& info) const {
  if (!IsOn()) {
    return true;
  }
  for (std::string_view field :
       {FieldText(info.Name), FieldText(info.IpAddress), FieldText(info.MacAddress),
        FieldText(info.Model), FieldText(info.FirmwareVersion)}) {
    if (Folded(DeviceText(field)).Contains(m_text)) {
      return true;
    }
  }
  return !m_mac_digits.empty() &&
         MacDigits(FieldText(info.MacAddress)).find(m_mac_digits) != std::string::npos;
}
