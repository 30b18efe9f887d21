/*
 * Tests the camera list export, from the bytes a camera sends to the saved file. Utf8Text keeps a
 * string that is valid UTF-8 as it is and otherwise reads all of it as Latin-1. CameraListCsv
 * writes a header and then one CR LF record per camera, and CameraListJson gives the same 16
 * columns by the same names. SaveCameraListCsv replaces the file whole or reports where and why it
 * failed. ReadCsv is a strict local CSV reader that parses the exports back, to show that a reader
 * gets the camera's own text. Camera builds an ExportedCamera whose fields are fixed apart from
 * the five it takes.
 */
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "camera_export/camera_list_document.h"
#include "camera_export/export_text.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// An invalid string is re-encoded byte by byte. For example, C3 A9 E9 becomes C3 83 C2 A9 C3 A9,
// because U+00C3 and U+00A9 each take two bytes.
TEST(ExportText, CameraTextIsUtf8WhereValidAndLatin1Otherwise) {
  struct Case {
    std::string Bytes;
    std::string Utf8;
  };
  const Case cases[] = {
      {"Lobby", "Lobby"},
      {"Caf\xC3\xA9", "Caf\xC3\xA9"},                // valid UTF-8 stays
      {"Caf\xE9", "Caf\xC3\xA9"},                    // Latin-1 e acute
      {"\xC3\xA9\xE9", "\xC3\x83\xC2\xA9\xC3\xA9"},  // one bad byte: all of it is Latin-1
      {"\xC0\xAF", "\xC3\x80\xC2\xAF"},              // overlong "/"
      {"\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xC2\x80"},  // a surrogate
      {"\xF4\x90\x80\x80", "\xC3\xB4\xC2\x90\xC2\x80\xC2\x80"},  // past U+10FFFF
      {"\xE2\x82", "\xC3\xA2\xC2\x82"},                          // cut short
      {"\xF0\x9F\x93\xB7", "\xF0\x9F\x93\xB7"},                  // a four-byte character
  };
  for (const Case& c : cases) {
    // Any failure shows the input bytes.
    SCOPED_TRACE(c.Bytes);
    EXPECT_EQ(Utf8Text(c.Bytes), c.Utf8);
  }
}

// A strict RFC 4180 reader: every record ends in CR LF; a field is either bare
// (no double quote, CR or LF) or in double quotes with "" for a double quote.
// Nothing for text that breaks a rule.
std::optional<std::vector<std::vector<std::string>>> ReadCsv(std::string_view text) {
  std::vector<std::vector<std::string>> records;
  std::vector<std::string> record;
  std::size_t i = 0;
  // Each pass reads one field, then expects either a comma or CR LF.
  while (i < text.size()) {
    std::string field;
    if (text[i] == '"') {
      // Quoted field: skips the opening quote. Inside the quotes, CR, LF and commas are taken as
      // they are.
      for (++i;; ++i) {
        // The text ended before the closing quote.
        if (i == text.size()) {
          return std::nullopt;
        }
        // A quote that is not doubled closes the field.
        if (text[i] == '"' && text.substr(i, 2) != "\"\"") {
          ++i;
          break;
        }
        // For "" the first quote is skipped and the second is kept, so "a""b" reads as a"b.
        i += text[i] == '"' ? 1 : 0;
        field += text[i];
      }
    } else {
      // A bare field stops at a comma or CR. Text that ends here is caught after the loop.
      for (; i < text.size() && text[i] != ',' && text[i] != '\r'; ++i) {
        // A quote or a lone LF inside a bare field breaks the rules.
        if (text[i] == '"' || text[i] == '\n') {
          return std::nullopt;
        }
        field += text[i];
      }
    }
    record.push_back(field);
    // A comma starts the next field of the same record. A comma at the very end leaves a record
    // open, which the check after the loop rejects.
    if (text.substr(i, 1) == ",") {
      ++i;
      continue;
    }
    // After a field, anything but a comma must be CR LF.
    if (text.substr(i, 2) != "\r\n") {
      return std::nullopt;
    }
    i += 2;
    records.push_back(std::move(record));
    record.clear();
  }
  // Text that stops mid-record, with no final CR LF, is rejected. Empty text gives zero records.
  if (!record.empty()) {
    return std::nullopt;
  }
  return records;
}

// The 16 column names, ending in CR LF. Tests use its length to find where the first camera's
// record begins.
constexpr const char* kHeader =
    "name,address,port,mac,uuid,model,serial_number,firmware_version,dhcp,net_ip,net_mask,"
    "gateway,dns1,dns2,state,command_result\r\n";

// Every other field is the same for every camera, so expected outputs differ only in these five.
ExportedCamera Camera(std::string_view name, int port, std::uint8_t dhcp, std::string state,
                      std::string result) {
  CameraInfo info = EmptyCameraInfo();
  SetFieldText(info.Name, name);
  SetFieldText(info.IpAddress, "10.0.0.5");
  info.WebPort = port;
  SetFieldText(info.MacAddress, "00:1B:2C:3D:4E:5F");
  SetFieldText(info.Uuid, "1419D68A-1DDF-11BF-A10F-001B2C3D4E5F");
  SetFieldText(info.Model, "IPC-2100");
  SetFieldText(info.SerialNumber, "SN1");
  SetFieldText(info.FirmwareVersion, "V1.0.0");
  info.DhcpEnable = dhcp;
  SetFieldText(info.NetIp, "10.0.0.99");  // its settings' address, not the one it answers at
  SetFieldText(info.NetMask, "255.255.255.0");
  SetFieldText(info.Gateway, "10.0.0.1");
  SetFieldText(info.DnsIp1, "10.0.0.2");
  SetFieldText(info.DnsIp2, "0.0.0.0");
  // Filled in the order Info, state, command result.
  return {info, std::move(state), std::move(result)};
}

// An empty list gives only the header. dhcp 1 is written "yes" and 0 "no", and an empty name or
// model is an empty cell.
TEST(CameraListCsv, HeaderThenOneLinePerCameraInTheOrderGiven) {
  EXPECT_EQ(CameraListCsv({}), kHeader);
  ExportedCamera unread = Camera("", 80, 0, "", "");
  // Blanks the model, to show an unread field as an empty cell.
  SetFieldText(unread.Info.Model, "");
  EXPECT_EQ(CameraListCsv({Camera("Lobby", 8080, 1, "Login failed", "Done"), unread}),
            std::string(kHeader) +
                "Lobby,10.0.0.5,8080,00:1B:2C:3D:4E:5F,1419D68A-1DDF-11BF-A10F-001B2C3D4E5F,"
                "IPC-2100,SN1,V1.0.0,yes,10.0.0.99,255.255.255.0,10.0.0.1,10.0.0.2,0.0.0.0,"
                "Login failed,Done\r\n"
                ",10.0.0.5,80,00:1B:2C:3D:4E:5F,1419D68A-1DDF-11BF-A10F-001B2C3D4E5F,"
                ",SN1,V1.0.0,no,10.0.0.99,255.255.255.0,10.0.0.1,10.0.0.2,0.0.0.0,,\r\n");
}

// Scripts read either document by the same names: the JSON's members are the
// CSV's columns, in the same order, with the same values.
TEST(CameraListJson, HoldsTheCsvColumnsByTheSameNamesInTheSameOrder) {
  // Each object sits on its own line, indented two spaces, with a comma after all but the last.
  // The port is a JSON number and dhcp is true or false.
  EXPECT_EQ(CameraListJson({}), "[]\n");
  std::vector<ExportedCamera> cameras = {Camera("Lobby", 8080, 1, "Offline", "Not sent"),
                                         Camera("Gate", 80, 0, "Online", "")};
  EXPECT_EQ(CameraListJson(cameras),
            "[\n"
            "  {\"name\": \"Lobby\", \"address\": \"10.0.0.5\", \"port\": 8080, "
            "\"mac\": \"00:1B:2C:3D:4E:5F\", \"uuid\": \"1419D68A-1DDF-11BF-A10F-001B2C3D4E5F\", "
            "\"model\": \"IPC-2100\", \"serial_number\": \"SN1\", \"firmware_version\": "
            "\"V1.0.0\", \"dhcp\": true, \"net_ip\": \"10.0.0.99\", \"net_mask\": "
            "\"255.255.255.0\", \"gateway\": \"10.0.0.1\", \"dns1\": \"10.0.0.2\", \"dns2\": "
            "\"0.0.0.0\", \"state\": \"Offline\", \"command_result\": \"Not sent\"},\n"
            "  {\"name\": \"Gate\", \"address\": \"10.0.0.5\", \"port\": 80, "
            "\"mac\": \"00:1B:2C:3D:4E:5F\", \"uuid\": \"1419D68A-1DDF-11BF-A10F-001B2C3D4E5F\", "
            "\"model\": \"IPC-2100\", \"serial_number\": \"SN1\", \"firmware_version\": "
            "\"V1.0.0\", \"dhcp\": false, \"net_ip\": \"10.0.0.99\", \"net_mask\": "
            "\"255.255.255.0\", \"gateway\": \"10.0.0.1\", \"dns1\": \"10.0.0.2\", \"dns2\": "
            "\"0.0.0.0\", \"state\": \"Online\", \"command_result\": \"\"}\n"
            "]\n");
}

TEST(CameraListJson, EscapesQuotesBackslashesAndControlsAndAddsNoApostrophe) {
  std::string json = CameraListJson({Camera("a\"b\\c\x01\xE9", 80, 0, "", "")});
  EXPECT_NE(json.find("\"name\": \"a\\\"b\\\\c\\u0001\xC3\xA9\""), std::string::npos) << json;
  json = CameraListJson({Camera("=SUM(A1)", 80, 0, "", "")});
  EXPECT_NE(json.find("\"name\": \"=SUM(A1)\""), std::string::npos) << json;
}

TEST(CameraListCsv, TrickyTextsReadBackAsTheCameraSentThem) {
  struct Case {
    std::string Bytes;  // the camera's name
    std::string Field;  // as the document holds it
    std::string Cell;   // as a CSV reader reads it back
  };
  // A field is quoted when it holds a comma, quote, CR or LF. An apostrophe goes before a leading
  // =, +, -, @, tab or CR, but not before "=" later in the text, as "a=b" shows.
  const Case cases[] = {
      {"Gate, east", "\"Gate, east\"", "Gate, east"},
      {"Gate \"North\"", "\"Gate \"\"North\"\"\"", "Gate \"North\""},
      {"Line\r\nbreak", "\"Line\r\nbreak\"", "Line\r\nbreak"},
      {"Lone\nline end", "\"Lone\nline end\"", "Lone\nline end"},
      {"\"", "\"\"\"\"", "\""},
      {"Caf\xE9", "Caf\xC3\xA9", "Caf\xC3\xA9"},  // Latin-1
      {"Caf\xC3\xA9", "Caf\xC3\xA9", "Caf\xC3\xA9"},
      {"it's", "it's", "it's"},
      // What a spreadsheet would run as a formula is text.
      {"=HYPERLINK(\"x\")", "\"'=HYPERLINK(\"\"x\"\")\"", "'=HYPERLINK(\"x\")"},
      {"+1", "'+1", "'+1"},
      {"-2+3", "'-2+3", "'-2+3"},
      {"@SUM(A1)", "'@SUM(A1)", "'@SUM(A1)"},
      {"\tTab", "'\tTab", "'\tTab"},
      {"\rCR", "\"'\rCR\"", "'\rCR"},
      {"a=b", "a=b", "a=b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Bytes);
    std::string document =
        CameraListCsv({Camera(c.Bytes, 80, 0, "Online", "Fail"), Camera("", 80, 0, "", "")});
    // Takes the field's length plus one, so the comma must come right after the expected field.
    EXPECT_EQ(document.substr(std::string_view(kHeader).size(), c.Field.size() + 1), c.Field + ",");
    auto records = ReadCsv(document);
    ASSERT_TRUE(records.has_value()) << document;
    // The header plus two cameras. An embedded line break that split a record would change this
    // count.
    ASSERT_EQ(records->size(), 3u);
    for (const auto& record : *records) {
      // An embedded comma did not split a field.
      EXPECT_EQ(record.size(), 16u);
    }
    EXPECT_EQ((*records)[1][0], c.Cell);
    EXPECT_EQ((*records)[1][1], "10.0.0.5");
    EXPECT_EQ((*records)[1][14], "Online");
    EXPECT_EQ((*records)[1][15], "Fail");
    EXPECT_EQ((*records)[2][0], "");
  }
}

// Reads the file's bytes unchanged. A missing file gives an empty string.
std::string Content(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

// directory_iterator gives no set order, so callers compare only a count or a one-name list.
std::vector<std::string> FolderEntries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

TEST(CameraListCsv, SaveReplacesTheFileWholeAndLeavesNothingBeside) {
  TempDir dir;
  std::string path = dir.File("cameras.csv");
  std::ofstream(path) << "older list";
  // A file of the user's own at the ".new" name must survive the save untouched.
  std::ofstream(path + ".new") << "the user's own file";
  // With the mask fixed at 022 around the save, the file's mode is known to be 0644 whatever the
  // runner's mask. The old mask is restored right after.
  auto old_mask = ::umask(022);
  std::optional<std::string> problem =
      SaveCameraListCsv(path, {Camera("Lobby", 80, 1, "Online", "Done")});
  ::umask(old_mask);
  EXPECT_EQ(problem, std::nullopt);
  EXPECT_EQ(Content(path), CameraListCsv({Camera("Lobby", 80, 1, "Online", "Done")}));
  EXPECT_EQ(fs::status(path).permissions(), fs::perms(0644));
  EXPECT_EQ(Content(path + ".new"), "the user's own file");
  // Only cameras.csv and cameras.csv.new. A file left beside them would make three.
  EXPECT_EQ(FolderEntries(dir.Path()).size(), 2u);
}

// The message is "The camera list was not saved in <path>: <system reason>." Each case uses the
// system's text for a missing folder or a folder at the path.
TEST(CameraListCsv, SaveThatFailsSaysWhereAndWhyAndLeavesTheFolderAsItWas) {
  struct Case {
    const char* Name;
    std::string Path;
    const char* Reason;
  };
  TempDir dir;
  fs::create_directory(dir.File("a folder.csv"));
  const Case cases[] = {
      {"NoSuchFolder", dir.File("gone/cameras.csv"), "No such file or directory"},
      {"FolderAtThePath", dir.File("a folder.csv"), "Is a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    std::optional<std::string> problem =
        SaveCameraListCsv(c.Path, {Camera("Lobby", 80, 1, "", "")});
    EXPECT_EQ(problem, "The camera list was not saved in " + c.Path + ": " + c.Reason + ".");
    // Nothing was created beside the folder that was made beforehand.
    EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{"a folder.csv"});
    // And nothing was written into the folder that sits at the path.
    EXPECT_TRUE(fs::is_empty(dir.File("a folder.csv")));
  }
}

}  // namespace
