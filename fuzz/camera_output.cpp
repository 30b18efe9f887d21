// The terminal program's table of camera texts and the camera list documents
// (CSV and JSON), on a camera block of any bytes (the input, zero-filled to the block's
// size). What a text becomes is compared with the C library's own UTF-8 decoder.
#include <clocale>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <string>
#include <string_view>

#include "camera_export/camera_list_document.h"
#include "camera_export/export_text.h"
#include "discovery/camera_info.h"
#include "fuzz/support/fuzz_check.h"
#include "scan/camera_output.h"

namespace {

// Whether bytes are UTF-8 (RFC 3629) to the C library's decoder: it reads them
// whole, each character a Unicode scalar value. The decoder itself also takes
// the old forms of values above U+10FFFF, which the check turns away.
bool IsUtf8ToTheCLibrary(std::string_view bytes) {
  std::mbstate_t state{};
  while (!bytes.empty()) {
    wchar_t character;
    std::size_t length = std::mbrtowc(&character, bytes.data(), bytes.size(), &state);
    if (length == static_cast<std::size_t>(-1) || length == static_cast<std::size_t>(-2) ||
        character > 0x10FFFF || (character >= 0xD800 && character <= 0xDFFF)) {
      return false;
    }
    bytes.remove_prefix(length == 0 ? 1 : length);  // 0: a NUL, one byte
  }
  return true;
}

// Whether utf8 holds no C0 control but line ends.
bool HasOnlyLineEndControls(std::string_view utf8) {
  for (char c : utf8) {
    if (static_cast<unsigned char>(c) < 0x20 && c != '\n') {
      return false;
    }
  }
  return true;
}

// Whether utf8 holds no control a terminal obeys (C0 but line ends, DEL, C1).
bool IsSafeOnATerminal(std::string_view utf8) {
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    auto byte = static_cast<unsigned char>(utf8[i]);
    bool c1 = byte == 0xC2 && i + 1 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) < 0xA0;
    if (byte == 0x7F || c1) {
      return false;
    }
  }
  return HasOnlyLineEndControls(utf8);
}

template <std::size_t N>
void CheckText(const char (&field)[N]) {
  std::string_view bytes = FieldText(field);
  std::string text = Utf8Text(bytes);
  FUZZ_CHECK(IsUtf8ToTheCLibrary(text));
  // Valid UTF-8 is kept as it is; anything else is read as Latin-1, a byte a character.
  if (IsUtf8ToTheCLibrary(bytes)) {
    FUZZ_CHECK(text == bytes);
  } else {
    std::size_t high = 0;
    for (char c : bytes) {
      high += static_cast<unsigned char>(c) >= 0x80 ? 1 : 0;
    }
    FUZZ_CHECK(text.size() == bytes.size() + high);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool kUtf8Locale = std::setlocale(LC_CTYPE, "C.UTF-8") != nullptr;
  FUZZ_CHECK(kUtf8Locale);
  if (size > sizeof(CameraInfo)) {
    return -1;
  }
  CameraInfo camera = EmptyCameraInfo();
  std::memcpy(&camera, data, size);

  CheckText(camera.IpAddress);
  CheckText(camera.MacAddress);
  CheckText(camera.Uuid);
  CheckText(camera.Name);
  CheckText(camera.Model);
  CheckText(camera.SerialNumber);
  CheckText(camera.FirmwareVersion);

  std::string line = TableLine(camera, true);
  FUZZ_CHECK(IsUtf8ToTheCLibrary(line) && IsSafeOnATerminal(line) && line.ends_with('\n'));
  // JSON strings hold no raw C0 control: the document's only ones end its lines.
  std::string json = CameraListJson({{camera, "Online", "Done"}});
  FUZZ_CHECK(IsUtf8ToTheCLibrary(json) && HasOnlyLineEndControls(json));
  FUZZ_CHECK(IsUtf8ToTheCLibrary(CameraListCsv({{camera, "Online", "Done"}})));
  return 0;
}
