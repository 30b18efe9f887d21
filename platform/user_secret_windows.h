#pragma once

#include <optional>
#include <span>
#include <string>

// A secret kept in a file as Windows programs keep one: encrypted with the Data
// Protection API for the current user, so that only this user's logon can read it.
namespace platform::win32 {

// The protected form of bytes; nothing when the system refused.
std::optional<std::string> ProtectForUser(std::span<const unsigned char> bytes);
// The bytes back; nothing when protected is not a secret of this user.
std::optional<std::string> UnprotectForUser(const std::string& protected_bytes);

}  // namespace platform::win32
