#include "discovery/ssdp.h"

#include <utility>

namespace {

constexpr std::string_view kUsnSeparator = "::";
constexpr std::string_view kLocationScheme = "http://";
constexpr std::string_view kDeviceDescriptionPath = "/tvdevicedesc.xml";

}  // namespace

std::optional<CameraSighting> ParseSsdpResponse(std::string_view datagram) {
  std::string_view text = DatagramText(datagram);
  constexpr auto npos = std::string_view::npos;
  // Announcements never add or remove a camera.
  if (text.find("ssdp:alive") != npos || text.find("ssdp:byebye") != npos) {
    return std::nullopt;
  }

  std::size_t uuid_begin = text.find(kCameraUuidPrefix);
  if (uuid_begin == npos) {
    return std::nullopt;
  }
  std::size_t uuid_end = text.find(kUsnSeparator, uuid_begin + kCameraUuidPrefix.size());
  // The limit counts the prefix as well, so a uuid longer than 255 characters in all drops the
  // reply; a uuid with no "::" after it is dropped too.
  if (uuid_end == npos || uuid_end - uuid_begin > kMaxReplyTextLength) {
    return std::nullopt;
  }

  // The first "http://" of the datagram, wherever it is, names the host and port.
  std::size_t scheme = text.find(kLocationScheme);
  if (scheme == npos) {
    return std::nullopt;
  }
  std::size_t host_begin = scheme + kLocationScheme.size();
  std::size_t path = text.find(kDeviceDescriptionPath, host_begin);
  if (path == npos) {
    return std::nullopt;
  }
  std::optional<std::int32_t> port = ReadWebPort(text.substr(host_begin, path - host_begin));
  if (!port) {
    return std::nullopt;
  }
  return CameraSighting{std::string(text.substr(uuid_begin, uuid_end - uuid_begin)), *port};
}

void HandleSsdpReply(const SenderMacLookup& mac, std::string_view text, std::string_view sender,
                     CCameraSearcher* searcher) {
  std::optional<CameraSighting> camera = ParseSsdpResponse(text);
  if (!camera) {
    return;
  }
  ReportSightingOfSender(mac, searcher, sender, std::move(*camera));
}
