#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "camera_web/http_credential.h"

// The cameras that have a login of their own, by MAC address in the MacAddress
// form (upper-case hexadecimal joined by ":").
using CameraCredentials = std::map<std::string, HttpCredential>;

// A MAC address in the MacAddress form, from six hexadecimal numbers of one or
// two digits joined by ":" or "-" in any case; nothing for any other text.
std::optional<std::string> NormalizeMacAddress(std::string_view text);

// The most entries a camera credential file holds, and its largest size.
inline constexpr std::size_t kMaxCameraCredentials = 4096;
inline constexpr std::size_t kMaxCameraCredentialFileSize = std::size_t{1} << 20;

// The user's file of per-camera logins, beside the credential file:
// $XDG_CONFIG_HOME/velarion/camera-credentials, or
// ~/.config/velarion/camera-credentials. Empty when neither variable gives a folder.
std::string CameraCredentialFilePath();

struct CameraCredentialFile {
  CameraCredentials Entries;  // none when the file is not used
  // When the file is not used, a line for the user, to follow the program's name
  // and ": "; empty otherwise. Never holds a password.
  std::string Notice;
};

// Reads a camera credential file: one line per camera, "MAC<TAB>user<TAB>password",
// each a credential without a problem (FindCredentialProblem), no MAC twice. A
// missing file gives no entries silently. A file that the group or others may
// read, that is larger than kMaxCameraCredentialFileSize or holds more than
// kMaxCameraCredentials entries, or has any line that is not such an entry, gives
// no entries and a notice: every camera then gets the default credential.
CameraCredentialFile ReadCameraCredentialFile(const std::string& path);

// Writes entries to the file at path so that ReadCameraCredentialFile reads them
// back, under the same rules as SaveHttpCredentialFile: private folders, a file
// only the owner may read, replaced at once and whole. Nothing when saved;
// otherwise one line for the user (never a password), and any old file is left
// as it was.
std::optional<std::string> SaveCameraCredentialFile(const std::string& path,
                                                    const CameraCredentials& entries);
