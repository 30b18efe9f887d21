#pragma once

#include <cstddef>
#include <string>

#include "discovery/camera_info.h"

// How velarion-scan prints cameras in its table. Camera texts become UTF-8 as
// Utf8Text (camera_export/export_text.h) reads them. Its CSV and JSON are the
// camera list documents of camera_export/camera_list_document.h.

// The table: a header, then one line per camera (address, port, MAC and, with
// details, name, model, serial number and firmware version). Control characters
// a camera sent are shown as "?", so that they cannot drive the terminal.
std::string TableHeader(bool details);
std::string TableLine(const CameraInfo& camera, bool details);

// "1 camera", "3 cameras".
std::string CameraCount(std::size_t count);
