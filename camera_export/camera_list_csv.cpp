/*
 * Turns the camera list into CSV text and saves it. CameraListCsv writes the header, then one line
 * per camera. Each camera text goes through Cell, which puts an apostrophe before a value that
 * would start a formula and then quotes it with CsvField. SaveCameraListCsv writes the result in
 * one atomic replacement and turns a failure code into a message.
 */
#include "camera_export/camera_list_csv.h"

#include <cstring>
#include <span>
#include <string_view>

#include "camera_export/export_text.h"
#include "platform/file_replace.h"

namespace {

// Fourteen column names; the fields array in CameraListCsv must list its values in this same
// order.
constexpr std::string_view kHeader =
    "name,IP address,web port,MAC,uuid,model,serial number,firmware version,DHCP,netmask,"
    "gateway,DNS 1,DNS 2,status\r\n";

// A spreadsheet reads a cell that begins with one of these as a formula (OWASP's
// list for CSV injection); the apostrophe makes it text.
std::string Cell(std::string_view utf8) {
  bool formula =
      !utf8.empty() && std::string_view("=+-@\t\r").find(utf8[0]) != std::string_view::npos;
  return CsvField(formula ? "'" + std::string(utf8) : std::string(utf8));
}

template <std::size_t N>
std::string CameraCell(const char (&field)[N]) {
  // The array is taken by reference, so its size N stays part of the type; Utf8Text turns the
  // camera's bytes into UTF-8 before Cell checks the first character.
  return Cell(Utf8Text(FieldText(field)));
}

}  // namespace

std::string CameraListCsv(const std::vector<ExportedCamera>& cameras) {
  std::string document(kHeader);
  for (const ExportedCamera& camera : cameras) {
    const CameraInfo& info = camera.Info;
    const std::string fields[] = {
        CameraCell(info.Name),
        CameraCell(info.IpAddress),
        std::to_string(info.WebPort),
        CameraCell(info.MacAddress),
        CameraCell(info.Uuid),
        CameraCell(info.Model),
        CameraCell(info.SerialNumber),
        CameraCell(info.FirmwareVersion),
        info.DhcpEnable != 0 ? "yes" : "no",
        CameraCell(info.NetMask),
        CameraCell(info.Gateway),
        CameraCell(info.DnsIp1),
        CameraCell(info.DnsIp2),
        Cell(camera.Status),
    };
    for (std::size_t i = 0; i < std::size(fields); ++i) {
      // Every field but the first gets a comma before it, and CR LF ends each line.
      document += (i == 0 ? "" : ",") + fields[i];
    }
    document += "\r\n";
  }
  return document;
}

std::optional<std::string> SaveCameraListCsv(const std::string& path,
                                             const std::vector<ExportedCamera>& cameras) {
  std::string document = CameraListCsv(cameras);
  std::span bytes(reinterpret_cast<const unsigned char*>(document.data()), document.size());
  if (int error = platform::SaveFileAtomically(path, bytes, platform::FileAccess::Everyone);
      error != 0) {
    // error goes to strerror, so it is read as an errno value.
    return "The camera list was not saved in " + path + ": " + std::strerror(error) + ".";
  }
  return std::nullopt;
}
