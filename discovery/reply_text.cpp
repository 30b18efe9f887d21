/*
 * Reads fields from discovery reply text and passes sightings to the camera table once the
 * sender's MAC is known. ReportSightingOfSender waits for that MAC through the lookup, checks it
 * against any MAC the uuid names and then calls ReportCamera.
 */
#include "discovery/reply_text.h"

#include <cstdint>
#include <limits>

#include "discovery/camera_info.h"
#include "discovery/camera_table.h"

namespace {

constexpr std::size_t kMacDigits = 12;

std::optional<std::uint8_t> HexDigit(char c) {
  if (c >= '0' && c <= '9') {
    return static_cast<std::uint8_t>(c - '0');
  }
  if (c >= 'A' && c <= 'F') {
    return static_cast<std::uint8_t>(c - 'A' + 10);
  }
  if (c >= 'a' && c <= 'f') {
    return static_cast<std::uint8_t>(c - 'a' + 10);
  }
  return std::nullopt;
}

}  // namespace

std::string_view DatagramText(std::string_view datagram) {
  return datagram.substr(0, datagram.find('\0'));
}

std::optional<std::int32_t> ReadWebPort(std::string_view host_and_port) {
  std::size_t colon = host_and_port.find(':');
  if (colon == std::string_view::npos) {
    return 80;
  }
  std::string_view port_text = host_and_port.substr(colon + 1);
  if (port_text.size() > kMaxReplyTextLength) {
    return std::nullopt;
  }
  std::int64_t port = 0;
  // Digits are read up to the first non-digit, so "8080/onvif" gives 8080 and an empty port text
  // gives 0.
  for (char c : port_text) {
    if (c < '0' || c > '9') {
      break;
    }
    port = port * 10 + (c - '0');
    // Checked after each digit, so the 64-bit value stays far from overflow.
    if (port > std::numeric_limits<std::int32_t>::max()) {
      return std::nullopt;
    }
  }
  return static_cast<std::int32_t>(port);
}

bool UuidFitsSenderMac(std::string_view uuid, std::string_view mac) {
  std::size_t prefix = uuid.find(kCameraUuidPrefix);
  // A uuid that names no MAC in this form cannot contradict the sender, so it is accepted.
  if (prefix == std::string_view::npos) {
    return true;
  }
  std::string_view digits = uuid.substr(prefix + kCameraUuidPrefix.size(), kMacDigits);
  if (digits.size() != kMacDigits) {
    return true;
  }
  std::uint8_t named[kMacDigits / 2];
  for (std::size_t i = 0; i < kMacDigits; i += 2) {
    std::optional<std::uint8_t> high = HexDigit(digits[i]);
    std::optional<std::uint8_t> low = HexDigit(digits[i + 1]);
    if (!high || !low) {
      return true;
    }
    // Two hex digits make one byte, e.g. "a4" gives 0xA4.
    named[i / 2] = static_cast<std::uint8_t>(*high << 4 | *low);
  }
  return EqualsIgnoringCase(FormatMacText(named), mac);
}

void ReportSightingOfSender(const SenderMacLookup& mac, CCameraSearcher* searcher,
                            std::string_view sender, CameraSighting camera) {
  // The sender text and the sighting are captured by value, so the callback does not depend on the
  // caller's buffers.
  mac([searcher, sender = std::string(sender),
       camera = std::move(camera)](std::string_view mac_text) {
    // A sighting whose uuid names another MAC than the sender's is dropped.
    if (UuidFitsSenderMac(camera.Uuid, mac_text)) {
      ReportCamera(searcher, sender, camera.WebPort, mac_text, camera.Uuid);
    }
  });
}
