#include <grp.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "discovery/camera_cache.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

constexpr uid_t kNobody = 65534;

struct PlaceCase {
  const char* name;
  const char* program;    // in the test's folder
  const char* data_home;  // XDG_DATA_HOME: a folder in the test's folder, or as it stands
  bool data_home_as_it_stands;
  const char* expected;     // in the test's folder
  const char* made_folder;  // in the test's folder, made for the cache; nullptr: none
};

void PrintTo(const PlaceCase& c, std::ostream* out) {
  *out << c.name;
}

// Folders of one test: a build folder, an installed program's read-only folder,
// a data home and a home, all open to the user that the place is found for.
class CameraCachePlace : public testing::TestWithParam<PlaceCase> {
 protected:
  void SetUp() override {
    fs::permissions(folder.Path(),
                    fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    for (const char* name : {"build", "usr/bin", "data", "home"}) {
      fs::create_directories(folder.Path() / name);
      fs::permissions(folder.Path() / name, fs::perms::all);
    }
    fs::permissions(folder.Path() / "usr", fs::perms::all);
    fs::permissions(folder.Path() / "usr/bin", fs::perms::owner_read | fs::perms::owner_exec |
                                                   fs::perms::group_read | fs::perms::group_exec |
                                                   fs::perms::others_read | fs::perms::others_exec);
    for (const char* name : {"XDG_DATA_HOME", "HOME"}) {
      const char* value = std::getenv(name);
      saved_environment.emplace_back(name,
                                     value ? std::optional<std::string>(value) : std::nullopt);
    }
  }

  void TearDown() override {
    for (const auto& [name, value] : saved_environment) {
      value ? setenv(name, value->c_str(), 1) : unsetenv(name);
    }
  }

  std::string In(const char* name) const { return folder.File(name); }

  TempDir folder;
  std::vector<std::pair<const char*, std::optional<std::string>>> saved_environment;
};

// Root may write into any folder: the place is found as an ordinary user,
// in a child process of the test.
[[noreturn]] void PrintPlaceAsUser(const std::string& program) {
  if (::geteuid() == 0 &&
      (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) {
    std::_Exit(1);
  }
  std::fputs(ProgramCameraCachePath(program).c_str(), stderr);
  std::fflush(stderr);
  std::_Exit(0);
}

TEST_P(CameraCachePlace, BesideAWritableProgramElseInTheUsersDataFolder) {
  const PlaceCase& c = GetParam();
  setenv("XDG_DATA_HOME", c.data_home_as_it_stands ? c.data_home : In(c.data_home).c_str(), 1);
  setenv("HOME", In("home").c_str(), 1);
  GTEST_FLAG_SET(death_test_style, "fast");  // the child must see this test's folders
  EXPECT_EXIT(PrintPlaceAsUser(In(c.program)), testing::ExitedWithCode(0),
              testing::Matcher<const std::string&>(In(c.expected)));
  if (c.made_folder != nullptr) {
    struct stat status {};
    ASSERT_EQ(::stat(In(c.made_folder).c_str(), &status), 0) << c.made_folder;
    EXPECT_TRUE(S_ISDIR(status.st_mode));
    EXPECT_EQ(status.st_mode & 0777, 0700u);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Places, CameraCachePlace,
    testing::Values(PlaceCase{"BuildFolder", "build/velarion.bin", "data", false,
                              "build/velarion.cache", nullptr},
                    PlaceCase{"InstalledWithDataHome", "usr/bin/velarion", "data", false,
                              "data/velarion/cache", "data/velarion"},
                    PlaceCase{"InstalledWithRelativeDataHome", "usr/bin/velarion", "share", true,
                              "home/.local/share/velarion/cache", "home/.local"},
                    PlaceCase{"InstalledWithEmptyDataHome", "usr/bin/velarion", "", true,
                              "home/.local/share/velarion/cache", "home/.local/share/velarion"}),
    [](const testing::TestParamInfo<PlaceCase>& c) { return std::string(c.param.name); });

}  // namespace
