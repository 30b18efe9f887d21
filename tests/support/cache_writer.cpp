/*
 * Builds camera cache contents for tests without the program's own writer. WriteCacheFile lays
 * down a record count and then each record's raw bytes. CachedSimCamera fills a blank record from
 * the simulator's identity of one camera.
 */
#include "tests/support/cache_writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <optional>

#include "tests/support/sim_camera.h"

void WriteCacheFile(const std::string& path, const std::vector<CameraInfo>& cameras) {
  std::ofstream file(path, std::ios::binary);
  auto count = static_cast<std::uint16_t>(cameras.size());
  // The count is cut to 16 bits and written low byte first. For example, 300 records give the
  // bytes 0x2C then 0x01.
  file.put(static_cast<char>(count & 0xFF)).put(static_cast<char>(count >> 8));
  for (const CameraInfo& info : cameras) {
    // Each record is written as its object's raw bytes, so the file follows CameraInfo's in-memory
    // layout.
    file.write(reinterpret_cast<const char*>(&info), sizeof info);
  }
}

CameraInfo CachedSimCamera(int camera) {
  std::optional<SimCameraIdentity> identity = SimCameraIdentityOf(camera);
  // An unknown camera fails the test but still yields a blank record.
  EXPECT_TRUE(identity.has_value()) << "camera " << camera;
  CameraInfo info = EmptyCameraInfo();
  if (identity) {
    SetFieldText(info.IpAddress, identity->Address);
    info.WebPort = identity->WebPort;
    SetFieldText(info.MacAddress, identity->Mac);
    SetFieldText(info.Uuid, identity->Uuid);
  }
  return info;
}
