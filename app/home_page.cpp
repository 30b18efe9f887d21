#include "app/home_page.h"

#include <wx/log.h>
#include <wx/utils.h>

#include <cstdlib>

#include "platform/ipv4.h"

std::optional<std::string> CameraHomePageUrl(const CameraInfo& info) {
  std::optional<platform::Ipv4Address> address =
      platform::ParseIpv4(std::string(FieldText(info.IpAddress)));
  if (!address) {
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

void OpenCameraHomePage(const CameraInfo& info) {
  std::optional<std::string> url = CameraHomePageUrl(info);
  if (!url) {
    return;
  }
  wxLogNull quiet;  // a missing browser is not reported
  if (const char* browser = std::getenv("VELARION_BROWSER"); browser != nullptr && *browser) {
    const char* argv[] = {browser, url->c_str(), nullptr};
    wxExecute(argv, wxEXEC_ASYNC | wxEXEC_NODISABLE);
    return;
  }
  wxLaunchDefaultBrowser(wxString::FromUTF8(*url));
}
