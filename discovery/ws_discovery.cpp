#include "discovery/ws_discovery.h"

#include <cstdio>
#include <utility>

#include "discovery/camera_info.h"
#include "discovery/element_scan.h"

namespace {

constexpr const char* kProbeTemplate =
    "<?xml version='1.0' encoding='utf-8'?>"
    "<Envelope xmlns:dn=\"http://www.onvif.org/ver10/network/wsdl\" "
    "xmlns=\"http://www.w3.org/2003/05/soap-envelope\">"
    "<Header>"
    "<wsa:MessageID xmlns:wsa=\"http://schemas.xmlsoap.org/ws/2004/08/addressing\">"
    "uuid:3625c223-8078-4d59-9009-eab8b%04x%03d</wsa:MessageID>"
    "<wsa:To xmlns:wsa=\"http://schemas.xmlsoap.org/ws/2004/08/addressing\">"
    "urn:schemas-xmlsoap-org:ws:2005:04:discovery</wsa:To>"
    "<wsa:Action xmlns:wsa=\"http://schemas.xmlsoap.org/ws/2004/08/addressing\">"
    "http://schemas.xmlsoap.org/ws/2005/04/discovery/Probe</wsa:Action>"
    "</Header>"
    "<Body>"
    "<Probe xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
    "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
    "xmlns=\"http://schemas.xmlsoap.org/ws/2005/04/discovery\">"
    "<Types>dn:NetworkVideoTransmitter</Types><Scopes /></Probe>"
    "</Body>"
    "</Envelope>";

constexpr std::string_view kUuidMarker = "uuid:";
// The device service must be announced exactly so, with the prefix d.
constexpr std::string_view kXAddrsStart = "<d:XAddrs>http://";
constexpr std::string_view kXAddrsEnd = "/onvif/device_service</d:XAddrs>";

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// XML libraries put line breaks and indentation between elements; the scanner
// reads the message as a camera writes it, without them. Blanks inside an
// element's text (between two XAddrs) stay.
std::string WithoutBlanksBetweenElements(std::string_view text) {
  std::string compact;
  compact.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '>') {
      std::size_t next = i + 1;
      while (next < text.size() && IsBlank(text[next])) {
        ++next;
      }
      if (next < text.size() && text[next] == '<') {
        compact += '>';
        i = next - 1;
        continue;
      }
    }
    compact += text[i];
  }
  return compact;
}

}  // namespace

std::string BuildProbeMessage(unsigned stamp) {
  char message[1024];
  int length = std::snprintf(message, sizeof message, kProbeTemplate, stamp & 0xFFFFu, 0);
  return std::string(message, static_cast<std::size_t>(length));
}

std::optional<CameraSighting> ParseProbeMatches(std::string_view datagram) {
  const std::string compact = WithoutBlanksBetweenElements(DatagramText(datagram));
  std::string_view text = compact;
  constexpr auto npos = std::string_view::npos;

  std::optional<BodyChild> child = FindBodyChild(text);
  // Announcements (Hello, Bye) and other messages neither add nor remove cameras.
  if (!child || !EqualsIgnoringCase(child->LocalName, "ProbeMatches")) {
    return std::nullopt;
  }
  std::optional<std::string_view> endpoint = FindEndpointReference(child->Extent);
  if (!endpoint) {
    return std::nullopt;
  }
  std::optional<std::string_view> address = FindAddressText(*endpoint);
  if (!address) {
    return std::nullopt;
  }
  std::size_t marker = address->find(kUuidMarker);
  if (marker == npos) {
    return std::nullopt;
  }
  std::string_view uuid = address->substr(marker + kUuidMarker.size());
  if (uuid.empty() || uuid.size() > kMaxReplyTextLength || uuid.find(kCameraUuidPrefix) == npos) {
    return std::nullopt;
  }

  std::size_t xaddrs = text.find(kXAddrsStart);
  if (xaddrs == npos) {
    return std::nullopt;
  }
  std::size_t host_begin = xaddrs + kXAddrsStart.size();
  std::size_t path = text.find(kXAddrsEnd, host_begin);
  if (path == npos) {
    return std::nullopt;
  }
  // XAddrs may list several addresses, separated by blanks (an IPv4 one, then an
  // IPv6 one): the port is the first address's.
  std::string_view first_address = text.substr(host_begin, path - host_begin);
  first_address = first_address.substr(0, first_address.find_first_of(" \t\r\n"));
  std::optional<std::int32_t> port = ReadWebPort(first_address);
  if (!port) {
    return std::nullopt;
  }
  return CameraSighting{std::string(uuid), *port};
}

void HandleWsDiscoveryReply(const SenderMacLookup& mac, std::string_view sender,
                            CCameraSearcher* searcher, std::string_view text) {
  std::optional<CameraSighting> camera = ParseProbeMatches(text);
  if (!camera) {
    return;
  }
  // The record's address is the sender's; the host named in XAddrs is not used.
  ReportSightingOfSender(mac, searcher, sender, std::move(*camera));
}
