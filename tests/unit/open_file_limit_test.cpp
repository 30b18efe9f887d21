/*
 * Checks that RaiseOpenFileLimit lifts the soft open-file limit to the hard limit and returns the
 * new value.
 */
#include "platform/open_file_limit.h"

#include <sys/resource.h>

#include <gtest/gtest.h>

namespace {

TEST(OpenFileLimit, SoftLimitIsRaisedToTheHardLimit) {
  rlimit limit{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
  // The soft limit is lowered to 64 first so the raise can be seen, which needs a hard limit above
  // 64.
  if (limit.rlim_max <= 64) {
    GTEST_SKIP() << "hard limit too low to lower the soft one";
  }
  // A desktop session's usual soft limit, well below the hard one.
  rlimit lowered{64, limit.rlim_max};
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);

  EXPECT_EQ(platform::RaiseOpenFileLimit(), limit.rlim_max);
  rlimit now{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &now), 0);
  EXPECT_EQ(now.rlim_cur, limit.rlim_max);
  EXPECT_EQ(now.rlim_max, limit.rlim_max);
}

}  // namespace
