#pragma once

#include <cstdint>
#include <string_view>

#include "platform/manual_reset_event.h"

// The firmware upgrade progress dialog as the upload worker sees it. Every
// member is called on the upload worker's thread. The three status calls change
// nothing while ReadyEvent is not set (before the dialog is up, and from the
// moment it begins to close), and none of them waits for the user-interface
// thread once ReadyEvent has been reset, so a closing dialog never holds the
// worker up.
class FirmwareProgressView {
 public:
  // Set once the dialog is up on screen; reset when it begins to close.
  virtual const platform::ManualResetEvent& ReadyEvent() const = 0;
  // Shows "<action> <label>": the worker's action ("Connect", "Upgrade") and the camera.
  virtual void SetPhaseText(std::string_view action, std::string_view label) = 0;
  // Bytes of the current camera's upload sent so far, of total.
  virtual void SetProgress(std::uint32_t done, std::uint32_t total) = 0;
  // Cameras handled so far, of count.
  virtual void SetCameraCount(std::uint32_t done, std::uint32_t count) = 0;
  // Asks the dialog to close exactly as its Cancel button does; returns at once.
  virtual void PostClose() = 0;

 protected:
  ~FirmwareProgressView() = default;
};
