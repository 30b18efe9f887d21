#include "controls/ip_address_ctrl.h"

#include <wx/clipbrd.h>
#include <wx/settings.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <optional>
#include <string>

#include "platform/ipv4.h"

namespace {

constexpr int kPartMaxDigits = 3;
constexpr long kPartMaxValue = 255;
constexpr int kLastPart = CIPAddressCtrl::kPartCount - 1;

bool IsDigit(wxUniChar c) {
  return c >= '0' && c <= '9';
}

long PartValue(const wxTextCtrl& part) {
  long value = 0;
  return part.GetValue().ToLong(&value) ? value : 0;
}

}  // namespace

CIPAddressCtrl::CIPAddressCtrl(wxWindow* parent, wxWindowID id, const wxPoint& position,
                               const wxSize& size)
    : wxPanel(parent, id, position, size, wxBORDER_SUNKEN | wxTAB_TRAVERSAL) {
  for (int index = 0; index < kPartCount; ++index) {
    m_parts[index] = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                    wxBORDER_NONE | wxTE_CENTRE);
    m_parts[index]->Bind(wxEVT_CHAR, &CIPAddressCtrl::OnPartChar, this);
    m_parts[index]->Bind(wxEVT_KEY_DOWN, &CIPAddressCtrl::OnPartKeyDown, this);
    m_parts[index]->Bind(wxEVT_TEXT_PASTE, &CIPAddressCtrl::OnPartPaste, this);
    if (index < kLastPart) {
      m_dots[index] = new wxStaticText(this, wxID_ANY, ".");
    }
  }
  Bind(wxEVT_SIZE, &CIPAddressCtrl::OnSize, this);
  ShowEnabledState(true);
  LayoutParts();
}

void CIPAddressCtrl::SetAddress(std::uint32_t host_order) {
  for (int index = 0; index < kPartCount; ++index) {
    unsigned octet = (host_order >> (8 * (kLastPart - index))) & 0xFFu;
    m_parts[index]->ChangeValue(wxString::Format("%u", octet));
  }
}

std::uint32_t CIPAddressCtrl::GetAddress() const {
  std::uint32_t host_order = 0;
  for (const wxTextCtrl* part : m_parts) {
    host_order = (host_order << 8) | static_cast<std::uint32_t>(PartValue(*part));
  }
  return host_order;
}

bool CIPAddressCtrl::IsBlank() const {
  for (const wxTextCtrl* part : m_parts) {
    if (!part->IsEmpty()) {
      return false;
    }
  }
  return true;
}

bool CIPAddressCtrl::Enable(bool enable) {
  if (!wxPanel::Enable(enable)) {
    return false;
  }
  ShowEnabledState(enable);
  return true;
}

// The field's background is the entries' own, so that parts and dots read as
// one field; disabled, it takes the dialog's colour like any disabled entry.
void CIPAddressCtrl::ShowEnabledState(bool enabled) {
  wxColour background =
      wxSystemSettings::GetColour(enabled ? wxSYS_COLOUR_WINDOW : wxSYS_COLOUR_BTNFACE);
  SetBackgroundColour(background);
  for (wxTextCtrl* part : m_parts) {
    part->SetBackgroundColour(background);
  }
  Refresh();
}

void CIPAddressCtrl::OnSize(wxSizeEvent& event) {
  LayoutParts();
  event.Skip();
}

// Four equal parts with a dot between each two, all centred on the field's height.
void CIPAddressCtrl::LayoutParts() {
  wxSize client = GetClientSize();
  int dot_width = m_dots[0]->GetBestSize().x + 2;
  int part_width = (client.x - dot_width * kLastPart) / kPartCount;
  int part_height = std::min(client.y, m_parts[0]->GetBestSize().y);
  int dot_height = m_dots[0]->GetBestSize().y;
  int x = (client.x - (part_width * kPartCount + dot_width * kLastPart)) / 2;
  for (int index = 0; index < kPartCount; ++index) {
    m_parts[index]->SetSize(x, (client.y - part_height) / 2, part_width, part_height);
    x += part_width;
    if (index < kLastPart) {
      m_dots[index]->SetSize(x, (client.y - dot_height) / 2, dot_width, dot_height);
      x += dot_width;
    }
  }
}

int CIPAddressCtrl::PartIndexOf(const wxObject* part) const {
  for (int index = 0; index < kPartCount; ++index) {
    if (m_parts[index] == part) {
      return index;
    }
  }
  return 0;
}

void CIPAddressCtrl::FocusPart(int index, bool caret_at_end) {
  m_parts[index]->SetFocus();
  if (caret_at_end) {
    m_parts[index]->SetInsertionPointEnd();
  } else {
    m_parts[index]->SelectAll();  // the next digit replaces what the part holds
  }
}

int CIPAddressCtrl::TypeDigit(int index, wxChar digit) {
  wxTextCtrl* part = m_parts[index];
  long from = 0;
  long to = 0;
  part->GetSelection(&from, &to);
  wxString text = part->GetValue();
  text = text.Left(from) + digit + text.Mid(to);
  if (text.length() > kPartMaxDigits) {
    return index;  // a full part takes no fourth digit
  }
  long value = 0;
  text.ToLong(&value);
  if (value > kPartMaxValue) {
    text = wxString::Format("%ld", kPartMaxValue);
  }
  part->ChangeValue(text);
  if (text.length() == kPartMaxDigits && index < kLastPart) {
    FocusPart(index + 1, false);
    m_auto_advanced_part = index + 1;
    return index + 1;
  }
  part->SetInsertionPoint(std::min<long>(from + 1, static_cast<long>(text.length())));
  return index;
}

void CIPAddressCtrl::OnPartChar(wxKeyEvent& event) {
  int index = PartIndexOf(event.GetEventObject());
  // A "." right after a full part moved the caret on closes that same part, so
  // "192.168.1.10" types as written.
  bool dot_already_taken = m_auto_advanced_part == index;
  m_auto_advanced_part = -1;
  wxChar key = event.GetUnicodeKey();
  if (key == WXK_NONE || key < WXK_SPACE || key == WXK_DELETE || event.ControlDown() ||
      event.AltDown()) {
    event.Skip();  // editing and navigation keys keep their usual meaning
    return;
  }
  if (IsDigit(key)) {
    TypeDigit(index, key);
  } else if (key == '.' && !dot_already_taken && index < kLastPart) {
    FocusPart(index + 1, false);
  }
  // Anything else is refused.
}

void CIPAddressCtrl::OnPartKeyDown(wxKeyEvent& event) {
  int index = PartIndexOf(event.GetEventObject());
  wxTextCtrl* part = m_parts[index];
  bool plain = !event.ControlDown() && !event.AltDown();
  long from = 0;
  long to = 0;
  part->GetSelection(&from, &to);
  bool caret_only = from == to;
  switch (event.GetKeyCode()) {
    case WXK_TAB:
      if (plain) {
        // The native traversal moves on from the part that holds the focus: hand
        // it the outermost part first, so that Tab leaves the whole field.
        m_parts[event.ShiftDown() ? 0 : kLastPart]->SetFocus();
      }
      break;
    case WXK_BACK:
      if (plain && part->IsEmpty() && index > 0) {
        FocusPart(index - 1, true);
        return;
      }
      break;
    case WXK_LEFT:
      if (plain && caret_only && from == 0 && index > 0) {
        FocusPart(index - 1, true);
        return;
      }
      break;
    case WXK_RIGHT:
      if (plain && caret_only && from == part->GetLastPosition() && index < kLastPart) {
        m_parts[index + 1]->SetFocus();
        m_parts[index + 1]->SetInsertionPoint(0);
        return;
      }
      break;
    default:
      break;
  }
  event.Skip();
}

void CIPAddressCtrl::OnPartPaste(wxClipboardTextEvent& event) {
  wxString text;
  if (wxTheClipboard->Open()) {
    wxTextDataObject data;
    if (wxTheClipboard->GetData(data)) {
      text = data.GetText();
    }
    wxTheClipboard->Close();
  }
  PasteText(PartIndexOf(event.GetEventObject()), text.Trim(true).Trim(false));
}

// A whole dotted address fills the field; digits are typed in from the part
// that takes the paste; anything else is refused.
void CIPAddressCtrl::PasteText(int index, const wxString& text) {
  if (std::optional<platform::Ipv4Address> address =
          platform::ParseIpv4(std::string(text.utf8_str()))) {
    SetAddress(platform::HostOrderOf(*address));
    return;
  }
  if (text.empty() || !std::all_of(text.begin(), text.end(), IsDigit)) {
    return;
  }
  for (wxUniChar digit : text) {
    index = TypeDigit(index, digit);
  }
}
