#pragma once

#include <wx/string.h>

#include <array>
#include <cstdint>

#include "discovery/camera_info.h"

// The camera list's columns: the check box with the camera's icon, the name and
// the status first, then the camera's details.
enum CameraListColumn : int {
  kCheckColumn = 0,
  kCameraColumn,
  kStatusColumn,
  kIpAddressColumn,
  kMacAddressColumn,
  kModelColumn,
  kFirmwareColumn,
  kWebPortColumn,
  kCameraListColumnCount
};

// How a column's cells compare when the list is sorted by it.
enum class CellOrder {
  None,     // the column does not sort
  Text,     // case-insensitively
  Address,  // dotted IPv4 numerically, anything else after every address
  Number,   // decimal numbers numerically
};

struct CameraListColumnLook {
  const char* Heading;
  int Width;  // pixels, at the 8-point font
  CellOrder Order;
};

extern const std::array<CameraListColumnLook, kCameraListColumnCount> kCameraListColumns;

// The text a camera's row shows in the Camera column or a detail column, from
// its record; empty for the others.
wxString CameraCellText(CameraListColumn column, const CameraInfo& info);

// <0, 0 or >0 as cell a sorts before, with or after cell b. Empty and
// unreadable cells come after the others in either direction.
int CompareCells(CellOrder order, const wxString& a, const wxString& b, bool ascending);
