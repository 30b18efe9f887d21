#pragma once

#include <wx/dialog.h>

#include "resources/dialog_templates.h"

// Gives dialog the template's caption, an 8-point sans font and its size, and
// creates every control of the template on it, in template (tab) order, at the
// template's positions converted from dialog units with that font. Dialog
// classes find their controls by id afterwards.
void BuildDialogFromTemplate(wxDialog& dialog, const DialogTemplate& dialog_template);
