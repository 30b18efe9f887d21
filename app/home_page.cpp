#include "app/home_page.h"

#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/utils.h>

#include <cstdlib>

#include "discovery/camera_address.h"
#include "platform/ipv4.h"

std::optional<std::string> CameraHomePageUrl(const CameraInfo& info) {
  std::optional<platform::Ipv4Address> address =
      platform::ParseIpv4(std::string(FieldText(info.IpAddress)));
  if (!address || !IsCameraAddress(FieldText(info.IpAddress))) {
    return std::nullopt;
  }
  std::string url = "http://";
  url += platform::FormatIpv4(*address);
  if (info.WebPort != 80) {
    url += ':';
    url += std::to_string(info.WebPort);
  }
  return url;
}

namespace {

// Whether program names an executable file, itself or found along PATH.
bool IsExecutable(const wxString& program) {
  if (program.find_first_of(wxFileName::GetPathSeparators()) != wxString::npos) {
    return wxFileName::IsFileExecutable(program);
  }
  wxPathList path;
  path.AddEnvList("PATH");
  return !path.FindAbsoluteValidPath(program).empty();
}

}  // namespace

bool OpenHomePageUrl(const std::string& url) {
  wxLogNull quiet;  // a missing browser is reported by the caller
  if (const char* browser = std::getenv("VELARION_BROWSER"); browser != nullptr && *browser) {
    // A program that cannot start still gives a process: look for it first.
    if (!IsExecutable(wxString::FromUTF8(browser))) {
      return false;
    }
    const char* argv[] = {browser, url.c_str(), nullptr};
    return wxExecute(argv, wxEXEC_ASYNC | wxEXEC_NODISABLE) != 0;
  }
  return wxLaunchDefaultBrowser(wxString::FromUTF8(url));
}
