// The credential file reader on any file content. A credential it takes, saved
// back, reads back the same.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "camera_web/http_credential.h"
#include "fuzz/support/fuzz_check.h"
#include "tests/support/temp_dir.h"

namespace {

// A private file (mode 600) holding exactly content.
void WritePrivateFile(const std::string& path, std::string_view content) {
  // Mode 0600 applies only when the file is created; O_TRUNC empties the file left by the previous
  // run, since the static path is reused on every input.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  FUZZ_CHECK(fd >= 0);
  FUZZ_CHECK(::write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size()));
  ::close(fd);
}

// True for any C0 control byte or DEL; bytes at 0x80 and above count as ordinary text.
bool HasControlCharacter(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const TempDir folder;
  static const std::string path = folder.File("credential");
  WritePrivateFile(path, std::string_view(reinterpret_cast<const char*>(data), size));

  HttpCredentialFile file = ReadHttpCredentialFile(path);
  // When the reader gives a notice, the content was refused, and the check requires that its
  // credential then be the default one.
  if (!file.Notice.empty()) {
    FUZZ_CHECK(file.Credential == DefaultHttpCredential());
    return 0;
  }
  const HttpCredential& taken = file.Credential;
  FUZZ_CHECK(!taken.UserName.empty() && taken.UserName.find(':') == std::string::npos);
  FUZZ_CHECK(!HasControlCharacter(taken.UserName) && !HasControlCharacter(taken.Password));

  // The round trip: an accepted credential must also pass FindCredentialProblem, save with no
  // error result, and read back equal with no notice.
  FUZZ_CHECK(!FindCredentialProblem(taken) && !SaveHttpCredentialFile(path, taken));
  HttpCredentialFile again = ReadHttpCredentialFile(path);
  FUZZ_CHECK(again.Notice.empty() && again.Credential == taken);
  return 0;
}
