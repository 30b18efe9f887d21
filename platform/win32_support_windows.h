#pragma once

#include <string>

// What the Windows files of platform/ share: the program's UTF-8 text against
// the system's UTF-16, and the system's error codes as the error numbers that
// callers report with strerror.
namespace platform::win32 {

std::wstring WideText(const std::string& text);
std::string Utf8Text(const std::wstring& text);

// The error number (errno value) closest to a Windows error code.
int ErrorNumberOf(unsigned long system_error);

}  // namespace platform::win32
