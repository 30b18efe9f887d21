#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "camera_web/firmware_upload_body.h"
#include "discovery/camera_cache.h"

namespace {

// On Linux a backslash is an ordinary character of a file name.
TEST(LinuxFilePath, BackslashBelongsToTheName) {
  EXPECT_EQ(FirmwareFileName("dir\\ipcam.bin"), "dir\\ipcam.bin");
  EXPECT_EQ(FirmwareFileName("/images/dir\\ipcam.bin"), "dir\\ipcam.bin");
  EXPECT_EQ(CameraCachePath("/opt/v\\prog.bin"), "/opt/v\\prog.cache");
  EXPECT_EQ(CameraCachePath("/opt/v.d\\prog"), "/opt/v.cache");
}

}  // namespace
