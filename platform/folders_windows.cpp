#include "platform/folders.h"

#include <windows.h>

#include <cstdlib>

#include "platform/win32_support_windows.h"

namespace platform {

// Whether a file can be made there: the folder's access list decides, which
// the read-only attribute that access() looks at does not show. The probe file
// is removed by the system as its handle closes.
bool FolderIsWritable(const std::string& folder) {
  std::wstring probe = win32::WideText(folder) + L"\\velarion-write-probe-" +
                       std::to_wstring(::GetCurrentProcessId()) + L"-" +
                       std::to_wstring(::GetCurrentThreadId());
  HANDLE file = ::CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    return false;
  }
  ::CloseHandle(file);
  return true;
}

namespace {

// The folder that variable names, with "/Velarion" added and every separator a
// "/" as in the program's other paths (Windows takes either); empty when the
// variable is missing or not an absolute path.
std::string UserFolder(const wchar_t* variable) {
  const wchar_t* base = ::_wgetenv(variable);
  if (base == nullptr) {
    return {};
  }
  std::string folder = win32::Utf8Text(base);
  bool absolute =
      (folder.size() >= 3 && folder[1] == ':' && (folder[2] == '\\' || folder[2] == '/')) ||
      folder.starts_with("\\\\");
  if (!absolute) {
    return {};
  }
  for (char& c : folder) {
    c = c == '\\' ? '/' : c;
  }
  return folder + (folder.back() == '/' ? "Velarion" : "/Velarion");
}

}  // namespace

// Settings roam with the user (%APPDATA%); the camera cache belongs to this
// machine (%LOCALAPPDATA%).
std::string UserConfigFolder() {
  return UserFolder(L"APPDATA");
}

std::string UserDataFolder() {
  return UserFolder(L"LOCALAPPDATA");
}

}  // namespace platform
