#include "camera_web/http_credential.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <span>

#include "platform/file_replace.h"
#include "platform/folders.h"
#include "platform/private_file.h"

namespace {

// A credential file is two short lines; anything longer is not one.
constexpr std::size_t kMaxCredentialFileSize = 4096;
// The most the user name and password may hold together: what fits that size
// with a CR LF after each line, so that how the lines end never decides whether
// a credential is taken.
constexpr std::size_t kMaxCredentialLength = kMaxCredentialFileSize - 4;

std::mutex g_credential_mutex;
HttpCredential g_credential = DefaultHttpCredential();  // guarded by g_credential_mutex

std::string Notice(const std::string& path, const char* problem) {
  return path + " is not used (" + problem + "); the cameras get the default credential\n";
}

// A line without its terminator; a CR before the LF (a file edited on Windows) goes too.
std::string_view TakeLine(std::string_view& text, bool& terminated) {
  std::size_t end = text.find('\n');
  terminated = end != std::string_view::npos;
  std::string_view line = text.substr(0, end);
  text.remove_prefix(terminated ? end + 1 : text.size());
  if (!line.empty() && line.back() == '\r') {
    line.remove_suffix(1);
  }
  return line;
}

bool HasControlCharacter(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
  });
}

// The user name line, then the password line (which may be empty and may lack its
// line end), then nothing, together a credential without a problem.
bool ParseCredential(std::string_view text, HttpCredential& credential) {
  bool terminated = false;
  std::string_view user = TakeLine(text, terminated);
  if (!terminated || text.empty()) {
    return false;  // no password line
  }
  std::string_view password = TakeLine(text, terminated);
  HttpCredential parsed{std::string(user), std::string(password)};
  if (!text.empty() || FindCredentialProblem(parsed)) {
    return false;
  }
  credential = std::move(parsed);
  return true;
}

std::string NotSaved(const std::string& path, int error) {
  return "The user name and password were not saved in " + path + ": " + std::strerror(error) + ".";
}

}  // namespace

HttpCredential DefaultHttpCredential() {
  return {"admin", "admin"};
}

std::string EncodeBase64(std::string_view bytes) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string encoded;
  encoded.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    std::size_t count = std::min<std::size_t>(3, bytes.size() - i);
    std::uint32_t group = 0;
    for (std::size_t j = 0; j < 3; ++j) {
      group <<= 8;
      if (j < count) {
        group |= static_cast<unsigned char>(bytes[i + j]);
      }
    }
    for (std::size_t j = 0; j < 4; ++j) {
      encoded += j <= count ? kAlphabet[(group >> (18 - 6 * j)) & 0x3F] : '=';
    }
  }
  return encoded;
}

std::string BasicAuthorization(const HttpCredential& credential) {
  return EncodeBase64(credential.UserName + ":" + credential.Password);
}

std::optional<CredentialProblem> FindCredentialProblem(const HttpCredential& credential) {
  const std::string& user = credential.UserName;
  if (user.empty()) {
    return CredentialProblem{CredentialField::UserName, "The user name is empty."};
  }
  if (user.find(':') != std::string::npos) {
    return CredentialProblem{CredentialField::UserName, "The user name cannot hold a colon (:)."};
  }
  if (HasControlCharacter(user)) {
    return CredentialProblem{CredentialField::UserName,
                             "The user name cannot hold control characters such as tabs or line "
                             "breaks."};
  }
  if (HasControlCharacter(credential.Password)) {
    return CredentialProblem{CredentialField::Password,
                             "The password cannot hold control characters such as tabs or line "
                             "breaks."};
  }
  if (user.size() + credential.Password.size() > kMaxCredentialLength) {
    return CredentialProblem{
        user.size() > kMaxCredentialLength ? CredentialField::UserName : CredentialField::Password,
        "The user name and password are too long: together they may hold " +
            std::to_string(kMaxCredentialLength) + " bytes."};
  }
  return std::nullopt;
}

std::string HttpCredentialFilePath() {
  std::string folder = platform::UserConfigFolder();
  return folder.empty() ? folder : folder + "/credential";
}

HttpCredentialFile ReadHttpCredentialFile(const std::string& path) {
  HttpCredentialFile result{DefaultHttpCredential(), {}};
  platform::PrivateFile file = platform::ReadPrivateFile(path, kMaxCredentialFileSize);
  switch (file.Status) {
    case platform::PrivateFileStatus::Missing:
      break;
    case platform::PrivateFileStatus::OpenToOthers:
      result.Notice = Notice(path, "group or others may read it; chmod 600 it");
      break;
    case platform::PrivateFileStatus::Unreadable:
      result.Notice = Notice(path, "it cannot be read");
      break;
    case platform::PrivateFileStatus::TooLarge:
    case platform::PrivateFileStatus::Read:
      if (file.Status == platform::PrivateFileStatus::TooLarge ||
          !ParseCredential(file.Content, result.Credential)) {
        result.Notice = Notice(path, "it must hold two lines: the user name, then the password");
      }
      break;
  }
  return result;
}

std::optional<std::string> SaveHttpCredentialFile(const std::string& path,
                                                  const HttpCredential& credential) {
  if (std::optional<CredentialProblem> problem = FindCredentialProblem(credential)) {
    return problem->Message;
  }
  if (path.empty()) {
    return "The user name and password were not saved: neither XDG_CONFIG_HOME nor HOME names a "
           "folder for them.";
  }
  std::size_t slash = path.rfind('/');
  if (slash != std::string::npos) {
    if (int error = platform::MakePrivateFolders(path.substr(0, slash)); error != 0) {
      return NotSaved(path, error);
    }
  }
  std::string text = credential.UserName + "\n" + credential.Password + "\n";
  std::span bytes(reinterpret_cast<const unsigned char*>(text.data()), text.size());
  if (int error = platform::SaveFileAtomically(path, bytes, platform::FileAccess::OwnerOnly);
      error != 0) {
    return NotSaved(path, error);
  }
  return std::nullopt;
}

void LoadHttpCredential(std::string_view program_name) {
  std::string path = HttpCredentialFilePath();
  if (path.empty()) {
    return;
  }
  HttpCredentialFile file = ReadHttpCredentialFile(path);
  if (!file.Notice.empty()) {
    std::fprintf(stderr, "%.*s: %s", static_cast<int>(program_name.size()), program_name.data(),
                 file.Notice.c_str());
  }
  SetHttpCredential(file.Credential);
}

void SetHttpCredential(const HttpCredential& credential) {
  std::lock_guard lock(g_credential_mutex);
  g_credential = credential;
}

HttpCredential CurrentHttpCredential() {
  std::lock_guard lock(g_credential_mutex);
  return g_credential;
}
