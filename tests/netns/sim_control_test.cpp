// The control channel client against the lab's camera simulator.
#include <string>

#include <gtest/gtest.h>

#include "tests/support/netns_thread.h"
#include "tests/support/sim_control.h"

// The listing must name the lab's only camera by its MAC and report success. It must also contain
// no newline, since one response line comes back without its terminator.
TEST(SimControl, RequestReturnsTheSimulatorsResponseLine) {
  Lab lab = CurrentLab();
  ASSERT_EQ(lab.Peers.size(), 1u);

  std::string listing = SimControlRequest(R"({"op":"list"})");
  EXPECT_NE(listing.find(R"("mac": ")" + lab.Peers[0].Mac + R"(")"), std::string::npos) << listing;
  EXPECT_NE(listing.find(R"("ok": true)"), std::string::npos) << listing;
  EXPECT_EQ(listing.find('\n'), std::string::npos);

  // An unknown op is still answered, but with a failure.
  std::string refused = SimControlRequest(R"({"op":"no such op"})");
  EXPECT_NE(refused.find(R"("ok": false)"), std::string::npos) << refused;
}

// A socket path that does not exist, and an empty path, each give an empty response rather than an
// error.
TEST(SimControl, UnreachableSimulatorGivesEmptyResponse) {
  EXPECT_EQ(SimControlRequest(SimControlPath() + ".absent", R"({"op":"ping"})"), "");
  EXPECT_EQ(SimControlRequest("", R"({"op":"ping"})"), "");
}
