/*
 * Builds the text that surrounds the firmware file's bytes in the multipart body, using the same
 * boundary that the request head announces.
 */
#include "camera_web/firmware_upload_body.h"

#include "camera_web/camera_request.h"
#include "platform/file_path.h"

std::string_view FirmwareFileName(std::string_view path) {
  std::size_t slash = platform::LastPathSeparator(path);
  // With no separator, the whole path is the name.
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string FirmwarePartHead(std::string_view file_name) {
  std::string head = "--";
  head += kFirmwareUploadBoundary;
  head += "\r\nContent-Disposition: form-data; name=\"upfile\"; filename=\"";
  head += file_name;
  head += "\"\r\nContent-Type: application/octet-stream\r\n\r\n";
  return head;
}

std::uint64_t FirmwareBodyLength(std::uint64_t file_size, std::string_view file_name) {
  // With a 145-byte head plus the name and a 47-byte closing, a 1000-byte file named "f.bin" gives
  // 150 + 1000 + 47 = 1197.
  return FirmwarePartHead(file_name).size() + file_size + kFirmwareBodyClosing.size();
}
