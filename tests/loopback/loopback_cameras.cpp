// The workers' tests talk to fake cameras on 127.0.0.1, an address the program
// never connects to: the rule is lifted for the whole test program.
#include <gtest/gtest.h>

#include "discovery/camera_address.h"

namespace {

class LoopbackCameras : public testing::Environment {
 public:
  void SetUp() override { AllowLoopbackCamerasForTesting(); }
};

[[maybe_unused]] testing::Environment* const kLoopbackCameras =
    testing::AddGlobalTestEnvironment(new LoopbackCameras);

}  // namespace
