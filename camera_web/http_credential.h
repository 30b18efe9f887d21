#pragma once

#include <optional>
#include <string>
#include <string_view>

// The user name and password that every request to a camera's web interface
// presents. The password is a secret: nothing writes it to debug output or to a
// message, and it leaves the program only Base64-encoded in a request.
struct HttpCredential {
  std::string UserName;
  std::string Password;

  bool operator==(const HttpCredential&) const = default;
};

// What the maker's cameras accept out of the box.
HttpCredential DefaultHttpCredential();

// Standard Base64 (RFC 4648, with padding).
std::string EncodeBase64(std::string_view bytes);

// The value of the "Authorization: Basic " line: Base64 of user name, ":" and password.
std::string BasicAuthorization(const HttpCredential& credential);

enum class CredentialField { UserName, Password };

struct CredentialProblem {
  CredentialField Field;  // the field to correct
  std::string Message;    // one sentence for the user; never holds the password
};

// Why the credential cannot be used or remembered, or nothing when it can: an
// empty user name, a ":" in it (Basic authorization splits the two there), a
// control character in either, or the two together longer than a credential
// file holds. The credential file's reader and the login dialog both judge by it.
std::optional<CredentialProblem> FindCredentialProblem(const HttpCredential& credential);

// The user's own credential file: $XDG_CONFIG_HOME/velarion/credential, or
// ~/.config/velarion/credential. Empty when neither variable gives a folder.
std::string HttpCredentialFilePath();

struct HttpCredentialFile {
  HttpCredential Credential;  // the file's, or the default when it is not used
  // When the file is not used, a line for the user, to follow the program's name
  // and ": "; empty otherwise.
  std::string Notice;
};

// Reads a credential file: two lines, the user name and the password. A missing
// file gives the default silently. A file that the group or others may read, or
// that does not hold exactly those two lines, gives the default and a notice.
HttpCredentialFile ReadHttpCredentialFile(const std::string& path);

// Writes credential to the file at path so that ReadHttpCredentialFile reads it
// back: creates the missing folders for the owner only, and replaces any old file
// at once and whole with one that only the owner may read, from its first moment.
// Nothing when saved; otherwise one line for the user (the credential's problem,
// or the path and what failed; never the password), and any old file is left as
// it was.
std::optional<std::string> SaveHttpCredentialFile(const std::string& path,
                                                  const HttpCredential& credential);
