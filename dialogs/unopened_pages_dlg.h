#pragma once

#include <wx/dialog.h>

#include <string>
#include <vector>

class wxTextCtrl;

// Shown when no web browser could be started: the pages' addresses, selected in
// a field from which they can be copied, and a button that copies them all.
class CUnopenedPagesDlg : public wxDialog {
 public:
  CUnopenedPagesDlg(wxWindow* parent, const std::vector<std::string>& urls);

  // The addresses, one per line, as the field shows them.
  wxString AddressText() const;

 private:
  void OnCopy(wxCommandEvent& event);

  wxTextCtrl* m_addresses = nullptr;
};
