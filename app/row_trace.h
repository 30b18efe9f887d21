#pragma once

#include <cstdint>

#include "discovery/camera_info.h"

// When the environment variable VELARION_DEBUG names "rows" (a list of words
// split by commas or spaces), writes one line to standard error for each row
// the camera list takes in: "row <Id> <IpAddress> <MacAddress> <seconds>",
// the seconds from the system's monotonic clock (CLOCK_MONOTONIC), so that a
// benchmark can tell when each camera became visible. Otherwise does nothing.
// The lines are kept until WriteRowTrace: a write per row took a tenth of the
// time of filling the list. Both are called on the window's thread.
void TraceRowAdded(std::int32_t id, const CameraInfo& info);
void WriteRowTrace();
