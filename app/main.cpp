/*
 * Starts the program with CVelarionApp as its wxWidgets application object.
 */
#include "app/velarion_app.h"

wxIMPLEMENT_APP(CVelarionApp);
