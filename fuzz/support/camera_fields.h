#pragma once

#include "discovery/camera_info.h"

// Whether every text field of info ends within its width, as the table promises
// for each record, whatever a reply or a cache file held.
bool HasTerminatedFields(const CameraInfo& info);
