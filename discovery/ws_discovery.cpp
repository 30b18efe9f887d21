#include "discovery/ws_discovery.h"

#include <cstdio>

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

}  // namespace

std::string BuildProbeMessage(unsigned stamp) {
  char message[1024];
  int length = std::snprintf(message, sizeof message, kProbeTemplate, stamp & 0xFFFFu, 0);
  return std::string(message, static_cast<std::size_t>(length));
}

void HandleWsDiscoveryReply(std::string_view, std::string_view, CCameraSearcher*,
                            std::string_view) {
  // ProbeMatches are read once the protocol's reply handling exists.
}
