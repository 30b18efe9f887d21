/*
 * Builds its layout in code with sizers: a notice, a read-only field of the addresses and a row
 * with Copy and Close. The field gets focus with all of its text selected, and Copy puts the same
 * text on the clipboard.
 */
#include "dialogs/unopened_pages_dlg.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/clipbrd.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>

#include "resources/resource_ids.h"

namespace {

constexpr int kAddressFieldWidth = 300;
constexpr int kAddressLineHeight = 18;
constexpr int kMostAddressLines = 8;

}  // namespace

CUnopenedPagesDlg::CUnopenedPagesDlg(wxWindow* parent, const std::vector<std::string>& urls)
    : wxDialog(parent, wxID_ANY, wxTheApp->GetAppDisplayName()) {
  SetFont(wxFont(8, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL));
  wxString text;
  for (const std::string& url : urls) {
    // Adds a newline only between addresses, so the text has no trailing newline.
    text += (text.empty() ? "" : "\n") + wxString::FromUTF8(url);
  }
  auto* column = new wxBoxSizer(wxVERTICAL);
  column->Add(new wxStaticText(this, wxID_STATIC,
                               "No web browser could be started. Open this address in a browser:"),
              0, wxALL, 10);
  // The field grows by one line per address up to eight lines, and scrolls beyond that: 3
  // addresses give 3 × 18 + 8 = 62 pixels.
  const int lines = std::min<int>(static_cast<int>(urls.size()), kMostAddressLines);
  m_addresses = new wxTextCtrl(this, IDC_PAGE_ADDRESSES, text, wxDefaultPosition,
                               wxSize(kAddressFieldWidth, kAddressLineHeight * lines + 8),
                               wxTE_READONLY | wxTE_MULTILINE | wxTE_DONTWRAP);
  column->Add(m_addresses, 1, wxEXPAND | wxLEFT | wxRIGHT, 10);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  buttons->Add(new wxButton(this, IDC_COPY_ADDRESSES, "&Copy"), 0, wxRIGHT, 8);
  auto* close = new wxButton(this, wxID_OK, "Close");
  close->SetDefault();
  buttons->Add(close);
  column->Add(buttons, 0, wxALIGN_RIGHT | wxALL, 10);
  SetSizerAndFit(column);
  CentreOnParent();
  Bind(wxEVT_BUTTON, &CUnopenedPagesDlg::OnCopy, this, IDC_COPY_ADDRESSES);
  m_addresses->SetFocus();
  m_addresses->SelectAll();
}

wxString CUnopenedPagesDlg::AddressText() const {
  return m_addresses->GetValue();
}

void CUnopenedPagesDlg::OnCopy(wxCommandEvent&) {
  // The locker opens the clipboard for its scope and closes it at the end; if the clipboard cannot
  // be opened, nothing is copied.
  wxClipboardLocker clipboard;
  if (!!clipboard) {
    wxTheClipboard->SetData(new wxTextDataObject(AddressText()));
  }
}
