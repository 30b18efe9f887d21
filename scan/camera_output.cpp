#include "scan/camera_output.h"

#include <array>
#include <cstdint>
#include <cstdio>

#include "camera_export/export_text.h"

namespace {

// C0 controls, DEL and the C1 controls (U+0080 to U+009F) that some terminals obey.
std::string WithoutControls(std::string_view utf8) {
  std::string shown;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    auto byte = static_cast<unsigned char>(utf8[i]);
    bool c1 = byte == 0xC2 && i + 1 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) < 0xA0;
    if (byte < 0x20 || byte == 0x7F || c1) {
      shown += '?';
      i += c1 ? 1 : 0;
    } else {
      shown += utf8[i];
    }
  }
  return shown;
}

std::size_t CharacterCount(std::string_view utf8) {
  std::size_t count = 0;
  for (char c : utf8) {
    count += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
  }
  return count;
}

// A table cell: text padded to width characters, then the column gap.
void AppendCell(std::string& line, std::string_view text, std::size_t width) {
  line += text;
  line.append(width > CharacterCount(text) ? width - CharacterCount(text) : 0, ' ');
  line += "  ";
}

struct Column {
  const char* Heading;
  std::size_t Width;
};

constexpr std::array<Column, 3> kDiscoveryColumns = {{
    {"ADDRESS", 15},
    {"PORT", 5},
    {"MAC", 17},
}};
constexpr std::array<Column, 4> kDetailColumns = {{
    {"NAME", 16},
    {"MODEL", 12},
    {"SERIAL", 16},
    {"FIRMWARE", 0},
}};

std::string TrimmedLine(std::string line) {
  while (!line.empty() && line.back() == ' ') {
    line.pop_back();
  }
  return line + "\n";
}

// A camera's fields as CSV and JSON name them, with its text values as UTF-8; a
// flag's value is "1" or "0".
struct Field {
  const char* Name;
  std::string Value;
  enum Kind { Text, Number, Boolean } Type = Text;
};

std::vector<Field> FieldsOf(const CameraInfo& camera, bool details) {
  std::vector<Field> fields = {
      {"address", Utf8Text(FieldText(camera.IpAddress))},
      {"port", std::to_string(camera.WebPort), Field::Number},
      {"mac", Utf8Text(FieldText(camera.MacAddress))},
      {"uuid", Utf8Text(FieldText(camera.Uuid))},
  };
  if (details) {
    std::vector<Field> more = {
        {"name", Utf8Text(FieldText(camera.Name))},
        {"model", Utf8Text(FieldText(camera.Model))},
        {"serial_number", Utf8Text(FieldText(camera.SerialNumber))},
        {"firmware_version", Utf8Text(FieldText(camera.FirmwareVersion))},
        {"dhcp", camera.DhcpEnable != 0 ? "1" : "0", Field::Boolean},
        {"net_ip", Utf8Text(FieldText(camera.NetIp))},
        {"net_mask", Utf8Text(FieldText(camera.NetMask))},
        {"gateway", Utf8Text(FieldText(camera.Gateway))},
        {"dns1", Utf8Text(FieldText(camera.DnsIp1))},
        {"dns2", Utf8Text(FieldText(camera.DnsIp2))},
    };
    fields.insert(fields.end(), more.begin(), more.end());
  }
  return fields;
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

}  // namespace

std::string TableHeader(bool details) {
  std::string line;
  for (const Column& column : kDiscoveryColumns) {
    AppendCell(line, column.Heading, column.Width);
  }
  if (details) {
    for (const Column& column : kDetailColumns) {
      AppendCell(line, column.Heading, column.Width);
    }
  }
  return TrimmedLine(line);
}

std::string TableLine(const CameraInfo& camera, bool details) {
  std::string line;
  std::string port = std::to_string(camera.WebPort);
  std::array<std::string_view, 3> discovered = {FieldText(camera.IpAddress), port,
                                                FieldText(camera.MacAddress)};
  for (std::size_t i = 0; i < discovered.size(); ++i) {
    AppendCell(line, WithoutControls(Utf8Text(discovered[i])), kDiscoveryColumns[i].Width);
  }
  if (details) {
    std::array<std::string_view, 4> read = {FieldText(camera.Name), FieldText(camera.Model),
                                            FieldText(camera.SerialNumber),
                                            FieldText(camera.FirmwareVersion)};
    for (std::size_t i = 0; i < read.size(); ++i) {
      // A detail the camera did not give shows as "-", so the columns stay readable.
      std::string text = read[i].empty() ? "-" : WithoutControls(Utf8Text(read[i]));
      AppendCell(line, text, kDetailColumns[i].Width);
    }
  }
  return TrimmedLine(line);
}

std::string CsvDocument(const std::vector<CameraInfo>& cameras, bool details) {
  std::string document;
  std::vector<Field> names = FieldsOf(EmptyCameraInfo(), details);
  for (std::size_t i = 0; i < names.size(); ++i) {
    document += (i == 0 ? "" : ",") + std::string(names[i].Name);
  }
  document += "\r\n";
  for (const CameraInfo& camera : cameras) {
    std::vector<Field> fields = FieldsOf(camera, details);
    for (std::size_t i = 0; i < fields.size(); ++i) {
      document += (i == 0 ? "" : ",") + CsvField(fields[i].Value);
    }
    document += "\r\n";
  }
  return document;
}

std::string JsonDocument(const std::vector<CameraInfo>& cameras, bool details) {
  if (cameras.empty()) {
    return "[]\n";
  }
  std::string document = "[\n";
  for (std::size_t c = 0; c < cameras.size(); ++c) {
    document += "  {";
    std::vector<Field> fields = FieldsOf(cameras[c], details);
    for (std::size_t i = 0; i < fields.size(); ++i) {
      document += (i == 0 ? "" : ", ") + JsonString(fields[i].Name) + ": ";
      switch (fields[i].Type) {
        case Field::Text:
          document += JsonString(fields[i].Value);
          break;
        case Field::Number:
          document += fields[i].Value;
          break;
        case Field::Boolean:
          document += fields[i].Value == "1" ? "true" : "false";
          break;
      }
    }
    document += c + 1 < cameras.size() ? "},\n" : "}\n";
  }
  return document + "]\n";
}

std::string CameraCount(std::size_t count) {
  return std::to_string(count) + (count == 1 ? " camera" : " cameras");
}
