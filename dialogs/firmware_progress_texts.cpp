#include "dialogs/firmware_progress_texts.h"

#include <algorithm>
#include <cstdio>
#include <limits>

std::string PhaseText(std::string_view action, std::string_view label) {
  std::string text;
  text.reserve(action.size() + 1 + label.size());
  text.append(action).append(" ").append(label);
  return text;
}

std::string ElapsedTimeText(std::uint32_t seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%02u : %02u : %02u", seconds / 3600, (seconds / 60) % 60,
                seconds % 60);
  return text;
}

std::uint32_t ProgressPercent(std::uint32_t done, std::uint32_t total) {
  if (total == 0) {
    return 0;
  }
  double share = static_cast<double>(std::min(done, total)) / static_cast<double>(total);
  return static_cast<std::uint32_t>(share * 100.0);
}

std::string PercentText(std::uint32_t percent) {
  return std::to_string(percent) + " %";
}

std::string CameraCountText(std::uint32_t done, std::uint32_t count) {
  return std::to_string(done) + " / " + std::to_string(count);
}

GaugeSteps GaugeStepsFor(std::uint32_t done, std::uint32_t total) {
  if (total == 0) {
    return {1, 0};
  }
  done = std::min(done, total);
  while (total > static_cast<std::uint32_t>(std::numeric_limits<int>::max())) {
    total /= 2;
    done /= 2;
  }
  return {static_cast<int>(total), static_cast<int>(done)};
}
