#pragma once

#include <wx/window.h>

#include "platform/manual_reset_event.h"

// Waits on the user-interface thread until done is set. Meanwhile the wait
// cursor shows, the window's controls take no input, and the windows keep
// repainting, their timers keep running and the window can still be closed,
// also with Escape: key_holder, a read-only control of the window, stays
// enabled and holds the keyboard focus, so that the window hears its keys.
// Camera notifications stay queued until the wait is over.
void WaitForWorkerKeepingWindowAlive(wxWindow& window, wxWindow& key_holder,
                                     const platform::ManualResetEvent& done);
