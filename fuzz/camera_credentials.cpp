// The reader of the cameras' own logins on any file content. Entries it takes
// are in the MacAddress form with usable credentials, and saved back they read
// back the same.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "camera_web/camera_credential_file.h"
#include "fuzz/support/fuzz_check.h"
#include "tests/support/temp_dir.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const TempDir folder;
  static const std::string path = folder.File("camera-credentials");
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  FUZZ_CHECK(fd >= 0);
  FUZZ_CHECK(::write(fd, data, size) == static_cast<ssize_t>(size));
  ::close(fd);

  CameraCredentialFile file = ReadCameraCredentialFile(path);
  if (!file.Notice.empty()) {
    FUZZ_CHECK(file.Entries.empty());
    return 0;
  }
  FUZZ_CHECK(file.Entries.size() <= kMaxCameraCredentials);
  for (const auto& [mac, credential] : file.Entries) {
    FUZZ_CHECK(NormalizeMacAddress(mac) == mac);
    FUZZ_CHECK(!FindCredentialProblem(credential));
  }
  FUZZ_CHECK(!SaveCameraCredentialFile(path, file.Entries));
  CameraCredentialFile again = ReadCameraCredentialFile(path);
  FUZZ_CHECK(again.Notice.empty() && again.Entries == file.Entries);
  return 0;
}
