#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The texts and bar steps that the firmware upgrade progress dialog shows.

// "<action> <label>", as "Upgrade 10.77.1.10".
std::string PhaseText(std::string_view action, std::string_view label);

// "hh : mm : ss" from a count of seconds; the hours grow past 24 and 99.
std::string ElapsedTimeText(std::uint32_t seconds);

// The share of done in total, in whole percent: the quotient is formed first
// and then scaled, so some exact shares come out one lower (29 of 100 is 28).
// A total of 0 is 0 %; done beyond total counts as total.
std::uint32_t ProgressPercent(std::uint32_t done, std::uint32_t total);

// "<percent> %".
std::string PercentText(std::uint32_t percent);

// "<done> / <count>".
std::string CameraCountText(std::uint32_t done, std::uint32_t count);

// A bar's range and position hold only int: byte counts above that are halved
// until they fit. A total of 0 gives an empty bar of range 1.
struct GaugeSteps {
  int Range;
  int Position;
};
GaugeSteps GaugeStepsFor(std::uint32_t done, std::uint32_t total);

// What the confirmation says the upgrade is about to do: "File: <name>" and
// "<n> cameras: IPC-2100 ×3, DOME-220 ×2", the models by how many cameras have
// each (then by name); a camera whose model is not known counts as "unknown
// model". One camera: "1 camera: IPC-2100".
std::string FirmwareTargetsText(std::string_view file_name, const std::vector<std::string>& models);

// What the upgrade did, once its progress dialog has closed: "3 cameras took the
// file.", "2 cameras took the file, 1 failed, 4 were not sent." and so on; the
// cameras left out (at shared addresses) are named by count too.
std::string FirmwareSummaryText(std::size_t done, std::size_t failed, std::size_t not_sent,
                                std::size_t left_out);
