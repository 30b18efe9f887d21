/*
 * Keeps the default credential and each camera's own login in two globals behind one mutex. Every
 * accessor copies values in or out under the lock, so no caller holds a reference into the store.
 * A MAC address is normalized before any lookup, so differently written forms of one address reach
 * the same key, and text that does not normalize never matches. LoadHttpCredential fills both
 * parts from files through the same setters that other code calls.
 */
#include "camera_web/credential_store.h"

#include <cstdio>
#include <mutex>
#include <utility>

namespace {

std::mutex g_credential_mutex;
// Both guarded by g_credential_mutex.
HttpCredential g_default = DefaultHttpCredential();
CameraCredentials g_own;

void PrintNotice(std::string_view program_name, const std::string& notice) {
  // Notices already end with their own line break, so none is added here. An empty notice prints
  // nothing.
  if (!notice.empty()) {
    std::fprintf(stderr, "%.*s: %s", static_cast<int>(program_name.size()), program_name.data(),
                 notice.c_str());
  }
}

}  // namespace

void LoadHttpCredential(std::string_view program_name) {
  std::string path = HttpCredentialFilePath();
  // With no path for the user file, neither file is read and the store keeps what it holds.
  if (path.empty()) {
    return;
  }
  HttpCredentialFile file = ReadHttpCredentialFile(path);
  PrintNotice(program_name, file.Notice);
  SetHttpCredential(file.Credential);
  CameraCredentialFile cameras = ReadCameraCredentialFile(CameraCredentialFilePath());
  PrintNotice(program_name, cameras.Notice);
  // The loaded entries replace every camera's own login at once rather than merging with them.
  SetOwnHttpCredentials(std::move(cameras.Entries));
}

void SetHttpCredential(const HttpCredential& credential) {
  std::lock_guard lock(g_credential_mutex);
  g_default = credential;
}

HttpCredential CurrentHttpCredential() {
  std::lock_guard lock(g_credential_mutex);
  return g_default;
}

HttpCredential HttpCredentialFor(std::string_view mac) {
  // Normalizing happens before the lock, so the lock covers only the map lookup.
  std::optional<std::string> key = NormalizeMacAddress(mac);
  std::lock_guard lock(g_credential_mutex);
  // A key that fails to normalize is treated as not found, so the default is returned.
  auto found = key ? g_own.find(*key) : g_own.end();
  return found != g_own.end() ? found->second : g_default;
}

std::optional<HttpCredential> OwnHttpCredential(std::string_view mac) {
  std::optional<std::string> key = NormalizeMacAddress(mac);
  if (!key) {
    return std::nullopt;
  }
  std::lock_guard lock(g_credential_mutex);
  auto found = g_own.find(*key);
  return found != g_own.end() ? std::optional(found->second) : std::nullopt;
}

bool SetOwnHttpCredential(std::string_view mac, const HttpCredential& credential) {
  std::optional<std::string> key = NormalizeMacAddress(mac);
  if (!key) {
    return false;
  }
  std::lock_guard lock(g_credential_mutex);
  g_own[*key] = credential;
  return true;
}

void ForgetOwnHttpCredential(std::string_view mac) {
  if (std::optional<std::string> key = NormalizeMacAddress(mac)) {
    std::lock_guard lock(g_credential_mutex);
    g_own.erase(*key);
  }
}

CameraCredentials OwnHttpCredentials() {
  std::lock_guard lock(g_credential_mutex);
  // Returns a copy of the whole map, so the caller can walk it without holding the lock.
  return g_own;
}

void SetOwnHttpCredentials(CameraCredentials credentials) {
  std::lock_guard lock(g_credential_mutex);
  g_own = std::move(credentials);
}
