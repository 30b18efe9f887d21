// The file of the cameras' own logins: what it takes, what it refuses, and that
// a save reads back.
#include "camera_web/camera_credential_file.h"

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// Owner read and write only. The reader refuses a file that group or others may read, so every
// case writes its file with these bits.
constexpr fs::perms kOwnerOnly = fs::perms::owner_read | fs::perms::owner_write;
// This is the form the reader turns a MAC into: upper-case hex with colons. MacInAnyCaseWithDashes
// expects "02-1a-2b-3c-4d-5e" to read back as this.
constexpr const char* kMac = "02:1A:2B:3C:4D:5E";

// The stream is opened in binary mode so "\r\n" and a missing last line end reach the reader as
// given. It is a temporary, so it is flushed and closed before the mode bits are set.
void WriteFile(const std::string& path, const std::string& content, fs::perms permissions) {
  std::ofstream(path, std::ios::binary) << content;
  fs::permissions(path, permissions);
}

// One case of the reader: the file's bytes, what it must return, and whether it refuses the file
// as a whole.
struct FileCase {
  const char* name;
  std::string content;
  CameraCredentials entries;  // expected; none and a notice when refused
  // When true, a notice naming the path is expected. When false, the notice must be empty.
  bool refused;
};

// A failing case is printed by its name, not by its struct's bytes.
void PrintTo(const FileCase& c, std::ostream* out) {
  *out << c.name;
}

class CameraCredentialFileCases : public testing::TestWithParam<FileCase> {};

// A refused file gives no entries at all, even when some of its lines are good. EmptyLine keeps
// nothing of its valid first line.
TEST_P(CameraCredentialFileCases, TakesOneCameraALineOrNoneAtAll) {
  const FileCase& c = GetParam();
  TempDir dir;
  const std::string path = dir.File("camera-credentials");
  WriteFile(path, c.content, kOwnerOnly);
  CameraCredentialFile file = ReadCameraCredentialFile(path);
  EXPECT_EQ(file.Entries, c.entries);
  if (c.refused) {
    EXPECT_NE(file.Notice.find(path + " is not used"), std::string::npos) << file.Notice;
    EXPECT_NE(file.Notice.find("separated by tabs"), std::string::npos) << file.Notice;
    // Most refused contents hold "s3cret", so this catches a notice that quotes a line back.
    EXPECT_EQ(file.Notice.find("s3cret"), std::string::npos) << "the password leaked";
  } else {
    EXPECT_EQ(file.Notice, "");
  }
}

// The single entry that each accepted one-camera case must produce.
const CameraCredentials kOne = {{kMac, {"installer", "s3cret"}}};

// A duplicate is judged after MACs are normalised: SameCameraTwice differs only in letter case. An
// empty password is taken, but an empty user is not. A colon is refused in the user but kept in
// the password, along with its spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, CameraCredentialFileCases,
    testing::Values(
        FileCase{"Empty", "", {}, false},
        FileCase{"OneCamera", "02:1A:2B:3C:4D:5E\tinstaller\ts3cret\n", kOne, false},
        FileCase{"NoFinalLineEnd", "02:1A:2B:3C:4D:5E\tinstaller\ts3cret", kOne, false},
        FileCase{"WindowsLineEnds", "02:1A:2B:3C:4D:5E\tinstaller\ts3cret\r\n", kOne, false},
        FileCase{"MacInAnyCaseWithDashes", "02-1a-2b-3c-4d-5e\tinstaller\ts3cret\n", kOne, false},
        FileCase{"TwoCamerasEmptyPassword",
                 "02:1A:2B:3C:4D:5E\tinstaller\ts3cret\n00:00:00:00:00:01\tadmin\t\n",
                 {{kMac, {"installer", "s3cret"}}, {"00:00:00:00:00:01", {"admin", ""}}},
                 false},
        FileCase{"SpacesAndColonInPassword",
                 "02:1A:2B:3C:4D:5E\tinstaller\t s3 :cret \n",
                 {{kMac, {"installer", " s3 :cret "}}},
                 false},
        FileCase{"SameCameraTwice",
                 "02:1A:2B:3C:4D:5E\tinstaller\ts3cret\n02:1a:2b:3c:4d:5e\tother\ts3cret\n",
                 {},
                 true},
        FileCase{"EmptyLine", "02:1A:2B:3C:4D:5E\tinstaller\ts3cret\n\n", {}, true},
        FileCase{"NoPassword", "02:1A:2B:3C:4D:5E\tinstaller\n", {}, true},
        FileCase{"TabInPassword", "02:1A:2B:3C:4D:5E\tinstaller\ts3\tcret\n", {}, true},
        FileCase{"EmptyUser", "02:1A:2B:3C:4D:5E\t\ts3cret\n", {}, true},
        FileCase{"ColonInUser", "02:1A:2B:3C:4D:5E\tinst:aller\ts3cret\n", {}, true},
        FileCase{"NotAMac", "02:1A:2B:3C:4D\tinstaller\ts3cret\n", {}, true},
        FileCase{"MacWithAnotherByte", "02:1A:2B:3C:4D:5E:6F\tinstaller\ts3cret\n", {}, true},
        FileCase{"MixedSeparators", "02-1A:2B:3C:4D:5E\tinstaller\ts3cret\n", {}, true},
        FileCase{"SpacesNotTabs", "02:1A:2B:3C:4D:5E installer s3cret\n", {}, true},
        FileCase{"TooLarge", std::string(kMaxCameraCredentialFileSize + 1, 'x'), {}, true},
        FileCase{"TooManyCameras",
                 [] {
                   // Builds one line more than kMaxCameraCredentials, because i runs from 0 up to
                   // the limit inclusive.
                   std::string text;
                   for (std::size_t i = 0; i <= kMaxCameraCredentials; ++i) {
                     // 17 characters of MAC plus the terminator.
                     char mac[18];
                     // The last two bytes come from i, which keeps each MAC distinct. For example,
                     // i = 300 gives "02:00:00:00:01:2C".
                     std::snprintf(mac, sizeof mac, "02:00:00:00:%02zX:%02zX", i / 256, i % 256);
                     text += std::string(mac) + "\tadmin\ts3cret\n";
                   }
                   return text;
                 }(),
                 {},
                 true}),
    [](const testing::TestParamInfo<FileCase>& c) { return c.param.name; });

// A missing file is not a problem: it gives no entries and no notice. A file that others can read
// gives no entries and a notice.
TEST(CameraCredentialFileProblems, MissingFileGivesNoneSilentlyAndAnOpenOneANotice) {
  TempDir dir;
  const std::string path = dir.File("camera-credentials");
  CameraCredentialFile missing = ReadCameraCredentialFile(path);
  EXPECT_TRUE(missing.Entries.empty());
  EXPECT_EQ(missing.Notice, "");

  // Adds group read to the owner bits. Even this valid line is then not used.
  WriteFile(path, "02:1A:2B:3C:4D:5E\tinstaller\ts3cret\n", kOwnerOnly | fs::perms::group_read);
  CameraCredentialFile open = ReadCameraCredentialFile(path);
  EXPECT_TRUE(open.Entries.empty());
  EXPECT_NE(open.Notice.find("group or others may read it"), std::string::npos) << open.Notice;
}

// The save creates the missing folders on the path. The file ends at 0600 and its folder at 0700.
// A UTF-8 user name and an empty password read back unchanged.
TEST(SavedCameraCredentials, ReadBackFromAPrivateFileInPrivateFolders) {
  TempDir dir;
  const std::string path = dir.File("config/velarion/camera-credentials");
  const CameraCredentials entries = {{kMac, {"installer", "s3cret"}},
                                     {"00:00:00:00:00:01", {"op\xC3\xA9rateur", ""}}};
  EXPECT_EQ(SaveCameraCredentialFile(path, entries), std::nullopt);
  CameraCredentialFile file = ReadCameraCredentialFile(path);
  EXPECT_EQ(file.Notice, "");
  EXPECT_EQ(file.Entries, entries);
  // Masking with perms::all keeps only the read, write and execute bits of the three classes.
  EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, kOwnerOnly);
  EXPECT_EQ(fs::status(dir.File("config/velarion")).permissions() & fs::perms::all,
            fs::perms::owner_all);
}

// Each refused save returns a message and leaves the file from the first save unchanged.
TEST(SavedCameraCredentials, RefusedEntriesLeaveTheOldFileAndNameNoPassword) {
  TempDir dir;
  const std::string path = dir.File("camera-credentials");
  // ASSERT, because every later check compares against this old entry.
  ASSERT_EQ(SaveCameraCredentialFile(path, {{kMac, {"old", "old"}}}), std::nullopt);
  // Saving does not normalise the way reading does, so a lower-case MAC is refused here even
  // though the reader would accept it.
  const CameraCredentials refused[] = {
      {{kMac, {"inst:aller", "s3cret"}}},
      {{"02:1a:2b:3c:4d:5e", {"installer", "s3cret"}}},  // not in the MacAddress form
      {{kMac, {"installer", "s3\tcret"}}},
  };
  for (const CameraCredentials& entries : refused) {
    std::optional<std::string> problem = SaveCameraCredentialFile(path, entries);
    ASSERT_TRUE(problem.has_value());
    // Every refused entry's password begins with "s3", so even a piece of a tab-split password
    // must not appear.
    EXPECT_EQ(problem->find("s3"), std::string::npos) << *problem;
    EXPECT_EQ(ReadCameraCredentialFile(path).Entries, (CameraCredentials{{kMac, {"old", "old"}}}));
  }
}

}  // namespace
