#pragma once

// Which buttons of the control bar are enabled for n rows of which c are
// checked. The Search button is not governed by this rule.
struct ButtonStates {
  bool SelectAll = false;
  bool ClearAll = false;
  bool AssignIp = false;
  bool Others = false;  // Home Page, Firmware Upgrade and the two profile uploads
  bool operator==(const ButtonStates&) const = default;
};

constexpr ButtonStates ComputeButtonStates(int rows, int checked) {
  if (rows == 0) {
    return {};
  }
  return {checked < 2 || checked != rows, checked >= 1, checked < 2, true};
}
