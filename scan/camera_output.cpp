/*
 * Builds velarion-scan's table text. Each cell is a camera field turned into UTF-8, with control
 * characters replaced, then padded to its column's width in characters and followed by a two-space
 * gap. TableHeader and TableLine take their widths from the same column tables, so headings and
 * values line up. TrimmedLine then cuts the trailing spaces and ends the line.
 */
#include "scan/camera_output.h"

#include <array>

#include "camera_export/export_text.h"

namespace {

// C0 controls, DEL and the C1 controls (U+0080 to U+009F) that some terminals obey.
std::string WithoutControls(std::string_view utf8) {
  std::string shown;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    auto byte = static_cast<unsigned char>(utf8[i]);
    // In UTF-8, C1 controls are 0xC2 followed by a byte below 0xA0. Both bytes become one '?', and
    // the loop steps over the second byte.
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
    // Counts every byte that is not a continuation byte (10xxxxxx). For example, "é" (0xC3 0xA9)
    // counts as one character, so padding follows visible width rather than byte length.
    count += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
  }
  return count;
}

// A table cell: text padded to width characters, then the column gap.
void AppendCell(std::string& line, std::string_view text, std::size_t width) {
  line += text;
  // Text wider than its column is not cut. It gets no padding, and the columns after it shift
  // right on that line.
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
// FIRMWARE is the last column, so its width is 0 and it gets no padding. TrimmedLine removes the
// gap that follows it.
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
  // The port is a number, so it is formatted here rather than read as camera text. It goes through
  // the same control filter as the other discovery cells.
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

std::string CameraCount(std::size_t count) {
  return std::to_string(count) + (count == 1 ? " camera" : " cameras");
}
