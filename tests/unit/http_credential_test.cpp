#include "camera_web/http_credential.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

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
    m_old = m_had_value ? old : "";
    Set(value);
  }
  ~ScopedEnvironment() { Set(m_had_value ? m_old.c_str() : nullptr); }
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

  void Set(const char* value) {
    if (value != nullptr) {
      ::setenv(m_name, value, 1);
    } else {
      ::unsetenv(m_name);
    }
  }

 private:
  const char* m_name;
  bool m_had_value = false;
  std::string m_old;
};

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

TEST(CredentialFileProblems, MissingFileGivesTheDefaultSilently) {
  TempDir dir;
  HttpCredentialFile file = ReadHttpCredentialFile(dir.File("velarion/credential"));
  EXPECT_EQ(file.Credential.UserName, "admin");
  EXPECT_EQ(file.Credential.Password, "admin");
  EXPECT_EQ(file.Notice, "");
}

TEST(CredentialFileProblems, FileOthersMayReadIsNotUsed) {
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
  fs::permissions(dir.File("credential"), fs::perms::owner_all);
  HttpCredentialFile file = ReadHttpCredentialFile(dir.File("credential"));
  EXPECT_EQ(file.Credential.UserName, "admin");
  EXPECT_NE(file.Notice.find("cannot be read"), std::string::npos) << file.Notice;
}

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
  void TearDown() override { SetHttpCredential(DefaultHttpCredential()); }
  TempDir dir;
  ScopedEnvironment config{"XDG_CONFIG_HOME", dir.Path().c_str()};
};

TEST_F(CredentialSetting, LoadTakesTheUsersFile) {
  EXPECT_EQ(CurrentHttpCredential().UserName, "admin");
  WriteFile(dir.File("velarion/credential"), "installer\ns3cret\n", kOwnerOnly);
  testing::internal::CaptureStderr();
  LoadHttpCredential();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(CurrentHttpCredential().UserName, "installer");
  EXPECT_EQ(CurrentHttpCredential().Password, "s3cret");
}

TEST_F(CredentialSetting, LoadSaysOnStandardErrorWhyTheFileIsNotUsed) {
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
