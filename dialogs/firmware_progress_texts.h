#pragma once

#include <cstdint>
#include <string>
#include <string_view>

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
