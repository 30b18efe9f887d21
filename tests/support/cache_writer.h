#pragma once

#include <string>
#include <vector>

#include "discovery/camera_info.h"

// A cache file as the program writes it, byte for byte (a little-endian count,
// then each record whole), written here without the program's own writer.
void WriteCacheFile(const std::string& path, const std::vector<CameraInfo>& cameras);

// A cache record of one of the lab's simulated cameras: its address, web port,
// MAC and uuid, as a search would have found them, and nothing read from it yet.
CameraInfo CachedSimCamera(int camera);
