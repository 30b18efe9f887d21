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
