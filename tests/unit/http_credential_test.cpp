/*
 * Checks the HTTP credential store the cameras are reached with. It covers reading a two-line user
 * name and password file, and falling back to admin/admin with a notice when the file cannot be
 * used. It also covers judging a credential field by field, saving into an owner-only file inside
 * owner-only folders, and taking the path from XDG_CONFIG_HOME or HOME. Where a notice or problem
 * message could carry the password, the tests check that "s3cret" is absent. The last fixture
 * points XDG_CONFIG_HOME at a temporary folder and resets the process-wide current credential
 * after each test.
 */
#include "camera_web/credential_store.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// Binary mode lets "\r\n" and NUL bytes reach the file unchanged. The temporary stream is closed
// at the end of its statement, before fs::permissions replaces the mode outright so the umask has
// no say.
void WriteFile(const std::string& path, const std::string& content, fs::perms permissions) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << content;
  fs::permissions(path, permissions);
}

// Sets an environment variable for one test and puts the old value back.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const char* name, const char* value) : m_name(name) {
    const char* old = ::getenv(name);
    m_had_value = old != nullptr;
    // The old value is copied because the string getenv returned may change once setenv or
    // unsetenv runs on the same name.
    m_old = m_had_value ? old : "";
    Set(value);
  }
  // A variable that was unset before is unset again rather than left empty.
  ~ScopedEnvironment() { Set(m_had_value ? m_old.c_str() : nullptr); }
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

  // A null value unsets the variable; setenv's last argument 1 overwrites any value already there.
  void Set(const char* value) {
    if (value != nullptr) {
      ::setenv(m_name, value, 1);
    } else {
      ::unsetenv(m_name);
    }
  }

 private:
  // Only the pointer is kept, so the name must outlive the object; every use here passes a string
  // literal.
  const char* m_name;
  bool m_had_value = false;
  std::string m_old;
};

// Mode 0600; adding a group or others read bit makes the reader refuse the file.
constexpr fs::perms kOwnerOnly = fs::perms::owner_read | fs::perms::owner_write;

struct FileCase {
  const char* name;
  std::string content;
  std::string user;  // expected; empty means the default credential and a notice
  std::string password;
};

// Test names and failures show the case by its name.
void PrintTo(const FileCase& c, std::ostream* out) {
  *out << c.name;
}

class CredentialFile : public testing::TestWithParam<FileCase> {};

// A usable file must give its two lines and an empty notice. Any other file must give admin/admin
// and a notice naming the path and the two-line rule, without echoing the password.
TEST_P(CredentialFile, TakesTwoLinesOrFallsBackToTheDefault) {
  const FileCase& c = GetParam();
  TempDir dir;
  WriteFile(dir.File("credential"), c.content, kOwnerOnly);
  HttpCredentialFile file = ReadHttpCredentialFile(dir.File("credential"));
  if (c.user.empty()) {
    EXPECT_EQ(file.Credential.UserName, "admin");
    EXPECT_EQ(file.Credential.Password, "admin");
    EXPECT_NE(file.Notice.find(dir.File("credential")), std::string::npos) << file.Notice;
    EXPECT_NE(file.Notice.find("two lines"), std::string::npos) << file.Notice;
    EXPECT_EQ(file.Notice.find("s3cret"), std::string::npos) << "the password leaked";
  } else {
    EXPECT_EQ(file.Credential.UserName, c.user);
    EXPECT_EQ(file.Credential.Password, c.password);
    EXPECT_EQ(file.Notice, "");
  }
}

// Accepted files may drop the final line end, use "\r\n", and hold a password with spaces, colons
// or nothing. Refused are any line count but two, an empty user, a colon in the user, a control
// byte and oversize. ControlCharacter passes length 18 so its string keeps the NUL and what
// follows. "installer\r\n" (11) plus 4083 bytes plus "\r\n" is 4096 and is taken. The 4094 bytes
// of the last case are refused, so the limit is on the credential. The lambda names tests after
// their cases.
INSTANTIATE_TEST_SUITE_P(
    Cases, CredentialFile,
    testing::Values(
        FileCase{"TwoLines", "installer\ns3cret\n", "installer", "s3cret"},
        FileCase{"NoFinalLineEnd", "installer\ns3cret", "installer", "s3cret"},
        FileCase{"WindowsLineEnds", "installer\r\ns3cret\r\n", "installer", "s3cret"},
        FileCase{"EmptyPassword", "installer\n\n", "installer", ""},
        FileCase{"PasswordWithSpacesAndColon", "installer\n s3 :cret\n", "installer", " s3 :cret"},
        FileCase{"Empty", "", "", ""}, FileCase{"UserOnly", "installer", "", ""},
        FileCase{"UserLineOnly", "installer\n", "", ""},
        FileCase{"ThirdLine", "installer\ns3cret\nmore\n", "", ""},
        FileCase{"ExtraEmptyLine", "installer\ns3cret\n\n", "", ""},
        FileCase{"EmptyUser", "\ns3cret\n", "", ""},
        FileCase{"ColonInUser", "inst:aller\ns3cret\n", "", ""},
        FileCase{"ControlCharacter", std::string("installer\ns3\0cret\n", 18), "", ""},
        FileCase{"TooLarge", "installer\n" + std::string(5000, 'p') + "s3cret\n", "", ""},
        // The longest credential fills the file even with Windows line ends; one
        // byte more is refused however short its line ends would make the file.
        FileCase{"LongestCredential", "installer\r\n" + std::string(4083, 'p') + "\r\n",
                 "installer", std::string(4083, 'p')},
        FileCase{"CredentialTooLongForAnyLineEnds", "installer\n" + std::string(4084, 'p'), "",
                 ""}),
    [](const testing::TestParamInfo<FileCase>& c) { return c.param.name; });

// Neither the file nor its folder exists; a missing file gives the default with an empty notice,
// unlike the unusable files elsewhere.
TEST(CredentialFileProblems, MissingFileGivesTheDefaultSilently) {
  TempDir dir;
  HttpCredentialFile file = ReadHttpCredentialFile(dir.File("velarion/credential"));
  EXPECT_EQ(file.Credential.UserName, "admin");
  EXPECT_EQ(file.Credential.Password, "admin");
  EXPECT_EQ(file.Notice, "");
}

TEST(CredentialFileProblems, FileOthersMayReadIsNotUsed) {
  // Each bit is tried alone in a fresh folder, as 0640 and then 0604, so either one is enough for
  // a refusal.
  for (fs::perms readable_by : {fs::perms::group_read, fs::perms::others_read}) {
    TempDir dir;
    WriteFile(dir.File("credential"), "installer\ns3cret\n", kOwnerOnly | readable_by);
    HttpCredentialFile file = ReadHttpCredentialFile(dir.File("credential"));
    EXPECT_EQ(file.Credential.UserName, "admin");
    EXPECT_EQ(file.Credential.Password, "admin");
    EXPECT_NE(file.Notice.find("group or others may read it"), std::string::npos) << file.Notice;
    EXPECT_EQ(file.Notice.find("s3cret"), std::string::npos);
  }
}

TEST(CredentialFileProblems, FolderAtThePathIsNotUsed) {
  TempDir dir;
  fs::create_directories(dir.File("credential"));
  // No group or others bit is set, so the notice must come from the path being a folder.
  fs::permissions(dir.File("credential"), fs::perms::owner_all);
  HttpCredentialFile file = ReadHttpCredentialFile(dir.File("credential"));
  EXPECT_EQ(file.Credential.UserName, "admin");
  EXPECT_NE(file.Notice.find("cannot be read"), std::string::npos) << file.Notice;
}

struct ProblemCase {
  const char* name;
  HttpCredential credential;
  std::optional<CredentialField> field;  // the field to correct; none for a usable credential
};

void PrintTo(const ProblemCase& c, std::ostream* out) {
  *out << c.name;
}

class CredentialProblems : public testing::TestWithParam<ProblemCase> {};

TEST_P(CredentialProblems, NameTheFieldToCorrectButNeverThePassword) {
  const ProblemCase& c = GetParam();
  std::optional<CredentialProblem> problem = FindCredentialProblem(c.credential);
  // ASSERT stops the test before *c.field is read when no field is expected.
  ASSERT_EQ(problem.has_value(), c.field.has_value());
  if (problem) {
    EXPECT_EQ(problem->Field, *c.field);
    EXPECT_FALSE(problem->Message.empty());
    EXPECT_EQ(problem->Message.find("s3cret"), std::string::npos) << problem->Message;
  }
}

// The password may hold UTF-8, colons and spaces or be empty. The user name refuses empty, a
// colon, a tab or DEL (0x7F), and the password refuses a line break. At the length edge, a 9-byte
// user with a 4083-byte password is taken. A 4084-byte password is blamed on the password and a
// 4093-byte user on the user name.
INSTANTIATE_TEST_SUITE_P(
    Cases, CredentialProblems,
    testing::Values(
        ProblemCase{"Usable", {"installer", "s3cret"}, std::nullopt},
        ProblemCase{"EmptyPassword", {"installer", ""}, std::nullopt},
        ProblemCase{
            "Utf8AndColonInPassword", {"op\xC3\xA9rateur", "s3cret: \xC3\xA9"}, std::nullopt},
        ProblemCase{"EmptyUser", {"", "s3cret"}, CredentialField::UserName},
        ProblemCase{"ColonInUser", {"inst:aller", "s3cret"}, CredentialField::UserName},
        ProblemCase{"TabInUser", {"inst\taller", "s3cret"}, CredentialField::UserName},
        ProblemCase{"DeleteInUser", {"inst\x7F", "s3cret"}, CredentialField::UserName},
        ProblemCase{"LineBreakInPassword", {"installer", "s3cret\n"}, CredentialField::Password},
        ProblemCase{"Longest", {"installer", std::string(4083, 'p')}, std::nullopt},
        ProblemCase{"PasswordTooLong",
                    {"installer", "s3cret" + std::string(4078, 'p')},
                    CredentialField::Password},
        ProblemCase{"UserTooLong", {std::string(4093, 'u'), "s3cret"}, CredentialField::UserName}),
    [](const testing::TestParamInfo<ProblemCase>& c) { return c.param.name; });

fs::perms PermissionsOf(const std::string& path) {
  return fs::status(path).permissions();
}

// Saves with a umask that takes nothing away, so that every permission the file
// and folders get is the one they were made with.
std::optional<std::string> SaveWithOpenUmask(const std::string& path,
                                             const HttpCredential& credential) {
  // umask is process-wide, so it is restored right after the save; at 0, a 0600 file or 0700
  // folder can only come from modes the store asks for.
  mode_t old_mask = ::umask(0);
  std::optional<std::string> problem = SaveHttpCredentialFile(path, credential);
  ::umask(old_mask);
  return problem;
}

// directory_iterator has no set order, so callers compare only a single-entry list or a count.
std::vector<std::string> FolderEntries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

TEST(SavedCredential, ReadsBackFromAPrivateFileInPrivateFolders) {
  const HttpCredential credentials[] = {
      {"installer", "s3cret"},
      {"installer", ""},
      {"op\xC3\xA9rateur", " s3 :cret "},
      {"installer", std::string(4083, 'p')},
  };
  for (const HttpCredential& credential : credentials) {
    SCOPED_TRACE(credential.UserName);
    TempDir dir;
    // Opening the root to 0755 lets the test tell the kept mode of an existing folder from the
    // 0700 of the two folders the save creates.
    fs::permissions(dir.Path(), fs::perms(0755));
    std::string path = dir.File("config/velarion/credential");
    EXPECT_EQ(SaveWithOpenUmask(path, credential), std::nullopt);
    HttpCredentialFile file = ReadHttpCredentialFile(path);
    EXPECT_EQ(file.Notice, "");
    EXPECT_EQ(file.Credential.UserName, credential.UserName);
    EXPECT_EQ(file.Credential.Password, credential.Password);
    EXPECT_EQ(PermissionsOf(path), kOwnerOnly);
    EXPECT_EQ(PermissionsOf(dir.File("config")), fs::perms::owner_all);
    EXPECT_EQ(PermissionsOf(dir.File("config/velarion")), fs::perms::owner_all);
    EXPECT_EQ(PermissionsOf(dir.Path()), fs::perms(0755)) << "a folder that was there is kept";
    // No file made during the save is left beside the credential.
    EXPECT_EQ(FolderEntries(dir.File("config/velarion")), std::vector<std::string>{"credential"});
  }
}

TEST(SavedCredential, ReplacesAFileOthersCouldReadWithAPrivateOne) {
  TempDir dir;
  std::string path = dir.File("credential");
  // The old file is 0604; after the save the same path must be 0600 and hold the new password.
  WriteFile(path, "old\nold\n", kOwnerOnly | fs::perms::others_read);
  EXPECT_EQ(SaveWithOpenUmask(path, {"installer", "s3cret"}), std::nullopt);
  EXPECT_EQ(PermissionsOf(path), kOwnerOnly);
  EXPECT_EQ(ReadHttpCredentialFile(path).Credential.Password, "s3cret");
}

// Each failure's text is compared exactly. Then the old credential must still read "old", velarion
// must still hold its two entries, and the inner folder must stay empty.
TEST(SavedCredential, NotSavedSaysWhyAndLeavesWhatWasThere) {
  struct Case {
    const char* name;
    std::string path;
    HttpCredential credential;
    std::string problem;
  };
  TempDir dir;
  // A plain file named "file", so creating "file/velarion" under it fails.
  WriteFile(dir.File("file"), "a file where a folder should be", kOwnerOnly);
  WriteFile(dir.File("velarion/credential"), "old\nold\n", kOwnerOnly);
  fs::create_directories(dir.File("velarion/folder"));
  // The system error text follows a colon; an empty path is reported as neither XDG_CONFIG_HOME
  // nor HOME naming a folder.
  const Case cases[] = {
      {"InvalidCredential",
       dir.File("velarion/credential"),
       {"inst:aller", "s3cret"},
       "The user name cannot hold a colon (:)."},
      {"FileInTheWay",
       dir.File("file/velarion/credential"),
       {"installer", "s3cret"},
       "The user name and password were not saved in " + dir.File("file/velarion/credential") +
           ": Not a directory."},
      {"FolderAtThePath",
       dir.File("velarion/folder"),
       {"installer", "s3cret"},
       "The user name and password were not saved in " + dir.File("velarion/folder") +
           ": Is a directory."},
      {"NoPath",
       "",
       {"installer", "s3cret"},
       "The user name and password were not saved: neither XDG_CONFIG_HOME nor HOME names a "
       "folder for them."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SaveHttpCredentialFile(c.path, c.credential), c.problem);
    // This holds for InvalidCredential too, whose path is this very file: a refused credential is
    // not written.
    EXPECT_EQ(ReadHttpCredentialFile(dir.File("velarion/credential")).Credential.Password, "old");
    EXPECT_EQ(FolderEntries(dir.File("velarion")).size(), 2u);
    EXPECT_TRUE(fs::is_empty(dir.File("velarion/folder")));
  }
}

// An absolute XDG_CONFIG_HOME is used as it stands. A relative one is passed over like an unset
// one, and HOME plus "/.config" is used instead.
TEST(CredentialFilePath, FollowsXdgConfigHomeThenHome) {
  ScopedEnvironment home("HOME", "/home/installer");
  ScopedEnvironment config("XDG_CONFIG_HOME", "/etc/xdg-installer");
  EXPECT_EQ(HttpCredentialFilePath(), "/etc/xdg-installer/velarion/credential");
  config.Set("relative/config");
  EXPECT_EQ(HttpCredentialFilePath(), "/home/installer/.config/velarion/credential");
  config.Set(nullptr);
  EXPECT_EQ(HttpCredentialFilePath(), "/home/installer/.config/velarion/credential");
}

class CredentialSetting : public testing::Test {
 protected:
  // The current credential is process-wide, so each test puts the default back for the next.
  void TearDown() override { SetHttpCredential(DefaultHttpCredential()); }
  TempDir dir;
  // Members are built in declaration order, so dir exists before its path is read here, and config
  // is destroyed first. setenv copies the value, so the c_str pointer need not outlive this line.
  ScopedEnvironment config{"XDG_CONFIG_HOME", dir.Path().c_str()};
};

TEST_F(CredentialSetting, LoadTakesTheUsersFile) {
  EXPECT_EQ(CurrentHttpCredential().UserName, "admin");
  WriteFile(dir.File("velarion/credential"), "installer\ns3cret\n", kOwnerOnly);
  // Capturing stderr shows that a usable file loads without printing anything.
  testing::internal::CaptureStderr();
  LoadHttpCredential();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(CurrentHttpCredential().UserName, "installer");
  EXPECT_EQ(CurrentHttpCredential().Password, "s3cret");
}

TEST_F(CredentialSetting, LoadSaysOnStandardErrorWhyTheFileIsNotUsed) {
  // Starting from a non-default credential shows the load replaced it with admin/admin rather than
  // leaving it as it was.
  SetHttpCredential({"someone", "else"});
  WriteFile(dir.File("velarion/credential"), "installer\ns3cret\n",
            kOwnerOnly | fs::perms::others_read);
  testing::internal::CaptureStderr();
  LoadHttpCredential();
  std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(said, "velarion: " + dir.File("velarion/credential") +
                      " is not used (group or others may read it; chmod 600 it); the cameras get "
                      "the default credential\n");
  EXPECT_EQ(CurrentHttpCredential().UserName, "admin");
  EXPECT_EQ(CurrentHttpCredential().Password, "admin");
}

}  // namespace
