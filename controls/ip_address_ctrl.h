#pragma once

#include <wx/panel.h>

#include <array>
#include <cstdint>

class wxClipboardTextEvent;
class wxStaticText;
class wxTextCtrl;

// An IPv4 address entry field: four numeric parts of 0 to 255 with dots between
// them, drawn as one bordered field, first octet on the left. A part takes digits
// only, at most three, and a value above 255 becomes 255. Three digits or "."
// move on to the next part (a "." just after three digits is taken as theirs), Backspace in an
// empty part moves back to the one before, and the arrow keys cross from part to part. Pasting
// "a.b.c.d" fills all four parts. Tab leaves the field for the next control of the dialog, as from
// any single field. An empty part reads as 0.
class CIPAddressCtrl : public wxPanel {
 public:
  static constexpr int kPartCount = 4;

  CIPAddressCtrl(wxWindow* parent, wxWindowID id, const wxPoint& position = wxDefaultPosition,
                 const wxSize& size = wxDefaultSize);

  // host_order: the first octet in the most significant byte. Fills all four parts.
  void SetAddress(std::uint32_t host_order);
  std::uint32_t GetAddress() const;
  // True when all four parts are empty.
  bool IsBlank() const;

  // The entry of one part, 0 for the first octet.
  wxTextCtrl* Part(int index) const { return m_parts[index]; }

  // Enables or disables the four parts together; a disabled field looks greyed.
  bool Enable(bool enable = true) override;

 private:
  void OnPartChar(wxKeyEvent& event);
  void OnPartKeyDown(wxKeyEvent& event);
  void OnPartPaste(wxClipboardTextEvent& event);
  void OnSize(wxSizeEvent& event);

  int PartIndexOf(const wxObject* part) const;
  // Puts digit where the caret of part index is, over its selection; returns the
  // part that takes the next digit.
  int TypeDigit(int index, wxChar digit);
  void PasteText(int index, const wxString& text);
  void FocusPart(int index, bool caret_at_end);
  void LayoutParts();
  void ShowEnabledState(bool enabled);

  std::array<wxTextCtrl*, kPartCount> m_parts{};
  std::array<wxStaticText*, kPartCount - 1> m_dots{};
  int m_auto_advanced_part = -1;  // the part a full part just moved the caret to
};
