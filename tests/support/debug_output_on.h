#pragma once

#include "platform/debug_output.h"

// For a test that reads the developer lines: the debug output channel is open
// while this lives, whatever VELARION_DEBUG says, and closed (the default) after.
class DebugOutputOn {
 public:
  DebugOutputOn() { platform::SetDebugOutputEnabled(true); }
  ~DebugOutputOn() { platform::SetDebugOutputEnabled(false); }
  DebugOutputOn(const DebugOutputOn&) = delete;
  DebugOutputOn& operator=(const DebugOutputOn&) = delete;
};
