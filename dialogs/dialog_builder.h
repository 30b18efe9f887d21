#pragma once

#include <wx/dialog.h>

#include "resources/dialog_templates.h"

// The window id of a template's control id: the templates' OK (1) and Cancel
// (2) commands become wx's own, so that Enter and Escape reach them.
wxWindowID WindowIdOf(int template_id);

// Gives dialog the template's caption, an 8-point sans font and its size, and
// creates every control of the template on it, in template (tab) order, at the
// template's positions converted from dialog units with that font. Dialog
// classes find their controls by id afterwards.
void BuildDialogFromTemplate(wxDialog& dialog, const DialogTemplate& dialog_template);

// The 8-point sans font that the templates' dialog units are measured with.
wxFont DialogFont();
