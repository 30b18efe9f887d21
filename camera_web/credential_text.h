#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// What the credential files share: how their lines are read and how they are
// saved.

// Reads a credential file of at most max_size bytes. Content is the file's
// bytes, or nothing when there is no file or it is not used; Notice is then, for
// a file that is there, a line for the user saying why it is not used (format
// names what the file must hold, for one too large), to follow the program's
// name and ": ". Content is not yet judged: a reader that finds it wrong gives
// CredentialFileNotice(path, format).
struct CredentialText {
  std::optional<std::string> Content;
  std::string Notice;
};
CredentialText ReadCredentialText(const std::string& path, std::size_t max_size,
                                  const char* format);

// Why the file at path is not used, for CredentialText::Notice.
std::string CredentialFileNotice(const std::string& path, const char* problem);

// The first line of text without its terminator, taken off text; a CR before the
// LF (a file edited on Windows) goes too. terminated says whether an LF ended it.
std::string_view TakeCredentialLine(std::string_view& text, bool& terminated);

// Writes text to the file at path: creates the missing folders for the owner
// only, and replaces any old file at once and whole with one that only the owner
// may read, from its first moment. Nothing when saved; otherwise one line for
// the user naming the path and what failed, and any old file is left as it was.
std::optional<std::string> SaveCredentialText(const std::string& path, std::string_view text);
