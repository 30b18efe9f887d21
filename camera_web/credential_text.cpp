/*
 * Reads and writes the credential files' text. ReadCredentialText turns the platform's file status
 * into content or a notice for the user, and TakeCredentialLine hands the content to the file
 * readers one line at a time. SaveCredentialText creates the owner-only folders, then replaces the
 * file atomically, and turns either failure into one sentence naming the path.
 */
#include "camera_web/credential_text.h"

#include <cstring>
#include <span>

#include "platform/file_replace.h"
#include "platform/private_file.h"

namespace {

std::string NotSaved(const std::string& path, int error) {
  return "The user name and password were not saved in " + path + ": " + std::strerror(error) + ".";
}

}  // namespace

std::string CredentialFileNotice(const std::string& path, const char* problem) {
  return path + " is not used (" + problem + "); the cameras get the default credential\n";
}

CredentialText ReadCredentialText(const std::string& path, std::size_t max_size,
                                  const char* format) {
  platform::PrivateFile file = platform::ReadPrivateFile(path, max_size);
  switch (file.Status) {
    case platform::PrivateFileStatus::Missing:
      // A missing file gives neither content nor a notice, so its absence is never reported.
      return {};
    case platform::PrivateFileStatus::OpenToOthers:
      return {std::nullopt,
              CredentialFileNotice(path, "group or others may read it; chmod 600 it")};
    case platform::PrivateFileStatus::Unreadable:
      return {std::nullopt, CredentialFileNotice(path, "it cannot be read")};
    case platform::PrivateFileStatus::TooLarge:
      // For a file that is too large, the notice gives the caller's format text rather than the
      // size.
      return {std::nullopt, CredentialFileNotice(path, format)};
    case platform::PrivateFileStatus::Read:
      break;
  }
  return {std::move(file.Content), {}};
}

std::string_view TakeCredentialLine(std::string_view& text, bool& terminated) {
  std::size_t end = text.find('\n');
  // Without an LF the rest of text is the line, and text is left empty. For example, "a\r\nb"
  // yields "a" (terminated) and then "b" (not terminated).
  terminated = end != std::string_view::npos;
  std::string_view line = text.substr(0, end);
  text.remove_prefix(terminated ? end + 1 : text.size());
  // Only one CR right before the end is dropped, so "a\r\r\n" yields "a\r".
  if (!line.empty() && line.back() == '\r') {
    line.remove_suffix(1);
  }
  return line;
}

std::optional<std::string> SaveCredentialText(const std::string& path, std::string_view text) {
  if (path.empty()) {
    return "The user name and password were not saved: neither XDG_CONFIG_HOME nor HOME names a "
           "folder for them.";
  }
  std::size_t slash = path.rfind('/');
  // A path with no "/" skips folder creation, and the file is saved relative to the current
  // folder.
  if (slash != std::string::npos) {
    if (int error = platform::MakePrivateFolders(path.substr(0, slash)); error != 0) {
      // The error is passed to strerror, so it is read as an errno value.
      return NotSaved(path, error);
    }
  }
  std::span bytes(reinterpret_cast<const unsigned char*>(text.data()), text.size());
  if (int error = platform::SaveFileAtomically(path, bytes, platform::FileAccess::OwnerOnly);
      error != 0) {
    return NotSaved(path, error);
  }
  return std::nullopt;
}
