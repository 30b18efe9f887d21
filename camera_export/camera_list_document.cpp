/*
 * Builds the camera list as CSV or JSON from one column table, and saves the CSV. Each Column
 * pairs a name with a function that reads one Value from a camera. CameraListCsv and
 * CameraListJson both walk kColumns in order, so that table alone fixes the CSV header, the JSON
 * member names and their order. A Value's Kind picks how each format writes it: numbers go out
 * bare, flags become yes/no or true/false, and text passes through the formula guard and CsvField,
 * or through JsonString.
 */
#include "camera_export/camera_list_document.h"

#include <cstdio>
#include <cstring>
#include <span>
#include <string_view>

#include "camera_export/export_text.h"
#include "platform/file_replace.h"

namespace {

// One value of a camera as both documents write it.
struct Value {
  // Kind, not the text, decides how a value is written; a Flag counts as true only when Utf8 is
  // exactly "1".
  enum Kind { Text, Number, Flag } Type = Text;
  std::string Utf8;  // the text; the number's digits; "1" or "0" for a flag
};

template <std::size_t N>
Value CameraText(const char (&field)[N]) {
  return {Value::Text, Utf8Text(FieldText(field))};
}

struct Column {
  const char* Name;
  Value (*Of)(const ExportedCamera& camera);
};

// The lambdas capture nothing, so they convert to the plain function pointers that Column holds,
// and the table can be constexpr.
constexpr Column kColumns[] = {
    {"name", [](const ExportedCamera& c) { return CameraText(c.Info.Name); }},
    {"address", [](const ExportedCamera& c) { return CameraText(c.Info.IpAddress); }},
    {"port",
     [](const ExportedCamera& c) {
       return Value{Value::Number, std::to_string(c.Info.WebPort)};
     }},
    {"mac", [](const ExportedCamera& c) { return CameraText(c.Info.MacAddress); }},
    {"uuid", [](const ExportedCamera& c) { return CameraText(c.Info.Uuid); }},
    {"model", [](const ExportedCamera& c) { return CameraText(c.Info.Model); }},
    {"serial_number", [](const ExportedCamera& c) { return CameraText(c.Info.SerialNumber); }},
    {"firmware_version",
     [](const ExportedCamera& c) { return CameraText(c.Info.FirmwareVersion); }},
    {"dhcp",
     [](const ExportedCamera& c) {
       return Value{Value::Flag, c.Info.DhcpEnable != 0 ? "1" : "0"};
     }},
    {"net_ip", [](const ExportedCamera& c) { return CameraText(c.Info.NetIp); }},
    {"net_mask", [](const ExportedCamera& c) { return CameraText(c.Info.NetMask); }},
    {"gateway", [](const ExportedCamera& c) { return CameraText(c.Info.Gateway); }},
    {"dns1", [](const ExportedCamera& c) { return CameraText(c.Info.DnsIp1); }},
    {"dns2", [](const ExportedCamera& c) { return CameraText(c.Info.DnsIp2); }},
    {"state",
     [](const ExportedCamera& c) {
       // State and CommandResult are taken as they are, without Utf8Text.
       return Value{Value::Text, c.State};
     }},
    {"command_result",
     [](const ExportedCamera& c) {
       return Value{Value::Text, c.CommandResult};
     }},
};

// A spreadsheet reads a cell that begins with one of these as a formula (OWASP's
// list for CSV injection); the apostrophe makes it text.
std::string CsvCell(const Value& value) {
  // Numbers and flags skip the apostrophe check; only text values are checked for a leading
  // formula character.
  switch (value.Type) {
    case Value::Number:
      return value.Utf8;
    case Value::Flag:
      return value.Utf8 == "1" ? "yes" : "no";
    case Value::Text:
      break;
  }
  const std::string& utf8 = value.Utf8;
  bool formula =
      !utf8.empty() && std::string_view("=+-@\t\r").find(utf8[0]) != std::string_view::npos;
  return CsvField(formula ? "'" + utf8 : utf8);
}

std::string JsonString(std::string_view utf8) {
  std::string quoted = "\"";
  for (char c : utf8) {
    auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += c;
    } else if (byte < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
      quoted += escaped;
    } else {
      quoted += c;
    }
  }
  return quoted + "\"";
}

std::string JsonValue(const Value& value) {
  switch (value.Type) {
    case Value::Number:
      return value.Utf8;
    case Value::Flag:
      return value.Utf8 == "1" ? "true" : "false";
    case Value::Text:
      break;
  }
  return JsonString(value.Utf8);
}

}  // namespace

std::string CameraListCsv(const std::vector<ExportedCamera>& cameras) {
  std::string document;
  for (const Column& column : kColumns) {
    // &column == kColumns is true only for the first column, which gets no comma before it.
    document += (&column == kColumns ? "" : ",") + std::string(column.Name);
  }
  document += "\r\n";
  for (const ExportedCamera& camera : cameras) {
    for (const Column& column : kColumns) {
      document += (&column == kColumns ? "" : ",") + CsvCell(column.Of(camera));
    }
    document += "\r\n";
  }
  return document;
}

std::string CameraListJson(const std::vector<ExportedCamera>& cameras) {
  // An empty list gives [] on one line instead of brackets on separate lines.
  if (cameras.empty()) {
    return "[]\n";
  }
  std::string document = "[\n";
  for (std::size_t c = 0; c < cameras.size(); ++c) {
    document += "  {";
    for (const Column& column : kColumns) {
      document += (&column == kColumns ? "" : ", ") + JsonString(column.Name) + ": " +
                  JsonValue(column.Of(cameras[c]));
    }
    // Every object but the last ends with a comma; two cameras give the lines "[", "  {...},", "
    // {...}" and "]".
    document += c + 1 < cameras.size() ? "},\n" : "}\n";
  }
  return document + "]\n";
}

std::optional<std::string> SaveCameraListCsv(const std::string& path,
                                             const std::vector<ExportedCamera>& cameras) {
  std::string document = CameraListCsv(cameras);
  std::span bytes(reinterpret_cast<const unsigned char*>(document.data()), document.size());
  if (int error = platform::SaveFileAtomically(path, bytes, platform::FileAccess::Everyone);
      error != 0) {
    return "The camera list was not saved in " + path + ": " + std::strerror(error) + ".";
  }
  return std::nullopt;
}
