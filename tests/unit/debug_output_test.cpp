#include "platform/debug_output.h"

#include <stdlib.h>

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

namespace {

struct EnvironmentCase {
  const char* value;  // of VELARION_DEBUG; nullptr: not set
  const char* printed;
};

}  // namespace

TEST(DebugOutput, DeveloperLinesOnlyWhenVelarionDebugIsSetAndNotEmpty) {
  // Each line is printed by a fresh copy of this program, which reads the
  // environment anew; this process's choice is already made.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const EnvironmentCase& c : {EnvironmentCase{nullptr, ""}, EnvironmentCase{"", ""},
                                   EnvironmentCase{"1", "~~[Rtp]send broadcast : 26\n"}}) {
    if (c.value == nullptr) {
      unsetenv("VELARION_DEBUG");
    } else {
      setenv("VELARION_DEBUG", c.value, 1);
    }
    EXPECT_EXIT(
        {
          platform::DebugPrint("send broadcast : %d\n", 26);
          std::fflush(stderr);
          std::_Exit(0);
        },
        testing::ExitedWithCode(0), testing::Matcher<const std::string&>(c.printed))
        << (c.value ? c.value : "(not set)");
  }
  unsetenv("VELARION_DEBUG");
}
