#pragma once

#include <wx/string.h>

// The texts of the camera list's Status column and the preview's notice.

// Whether text is a command's status (Waiting, Processing, Done, Fail, or Not
// sent for a camera a stopped command never tried): while one is shown, it
// takes the place of the camera's word.
bool IsCommandStatus(const wxString& text);

// The preview's second line under a camera's word (CameraStatusWord, or "IP
// conflict"): what the user can do about it. Empty for any other text.
wxString NoticeHint(const wxString& word);
