#pragma once

#include <wx/bitmap.h>
#include <wx/iconbndl.h>

// The program's icons by resource number. Each button has a pair: the colour
// icon and, one number higher, the same picture in grey for the disabled button.
constexpr int IDR_MAINFRAME = 128;       // the application icon
constexpr int IDI_CAMERA_OFFLINE = 129;  // list row of an offline camera: grey camera
constexpr int IDI_CAMERA_ONLINE = 130;   // list row of an online camera: blue camera
constexpr int IDI_SELECT_ALL = 131;      // camera with a tick
constexpr int IDI_SELECT_ALL_GREY = 132;
constexpr int IDI_CLEAR_ALL = 133;  // camera with a cross
constexpr int IDI_CLEAR_ALL_GREY = 134;
constexpr int IDI_SEARCH = 135;  // magnifying glass
constexpr int IDI_SEARCH_GREY = 136;
constexpr int IDI_ASSIGN_IP = 137;  // person with radio waves
constexpr int IDI_ASSIGN_IP_GREY = 138;
constexpr int IDI_HOME_PAGE = 139;  // house
constexpr int IDI_HOME_PAGE_GREY = 140;
constexpr int IDI_FIRMWARE_UPGRADE = 141;  // chip with a downward arrow
constexpr int IDI_FIRMWARE_UPGRADE_GREY = 142;
constexpr int IDI_PROFILE_UPLOAD = 143;  // document with a gear
constexpr int IDI_PROFILE_UPLOAD_GREY = 144;

// Renders icon resource_id (128 to 144) as a size x size bitmap with alpha. An
// invalid bitmap for any other number or a size below 1. User-interface thread.
wxBitmap LoadIcon(int resource_id, int size);

// The application icon at 16, 32 and 48 pixels, for the window's icons.
wxIconBundle ApplicationIcons();
