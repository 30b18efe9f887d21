#include "discovery/pending_resolutions.h"

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using Clock = PendingResolutions::Clock;
using namespace std::chrono_literals;

const Clock::time_point kStart{};
constexpr platform::Ipv4Address kFirst = 1, kSecond = 2;

// Held replies over a neighbour table the test fills, and what was reported.
struct Fixture {
  std::map<platform::Ipv4Address, std::vector<std::uint8_t>> neighbours;
  std::vector<std::string> reported;  // "reply:mac"
  PendingResolutions pending{[this](platform::Ipv4Address sender) {
    auto found = neighbours.find(sender);
    return found != neighbours.end() ? found->second : std::vector<std::uint8_t>();
  }};

  MacReport Reply(const std::string& name) {
    return
        [this, name](std::string_view mac) { reported.push_back(name + ":" + std::string(mac)); };
  }
};

TEST(PendingResolutions, ReportsEachReplyOnceItsSenderIsKnownAndDropsItAfterTheTimeout) {
  Fixture f;
  ASSERT_TRUE(f.pending.Add(kFirst, f.Reply("a"), kStart));
  ASSERT_TRUE(f.pending.Add(kSecond, f.Reply("b"), kStart));
  ASSERT_TRUE(f.pending.Add(kFirst, f.Reply("c"), kStart + 5ms));
  EXPECT_EQ(f.pending.NextPoll(), kStart + PendingResolutions::kPollInterval);

  f.neighbours[kFirst] = {0x00, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F};
  f.pending.Poll(kStart + 1ms);  // not due yet
  EXPECT_TRUE(f.reported.empty());
  f.pending.Poll(kStart + 10ms);
  EXPECT_EQ(f.reported, (std::vector<std::string>{"a:00:1B:2C:3D:4E:5F", "c:00:1B:2C:3D:4E:5F"}));

  f.pending.Poll(kStart + 999ms);
  EXPECT_TRUE(f.pending.NextPoll()) << "held for a second";
  f.pending.Poll(kStart + 1009ms);
  EXPECT_FALSE(f.pending.NextPoll()) << "the sender that never resolved is dropped";
  f.neighbours[kSecond] = {0x02, 0, 0, 0, 0, 0x02};
  f.pending.Poll(kStart + 2000ms);
  EXPECT_EQ(f.reported.size(), 2u);
}

// The receive thread waits for its next datagram only until NextPoll(): a poll
// that left it where it was would make every later wait zero and the thread spin
// for as long as a sender stays unresolved.
TEST(PendingResolutions, EachPollWhileASenderIsUnresolvedMovesTheNextPollOnByTheInterval) {
  Fixture f;
  ASSERT_TRUE(f.pending.Add(kFirst, f.Reply("a"), kStart));
  ASSERT_TRUE(f.pending.Add(kSecond, f.Reply("b"), kStart + 3ms));
  EXPECT_EQ(f.pending.NextPoll(), kStart + PendingResolutions::kPollInterval)
      << "a later reply does not put the first poll off";

  struct Step {
    Clock::duration Now;
    Clock::duration NextPoll;
  };
  for (const Step& step : {Step{10ms, 20ms}, Step{14ms, 20ms}, Step{20ms, 30ms}, Step{47ms, 57ms},
                           Step{990ms, 1000ms}}) {
    f.pending.Poll(kStart + step.Now);
    EXPECT_EQ(f.pending.NextPoll(), kStart + step.NextPoll)
        << "after a poll at " << step.Now / 1ms << " ms";
  }
  EXPECT_TRUE(f.reported.empty());

  f.neighbours[kSecond] = {0x02, 0, 0, 0, 0, 0x02};
  f.pending.Poll(kStart + 1000ms);  // the first sender's time is up, the second is known
  EXPECT_EQ(f.reported, (std::vector<std::string>{"b:02:00:00:00:00:02"}));
  EXPECT_FALSE(f.pending.NextPoll());
}

TEST(PendingResolutions, HoldsABoundedNumberAndReportsASendersEarlierRepliesFirst) {
  Fixture f;
  for (std::size_t i = 0; i < PendingResolutions::kMaxPendingReplies; ++i) {
    ASSERT_TRUE(f.pending.Add(i % 2 == 0 ? kFirst : kSecond, f.Reply(std::to_string(i)), kStart));
  }
  EXPECT_FALSE(f.pending.Add(kFirst, f.Reply("over"), kStart));

  // The sender's newer reply, looked up when its address was known, comes after these.
  f.pending.ReportEarlier(kSecond, "02:00:00:00:00:02");
  ASSERT_EQ(f.reported.size(), PendingResolutions::kMaxPendingReplies / 2);
  EXPECT_EQ(f.reported.front(), "1:02:00:00:00:00:02");
  EXPECT_EQ(f.reported.back(), "31:02:00:00:00:00:02");
  EXPECT_TRUE(f.pending.Add(kFirst, f.Reply("room again"), kStart));
}

}  // namespace
