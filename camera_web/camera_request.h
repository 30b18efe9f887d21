#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "camera_web/http_credential.h"

// Where a camera's web interface is reached: its IpAddress text and its WebPort.
struct CameraEndpoint {
  std::string Address;
  std::int32_t WebPort = 0;

  // The connection goes to the low 16 bits of WebPort...
  std::uint16_t TcpPort() const { return static_cast<std::uint16_t>(WebPort & 0xFFFF); }
  // ...while the host line of a request shows the whole field as unsigned.
  std::uint32_t HostLinePort() const { return static_cast<std::uint32_t>(WebPort); }
};

// The four requests that the camera workers send, byte for byte as the cameras
// expect them. Every line ends with CR LF, the last one is empty, and no header
// beyond these is sent. Keys and values go out as they are, not percent-encoded.

// "GET <path>?<key> HTTP/1.1", for one key of the camera's information.
std::string FormatInfoQueryRequest(const CameraEndpoint& camera, std::string_view path,
                                   std::string_view key, const HttpCredential& credential);

// "GET /cgi-bin/get_snapshot.cgi HTTP/1.1".
std::string FormatSnapshotRequest(const CameraEndpoint& camera, const HttpCredential& credential);

// "GET /cgi-bin/set_ipaddr.cgi?<settings query> HTTP/1.1".
std::string FormatNetworkSettingsRequest(const CameraEndpoint& camera,
                                         std::string_view settings_query,
                                         const HttpCredential& credential);

// The header of the multipart firmware upload; body_length bytes of body follow it.
std::string FormatFirmwareUploadRequest(const CameraEndpoint& camera, std::uint32_t body_length,
                                        const HttpCredential& credential);

// The boundary that the firmware upload's header announces.
inline constexpr std::string_view kFirmwareUploadBoundary =
    "---------------------------7dc2e13607f2";
