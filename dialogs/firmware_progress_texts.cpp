/*
 * Formats the texts and gauge values of the firmware progress dialog from plain counts. Each
 * function stands alone; none keeps state between calls.
 */
#include "dialogs/firmware_progress_texts.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <map>
#include <utility>

std::string PhaseText(std::string_view action, std::string_view label) {
  std::string text;
  text.reserve(action.size() + 1 + label.size());
  // Example: "Uploading" and "cam1" give "Uploading cam1".
  text.append(action).append(" ").append(label);
  return text;
}

std::string ElapsedTimeText(std::uint32_t seconds) {
  char text[32];
  // Example: 3725 seconds gives "01 : 02 : 05". Hours do not wrap, so 360000 seconds gives "100 :
  // 00 : 00".
  std::snprintf(text, sizeof text, "%02u : %02u : %02u", seconds / 3600, (seconds / 60) % 60,
                seconds % 60);
  return text;
}

std::uint32_t ProgressPercent(std::uint32_t done, std::uint32_t total) {
  if (total == 0) {
    return 0;
  }
  // done is capped at total, and the result truncates. Example: 1 of 3 gives 33, and 5 of 4 gives
  // 100.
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
    // With nothing to do, the gauge gets range 1 at 0, so it shows empty.
    return {1, 0};
  }
  done = std::min(done, total);
  // Both values are halved until the range fits an int, keeping their ratio roughly the same.
  // Example: 5000000000 becomes 2500000000, then 1250000000.
  while (total > static_cast<std::uint32_t>(std::numeric_limits<int>::max())) {
    total /= 2;
    done /= 2;
  }
  return {static_cast<int>(total), static_cast<int>(done)};
}

namespace {

std::string Cameras(std::size_t count) {
  return std::to_string(count) + (count == 1 ? " camera" : " cameras");
}

}  // namespace

std::string FirmwareTargetsText(std::string_view file_name,
                                const std::vector<std::string>& models) {
  std::map<std::string, std::size_t> counts;
  for (const std::string& model : models) {
    ++counts[model.empty() ? "unknown model" : model];
  }
  std::vector<std::pair<std::string, std::size_t>> ordered(counts.begin(), counts.end());
  // std::map already orders models by name, and the stable sort by count keeps that order among
  // equal counts. Example: B, A, B and an empty model give "4 cameras: B ×2, A, unknown model".
  std::stable_sort(ordered.begin(), ordered.end(),
                   [](const auto& a, const auto& b) { return a.second > b.second; });
  std::string text = "File: " + std::string(file_name) + "\n" + Cameras(models.size());
  for (std::size_t i = 0; i < ordered.size(); ++i) {
    text += i == 0 ? ": " : ", ";
    text += ordered[i].first;
    if (ordered[i].second > 1) {
      text += " \u00D7" + std::to_string(ordered[i].second);
    }
  }
  return text;
}

std::string FirmwareSummaryText(std::size_t done, std::size_t failed, std::size_t not_sent,
                                std::size_t left_out) {
  // Example: (3, 1, 0, 2) gives "3 cameras took the file, 1 failed, 2 were left out for an IP
  // conflict."
  std::string text = Cameras(done) + " took the file";
  if (failed > 0) {
    text += ", " + std::to_string(failed) + " failed";
  }
  if (not_sent > 0) {
    text += ", " + std::to_string(not_sent) + (not_sent == 1 ? " was" : " were") + " not sent";
  }
  if (left_out > 0) {
    text += ", " + std::to_string(left_out) + (left_out == 1 ? " was" : " were") +
            " left out for an IP conflict";
  }
  return text + ".";
}
