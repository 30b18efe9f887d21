#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "discovery/camera_info.h"

// How velarion-scan prints cameras. Camera texts are bytes as the camera sent
// them: they are read as UTF-8 where they are valid UTF-8, otherwise as Latin-1
// (one character per byte), as the main window shows them.

// The text as UTF-8.
std::string Utf8Text(std::string_view bytes);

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
