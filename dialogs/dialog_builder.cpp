/*
 * Turns a dialog template into wx controls on a dialog. BuildDialogFromTemplate first sets the
 * caption and the font, because the dialog-unit conversion depends on the font. It then sizes the
 * client area and hands each control template to CreateControl. CreateControl maps the template
 * id, converts position and size to pixels and picks a wx or program control class by kind.
 */
#include "dialogs/dialog_builder.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/gauge.h>
#include <wx/listctrl.h>
#include <wx/radiobut.h>
#include <wx/srchctrl.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "controls/ip_address_ctrl.h"
#include "controls/my_shade_button_st.h"
#include "controls/picture_ctrl.h"
#include "resources/resource_ids.h"

namespace {

// The templates' OK (1) and Cancel (2) commands become wx's own, so that Enter
// and Escape reach them.
wxWindowID WindowIdOf(int template_id) {
  // Ids other than OK, Cancel and kStaticId pass through unchanged, so dialog classes can look
  // their controls up by template id.
  switch (template_id) {
    case IDC_OK:
      return wxID_OK;
    case IDC_CANCEL:
      return wxID_CANCEL;
    case kStaticId:
      return wxID_STATIC;
    default:
      return template_id;
  }
}

// The 8-point sans font that the templates' dialog units are measured with.
wxFont DialogFont() {
  return wxFont(8, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL);
}

wxWindow* CreateControl(wxDialog& dialog, const ControlTemplate& control, bool first_radio) {
  wxWindowID id = WindowIdOf(control.Id);
  // Dialog units depend on the dialog's font, which BuildDialogFromTemplate has set before any
  // control is made.
  wxPoint position = dialog.ConvertDialogToPixels(wxPoint(control.X, control.Y));
  wxSize size = dialog.ConvertDialogToPixels(wxSize(control.Width, control.Height));
  wxString text = wxString::FromUTF8(control.Text);

  switch (control.Kind) {
    case ControlKind::PushButton:
      return new wxButton(&dialog, id, text, position, size);
    case ControlKind::DefaultPushButton: {
      auto* button = new wxButton(&dialog, id, text, position, size);
      button->SetDefault();
      return button;
    }
    case ControlKind::ShadeButton:
      return new CMyShadeButtonST(&dialog, id, text, position, size);
    case ControlKind::ListView:
      return new wxListCtrl(&dialog, id, position, size,
                            wxLC_REPORT | wxLC_HRULES | wxLC_VRULES | wxBORDER_SUNKEN);
    case ControlKind::GroupBox:
      return new wxStaticBox(&dialog, id, text, position, size);
    case ControlKind::Label:
      return new wxStaticText(&dialog, id, text, position, size, wxALIGN_LEFT | wxST_NO_AUTORESIZE);
    case ControlKind::RightLabel:
      return new wxStaticText(&dialog, id, text, position, size,
                              wxALIGN_RIGHT | wxST_NO_AUTORESIZE);
    case ControlKind::ReadOnlyEdit:
      return new wxTextCtrl(&dialog, id, text, position, size, wxTE_READONLY);
    case ControlKind::FindField: {
      auto* field = new wxSearchCtrl(&dialog, id, wxEmptyString, position, size);
      // The template text becomes the placeholder, and the field starts empty.
      field->SetDescriptiveText(text);
      return field;
    }
    case ControlKind::Edit:
      return new wxTextCtrl(&dialog, id, text, position, size);
    case ControlKind::PasswordEdit:
      return new wxTextCtrl(&dialog, id, text, position, size, wxTE_PASSWORD);
    case ControlKind::CheckBox:
      return new wxCheckBox(&dialog, id, text, position, size);
    case ControlKind::RadioButton:
      // Only the template's first radio button gets wxRB_GROUP. Example: Label, Radio, CheckBox,
      // Radio marks only the first Radio.
      return new wxRadioButton(&dialog, id, text, position, size, first_radio ? wxRB_GROUP : 0);
    case ControlKind::ProgressBar:
      // The gauge's range is 100, so its value is a percentage.
      return new wxGauge(&dialog, id, 100, position, size, wxGA_HORIZONTAL);
    case ControlKind::PictureControl:
      return new CPictureCtrl(&dialog, id, position, size);
    case ControlKind::IpAddressField:
      return new CIPAddressCtrl(&dialog, id, position, size);
  }
  // Reached only for a kind without a case. The null result is then skipped by the Hidden check in
  // BuildDialogFromTemplate.
  wxFAIL_MSG("no builder for this control kind");
  return nullptr;
}

}  // namespace

void BuildDialogFromTemplate(wxDialog& dialog, const DialogTemplate& dialog_template) {
  dialog.SetTitle(wxString::FromUTF8(dialog_template.Caption));
  // The font must be set before the size conversion below and before any control is created.
  dialog.SetFont(DialogFont());
  dialog.SetClientSize(
      dialog.ConvertDialogToPixels(wxSize(dialog_template.Width, dialog_template.Height)));
  bool radio_group_started = false;
  // Controls are created in template order, which becomes their tab order. The dialog, as their
  // parent, owns them.
  for (const ControlTemplate& control : dialog_template.Controls) {
    bool first_radio = control.Kind == ControlKind::RadioButton && !radio_group_started;
    radio_group_started = radio_group_started || first_radio;
    wxWindow* window = CreateControl(dialog, control, first_radio);
    if (window != nullptr && control.Hidden) {
      window->Hide();
    }
  }
}
