#pragma once

#include <wx/event.h>

// WM_CAMERA_NOTIFY: a camera notification queued to the main window by any
// thread; GetInt() is the code, GetExtraLong() the camera's Id.
wxDECLARE_EVENT(WM_CAMERA_NOTIFY, wxThreadEvent);

// The event-table entry for WM_CAMERA_NOTIFY.
#define EVT_CAMERA_NOTIFY(handler) wx__DECLARE_EVT0(WM_CAMERA_NOTIFY, wxThreadEventHandler(handler))
