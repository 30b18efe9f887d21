#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "camera_web/firmware_upload_body.h"
#include "discovery/camera_cache.h"
#include "tests/support/temp_dir.h"

namespace {

// Windows gives the program's path and a chosen file's with "\" between
// folders, and takes "/" as well.
TEST(WindowsFilePath, EitherSlashSeparatesFolders) {
  struct Case {
    const char* path;
    const char* file_name;
    const char* cache;
  };
  for (const Case& c : std::vector<Case>{
           {"C:\\Users\\ann\\fw\\ipcam_2.1.bin", "ipcam_2.1.bin",
            "C:\\Users\\ann\\fw\\ipcam_2.1.cache"},
           {"C:\\Program Files\\Velarion\\velarion.exe", "velarion.exe",
            "C:\\Program Files\\Velarion\\velarion.cache"},
           {"C:/Tools\\v.d/prog.exe", "prog.exe", "C:/Tools\\v.d/prog.cache"},
           {"C:\\Tools\\v.d\\prog", "prog", "cache"},
           {"\\\\server\\share\\prog.exe", "prog.exe", "\\\\server\\share\\prog.cache"},
           {"D:\\images\\", "", "cache"},
       }) {
    EXPECT_EQ(FirmwareFileName(c.path), c.file_name) << c.path;
    EXPECT_EQ(CameraCachePath(c.path), c.cache) << c.path;
  }
}

// A program whose folder it may write to keeps its cache beside itself, also
// when its path is written the Windows way.
TEST(WindowsFilePath, CacheBesideAProgramInAWritableFolder) {
  TempDir folder;
  std::string program = folder.File("velarion.exe");
  std::replace(program.begin(), program.end(), '/', '\\');
  std::string expected = program.substr(0, program.size() - 3) + "cache";
  EXPECT_EQ(ProgramCameraCachePath(program), expected);
}

}  // namespace
