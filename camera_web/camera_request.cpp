/*
 * Builds the request heads sent to a camera, byte for byte. The three GET requests share
 * FormatGet, which writes the request line, then the host and Basic authorization lines, then the
 * empty line that ends the head. The firmware upload writes its own POST line after the same two
 * lines, then announces the multipart boundary and the body's length. Nothing here sends or reads.
 */
#include "camera_web/camera_request.h"

namespace {

// The host line's name is "HOST" in the GET requests and "Host" in the upload.
std::string HostAndAuthorization(std::string_view host_name, const CameraEndpoint& camera,
                                 const HttpCredential& credential) {
  std::string lines(host_name);
  // The host line uses HostLinePort, the whole WebPort read as unsigned. A WebPort of -1 shows
  // here as 4294967295, while the connection goes to TcpPort, 65535.
  lines += ": " + camera.Address + ":" + std::to_string(camera.HostLinePort()) + "\r\n";
  lines += "Authorization: Basic " + BasicAuthorization(credential) + "\r\n";
  return lines;
}

std::string FormatGet(std::string_view target, const CameraEndpoint& camera,
                      const HttpCredential& credential) {
  std::string request = "GET ";
  request += target;
  request += " HTTP/1.1\r\n";
  request += HostAndAuthorization("HOST", camera, credential);
  // The empty line ends the head, and a GET carries no body after it.
  request += "\r\n";
  return request;
}

}  // namespace

std::string FormatInfoQueryRequest(const CameraEndpoint& camera, std::string_view path,
                                   std::string_view key, const HttpCredential& credential) {
  std::string target(path);
  // The key follows "?" untouched: path "/a.cgi" and key "name" give the request line "GET
  // /a.cgi?name HTTP/1.1".
  target += "?";
  target += key;
  return FormatGet(target, camera, credential);
}

std::string FormatSnapshotRequest(const CameraEndpoint& camera, const HttpCredential& credential) {
  return FormatGet("/cgi-bin/get_snapshot.cgi", camera, credential);
}

std::string FormatNetworkSettingsRequest(const CameraEndpoint& camera,
                                         std::string_view settings_query,
                                         const HttpCredential& credential) {
  std::string target = "/cgi-bin/set_ipaddr.cgi?";
  target += settings_query;
  return FormatGet(target, camera, credential);
}

std::string FormatFirmwareUploadRequest(const CameraEndpoint& camera, std::uint32_t body_length,
                                        const HttpCredential& credential) {
  std::string request = "POST /cgi-bin/set_firmware.cgi HTTP/1.1\r\n";
  request += HostAndAuthorization("Host", camera, credential);
  request += "Content-Type: multipart/form-data; boundary=";
  request += kFirmwareUploadBoundary;
  request += "\r\n";
  // Content-Length counts only the bytes after the empty line that ends this head, not the head
  // itself. The caller must then send exactly body_length bytes.
  request += "Content-Length: " + std::to_string(body_length) + "\r\n";
  request += "\r\n";
  return request;
}
