/*
 * Checks that a manual-reset event releases every waiter and stays set until Reset. Also checks
 * that WaitForEither returns the set event, the first when both are set, or nullptr on timeout.
 */
#include "platform/manual_reset_event.h"

#include <thread>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

TEST(ManualResetEvent, StaysSetUntilResetAndReleasesEveryWaiter) {
  platform::ManualResetEvent event;
  EXPECT_FALSE(event.IsSet());
  EXPECT_FALSE(event.Wait(10ms));

  std::thread first([&] { event.Wait(); });
  std::thread second([&] { event.Wait(); });
  event.Set();
  first.join();
  second.join();
  EXPECT_TRUE(event.IsSet());
  EXPECT_TRUE(event.Wait(0ms));

  event.Reset();
  EXPECT_FALSE(event.IsSet());
  EXPECT_FALSE(event.Wait(0ms));
}

TEST(WaitForEither, TellsWhichEventIsSet) {
  platform::ManualResetEvent first;
  platform::ManualResetEvent second;
  EXPECT_EQ(platform::WaitForEither(first, second, 10ms), nullptr);

  // Set while the wait may already run: a wait that nothing but the set can end.
  std::thread setter([&] { second.Set(); });
  // Ten minutes means only the Set can end this wait in a passing run.
  EXPECT_EQ(platform::WaitForEither(first, second, 10min), &second);
  setter.join();

  first.Set();
  // second is still set from before, so with both set the first is returned.
  EXPECT_EQ(platform::WaitForEither(first, second, 10min), &first) << "the first wins";
  first.Reset();
  second.Reset();
  EXPECT_EQ(platform::WaitForEither(first, second, 0ms), nullptr);
}
