#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "discovery/camera_info.h"

// How velarion-scan prints cameras. Camera texts become UTF-8 as Utf8Text
// (camera_export/export_text.h) reads them.

// The table: a header, then one line per camera (address, port, MAC and, with
// details, name, model, serial number and firmware version). Control characters
// a camera sent are shown as "?", so that they cannot drive the terminal.
std::string TableHeader(bool details);
std::string TableLine(const CameraInfo& camera, bool details);

// RFC 4180 CSV with a header line and CR LF line ends, UTF-8.
std::string CsvDocument(const std::vector<CameraInfo>& cameras, bool details);

// One JSON array with an object per camera.
std::string JsonDocument(const std::vector<CameraInfo>& cameras, bool details);

// "1 camera", "3 cameras".
std::string CameraCount(std::size_t count);
