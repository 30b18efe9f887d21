/*
 * Reads and writes the per-camera login file, one tab-separated line per camera: MAC address, user
 * name and password. Reading takes the text through ReadCredentialText and parses every line into
 * a map keyed by normalized MAC. A bad, duplicate or excess line drops all entries and sets a
 * notice. Saving checks each entry by the same rules and builds the same line format for
 * SaveCredentialText, so a saved file reads back as saved.
 */
#include "camera_web/camera_credential_file.h"

#include <array>
#include <cstdint>

#include "camera_web/credential_text.h"
#include "discovery/camera_info.h"
#include "platform/folders.h"

namespace {

// Quoted in the notice for a file that cannot be parsed.
constexpr const char* kFormat =
    "each line must be a camera's MAC address, user name and password, separated by tabs";

// "MAC<TAB>user<TAB>password" of a camera that no earlier line named.
bool ParseEntry(std::string_view line, CameraCredentials& entries) {
  std::size_t first_tab = line.find('\t');
  // Without a first tab the second search is skipped and npos stays.
  std::size_t second_tab =
      first_tab == std::string_view::npos ? first_tab : line.find('\t', first_tab + 1);
  if (second_tab == std::string_view::npos) {
    return false;
  }
  std::optional<std::string> mac = NormalizeMacAddress(line.substr(0, first_tab));
  // The user name is what lies between the two tabs and the password is the rest of the line. A
  // MAC already in entries makes emplace fail, so the line is refused.
  HttpCredential credential{std::string(line.substr(first_tab + 1, second_tab - first_tab - 1)),
                            std::string(line.substr(second_tab + 1))};
  // A third tab is a control character in the password: FindCredentialProblem refuses it.
  return mac && !FindCredentialProblem(credential) &&
         entries.emplace(std::move(*mac), std::move(credential)).second;
}

bool ParseEntries(std::string_view text, CameraCredentials& entries) {
  while (!text.empty()) {
    bool terminated = false;
    std::string_view line = TakeCredentialLine(text, terminated);
    // Checked after the insert, so the 4097th entry fails the whole file.
    if (!ParseEntry(line, entries) || entries.size() > kMaxCameraCredentials) {
      return false;
    }
  }
  return true;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  if (c >= 'A' && c <= 'F') {
    return c - 'A' + 10;
  }
  if (c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  return -1;
}

}  // namespace

std::optional<std::string> NormalizeMacAddress(std::string_view text) {
  std::array<std::uint8_t, 6> bytes{};
  // Any '-' picks '-' as separator; a mix such as "aa-bb:cc-…" fails, as the segment "bb:cc" is
  // longer than two.
  const char separator = text.find('-') != std::string_view::npos ? '-' : ':';
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // The last pair runs to the end of the text, so trailing characters make it too long.
    std::size_t end = i + 1 < bytes.size() ? text.find(separator) : text.size();
    // An empty segment, more than two digits, or a missing separator refuses the text.
    if (end == 0 || end > 2 || end == std::string_view::npos) {
      return std::nullopt;
    }
    int value = 0;
    for (char c : text.substr(0, end)) {
      int digit = HexDigit(c);
      if (digit < 0) {
        return std::nullopt;
      }
      // At most two hexadecimal digits, so the value is at most 255 and fits a byte.
      value = value * 16 + digit;
    }
    bytes[i] = static_cast<std::uint8_t>(value);
    // Drops the pair and its separator, or only the pair after the last one.
    text.remove_prefix(i + 1 < bytes.size() ? end + 1 : end);
  }
  return FormatMacText(bytes);
}

std::string CameraCredentialFilePath() {
  std::string folder = platform::UserConfigFolder();
  // An empty folder gives an empty path, not a bare file name.
  return folder.empty() ? folder : folder + "/camera-credentials";
}

CameraCredentialFile ReadCameraCredentialFile(const std::string& path) {
  CameraCredentialFile result;
  CredentialText text = ReadCredentialText(path, kMaxCameraCredentialFileSize, kFormat);
  result.Notice = std::move(text.Notice);
  // Without content the notice comes from ReadCredentialText. Entries are cleared because parsing
  // may have stored earlier lines before failing.
  if (text.Content && !ParseEntries(*text.Content, result.Entries)) {
    result.Entries.clear();
    result.Notice = CredentialFileNotice(path, kFormat);
  }
  return result;
}

std::optional<std::string> SaveCameraCredentialFile(const std::string& path,
                                                    const CameraCredentials& entries) {
  std::string text;
  for (const auto& [mac, credential] : entries) {
    // A key must already equal its normalized form, so that reading it back finds the same key.
    if (NormalizeMacAddress(mac) != mac) {
      return "\"" + mac +
             "\" is not a MAC address written as six upper-case pairs joined by \":\".";
    }
    if (std::optional<CredentialProblem> problem = FindCredentialProblem(credential)) {
      return problem->Message;
    }
    text += mac + "\t" + credential.UserName + "\t" + credential.Password + "\n";
  }
  // The size is checked on the finished text; the limit of 1 << 20 bytes reports as 1024 KiB.
  if (entries.size() > kMaxCameraCredentials || text.size() > kMaxCameraCredentialFileSize) {
    return "The user names and passwords of " + std::to_string(entries.size()) +
           " cameras were not saved: the file holds at most " +
           std::to_string(kMaxCameraCredentials) + " cameras and " +
           std::to_string(kMaxCameraCredentialFileSize / 1024) + " KiB.";
  }
  return SaveCredentialText(path, text);
}
