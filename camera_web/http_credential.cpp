/*
 * Builds, checks, reads and writes the user name and password presented to a camera's web
 * interface. FindCredentialProblem holds the one set of rules: ParseCredential applies it to a
 * file's lines, and SaveHttpCredentialFile applies it before writing, so a saved credential meets
 * what the reader demands. Reading starts from DefaultHttpCredential and replaces it only when the
 * whole text parses. BasicAuthorization joins the two fields with a colon and passes them to
 * EncodeBase64.
 */
#include "camera_web/http_credential.h"

#include <algorithm>
#include <cstdint>

#include "camera_web/credential_text.h"
#include "platform/folders.h"

namespace {

// A credential file is two short lines; anything longer is not one.
constexpr std::size_t kMaxCredentialFileSize = 4096;
// The most the user name and password may hold together: what fits that size
// with a CR LF after each line, so that how the lines end never decides whether
// a credential is taken.
constexpr std::size_t kMaxCredentialLength = kMaxCredentialFileSize - 4;

bool HasControlCharacter(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    // The cast to unsigned char keeps bytes 0x80 and above from comparing as negative where char
    // is signed, so UTF-8 text passes and only bytes below 0x20 and DEL count.
    auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
  });
}

// The user name line, then the password line (which may be empty and may lack its
// line end), then nothing, together a credential without a problem.
bool ParseCredential(std::string_view text, HttpCredential& credential) {
  bool terminated = false;
  std::string_view user = TakeCredentialLine(text, terminated);
  // A user line without a line end, or nothing after it, means no password line, and the file is
  // rejected.
  if (!terminated || text.empty()) {
    return false;  // no password line
  }
  std::string_view password = TakeCredentialLine(text, terminated);
  // The credential is built before the checks so FindCredentialProblem judges exactly the strings
  // that would be used.
  HttpCredential parsed{std::string(user), std::string(password)};
  // Text left after the password line, such as a third line, rejects the file; on any rejection
  // the caller's credential stays untouched, because it is assigned only below.
  if (!text.empty() || FindCredentialProblem(parsed)) {
    return false;
  }
  credential = std::move(parsed);
  return true;
}

}  // namespace

HttpCredential DefaultHttpCredential() {
  return {"admin", "admin"};
}

std::string EncodeBase64(std::string_view bytes) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string encoded;
  // Each started group of three bytes becomes four characters: 5 bytes reserve (5+2)/3*4 = 8.
  encoded.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    std::size_t count = std::min<std::size_t>(3, bytes.size() - i);
    std::uint32_t group = 0;
    // Packs up to three bytes into the low 24 bits, with missing bytes as zero, so the shifts
    // below read whole sextets.
    for (std::size_t j = 0; j < 3; ++j) {
      group <<= 8;
      if (j < count) {
        group |= static_cast<unsigned char>(bytes[i + j]);
      }
    }
    for (std::size_t j = 0; j < 4; ++j) {
      // A group of count bytes yields count+1 sextets, then '=' pads to four: one byte 'M' (0x4D)
      // gives group 0x4D0000, sextets 19 and 16, so "TQ==".
      encoded += j <= count ? kAlphabet[(group >> (18 - 6 * j)) & 0x3F] : '=';
    }
  }
  return encoded;
}

std::string BasicAuthorization(const HttpCredential& credential) {
  // The colon is the split point, which is why FindCredentialProblem refuses a colon in the user
  // name.
  return EncodeBase64(credential.UserName + ":" + credential.Password);
}

// Checks run in a fixed order and only the first problem is returned, so user name problems come
// before password problems. No message includes the password.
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
  // An empty folder stays empty, so the caller gets no path rather than "/credential".
  return folder.empty() ? folder : folder + "/credential";
}

HttpCredentialFile ReadHttpCredentialFile(const std::string& path) {
  constexpr const char* kFormat = "it must hold two lines: the user name, then the password";
  // Starting from the default means every failure below leaves the default in place.
  HttpCredentialFile result{DefaultHttpCredential(), {}};
  CredentialText text = ReadCredentialText(path, kMaxCredentialFileSize, kFormat);
  result.Notice = std::move(text.Notice);
  // Without Content the file was not used and the read's own notice stands; content that does not
  // parse gets the format notice instead.
  if (text.Content && !ParseCredential(*text.Content, result.Credential)) {
    result.Notice = CredentialFileNotice(path, kFormat);
  }
  return result;
}

std::optional<std::string> SaveHttpCredentialFile(const std::string& path,
                                                  const HttpCredential& credential) {
  // Checked before anything is written, so an unusable credential leaves the file as it was.
  if (std::optional<CredentialProblem> problem = FindCredentialProblem(credential)) {
    return problem->Message;
  }
  // Each line ends with a single "\n", well within the room kMaxCredentialLength leaves for line
  // ends.
  return SaveCredentialText(path, credential.UserName + "\n" + credential.Password + "\n");
}
