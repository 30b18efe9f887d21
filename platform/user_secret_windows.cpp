/*
 * Encrypts and decrypts byte strings with the Windows Data Protection API under the current user's
 * keys. Both calls pass through TakeBlob, which copies out the result and releases the system's
 * buffer.
 */
#include "platform/user_secret_windows.h"

// dpapi.h after windows.h.
#include <windows.h>

#include <dpapi.h>

namespace platform::win32 {

namespace {

std::optional<std::string> TakeBlob(BOOL done, DATA_BLOB& out) {
  if (!done) {
    return std::nullopt;
  }
  // Copy first: the buffer is zeroed and freed right after, so out must not be read again.
  std::string bytes(reinterpret_cast<const char*>(out.pbData), out.cbData);
  ::SecureZeroMemory(out.pbData, out.cbData);
  ::LocalFree(out.pbData);
  return bytes;
}

}  // namespace

std::optional<std::string> ProtectForUser(std::span<const unsigned char> bytes) {
  DATA_BLOB in{static_cast<DWORD>(bytes.size()), const_cast<BYTE*>(bytes.data())};
  DATA_BLOB out{};
  // With CRYPTPROTECT_UI_FORBIDDEN, a call that would need a prompt fails instead of showing one.
  return TakeBlob(::CryptProtectData(&in, L"Velarion", nullptr, nullptr, nullptr,
                                     CRYPTPROTECT_UI_FORBIDDEN, &out),
                  out);
}

std::optional<std::string> UnprotectForUser(const std::string& protected_bytes) {
  DATA_BLOB in{static_cast<DWORD>(protected_bytes.size()),
               reinterpret_cast<BYTE*>(const_cast<char*>(protected_bytes.data()))};
  DATA_BLOB out{};
  return TakeBlob(::CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr,
                                       CRYPTPROTECT_UI_FORBIDDEN, &out),
                  out);
}

}  // namespace platform::win32
