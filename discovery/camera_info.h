#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

// One camera's persisted details: a fixed 1400-byte block, identical in memory
// and in the cache file. Text fields are NUL-terminated single-byte text.
struct CameraInfo {
  char IpAddress[16];    // where the camera is reached, dotted text
  std::int32_t WebPort;  // TCP port of its web interface, little-endian
  char MacAddress[18];   // "%02X:%02X:%02X:%02X:%02X:%02X"
  char Uuid[256];        // device uuid as discovery reported it
  char Name[256];
  char Model[256];
  char SerialNumber[256];
  char FirmwareVersion[256];
  std::uint8_t DhcpEnable;  // 1 when the camera takes its address by DHCP
  char NetIp[16];           // the camera's configured settings, dotted text
  char NetMask[16];
  char Gateway[16];
  char DnsIp1[16];
  char DnsIp2[16];
  std::uint8_t Reserved;
};

static_assert(std::endian::native == std::endian::little,
              "CameraInfo is stored verbatim and holds a little-endian port");
static_assert(sizeof(CameraInfo) == 1400);
static_assert(offsetof(CameraInfo, IpAddress) == 0);
static_assert(offsetof(CameraInfo, WebPort) == 16);
static_assert(offsetof(CameraInfo, MacAddress) == 20);
static_assert(offsetof(CameraInfo, Uuid) == 38);
static_assert(offsetof(CameraInfo, Name) == 294);
static_assert(offsetof(CameraInfo, Model) == 550);
static_assert(offsetof(CameraInfo, SerialNumber) == 806);
static_assert(offsetof(CameraInfo, FirmwareVersion) == 1062);
static_assert(offsetof(CameraInfo, DhcpEnable) == 1318);
static_assert(offsetof(CameraInfo, NetIp) == 1319);
static_assert(offsetof(CameraInfo, NetMask) == 1335);
static_assert(offsetof(CameraInfo, Gateway) == 1351);
static_assert(offsetof(CameraInfo, DnsIp1) == 1367);
static_assert(offsetof(CameraInfo, DnsIp2) == 1383);
static_assert(offsetof(CameraInfo, Reserved) == 1399);

// A zero-filled block, the state before any field is written.
inline CameraInfo EmptyCameraInfo() {
  CameraInfo info;
  std::memset(&info, 0, sizeof info);
  return info;
}

// The text of a field, never reading past its width.
template <std::size_t N>
std::string_view FieldText(const char (&field)[N]) {
  return std::string_view(field, ::strnlen(field, N));
}

// Writes text into a field with its terminator and zeroes the rest. Returns false,
// leaving the field unchanged, when the text does not fit.
template <std::size_t N>
bool SetFieldText(char (&field)[N], std::string_view text) {
  if (text.size() >= N) {
    return false;
  }
  std::memset(field, 0, N);
  text.copy(field, text.size());
  return true;
}

// Upper-case hexadecimal bytes joined by ":", as "%02X:%02X:...". Empty for no bytes.
std::string FormatMacText(std::span<const std::uint8_t> bytes);

// Case-insensitive equality of ASCII text, as camera identity compares MAC and uuid.
bool EqualsIgnoringCase(std::string_view a, std::string_view b);
