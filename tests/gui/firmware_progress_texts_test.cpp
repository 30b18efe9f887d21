/*
 * Checks the pure text and number helpers behind the firmware progress dialog: elapsed time,
 * percent, gauge steps, phase and count labels, the list of target models and the closing summary.
 */
#include "dialogs/firmware_progress_texts.h"

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

namespace {

// Hours have no upper bound: 100 * 3600 + 61 = 360061 seconds shows as "100 : 01 : 01".
TEST(FirmwareProgressTexts, ElapsedTimeCountsHoursWithoutWrapping) {
  struct Case {
    std::uint32_t seconds;
    const char* text;
  };
  for (const Case& c : {
           Case{0, "00 : 00 : 00"},
           Case{59, "00 : 00 : 59"},
           Case{3599, "00 : 59 : 59"},
           Case{3600, "01 : 00 : 00"},
           Case{100 * 3600 + 61, "100 : 01 : 01"},
       }) {
    EXPECT_EQ(ElapsedTimeText(c.seconds), c.text) << c.seconds;
  }
}

// The expected 28 for 29 of 100 and 56 for 57 of 100 match taking the share done / total first and
// truncating it times 100, since 0.29 * 100 comes out a little under 29 in binary floating point;
// a zero total gives 0.
TEST(FirmwareProgressTexts, PercentDividesFirstAndTruncates) {
  constexpr std::uint32_t kNearFourGiB = 4'294'000'000u;
  struct Case {
    std::uint32_t done, total, percent;
  };
  for (const Case& c : {
           Case{0, 1454, 0},
           Case{1454, 1454, 100},
           Case{1, 3, 33},
           Case{2, 3, 66},
           Case{29, 100, 28},
           Case{57, 100, 56},
           Case{kNearFourGiB / 2, kNearFourGiB, 50},
           Case{kNearFourGiB - 1, kNearFourGiB, 99},
           Case{kNearFourGiB, kNearFourGiB, 100},
           Case{0, 0, 0},
           Case{5, 0, 0},
       }) {
    EXPECT_EQ(ProgressPercent(c.done, c.total), c.percent) << c.done << " of " << c.total;
  }
  EXPECT_EQ(PercentText(28), "28 %");
}

// Totals above the largest int are halved together with done: 0xFFFFFFFF becomes range 0x7FFFFFFF
// and done kMax / 2 becomes 0x3FFFFFFF, keeping the share; a zero total gives range 1.
TEST(FirmwareProgressTexts, GaugeStepsFitAnIntAndKeepTheShare) {
  constexpr std::uint32_t kMax = 0xFFFF'FFFFu;
  struct Case {
    std::uint32_t done, total;
    int range, position;
  };
  for (const Case& c : {
           Case{0, 1454, 1454, 0},
           Case{700, 1454, 1454, 700},
           Case{0x7FFF'FFFFu, 0x7FFF'FFFFu, 0x7FFF'FFFF, 0x7FFF'FFFF},
           Case{kMax / 2, kMax, 0x7FFF'FFFF, 0x3FFF'FFFF},
           Case{kMax, kMax, 0x7FFF'FFFF, 0x7FFF'FFFF},
           Case{0, 0, 1, 0},
       }) {
    GaugeSteps steps = GaugeStepsFor(c.done, c.total);
    EXPECT_EQ(steps.Range, c.range) << c.done << " of " << c.total;
    EXPECT_EQ(steps.Position, c.position) << c.done << " of " << c.total;
  }
}

TEST(FirmwareProgressTexts, PhaseAndCameraCount) {
  EXPECT_EQ(PhaseText("Upgrade", "10.77.1.10"), "Upgrade 10.77.1.10");
  EXPECT_EQ(PhaseText("Connect", ""), "Connect ");
  EXPECT_EQ(CameraCountText(1, 3), "1 / 3");
}

// Models are grouped with counts, the largest count first; U+00D7 is the multiplication sign
// before each count.
TEST(FirmwareProgressTexts, TargetsNameTheFileAndTheModelsByCount) {
  EXPECT_EQ(FirmwareTargetsText("ipc-2100.bin",
                                {"DOME-220", "IPC-2100", "IPC-2100", "DOME-220", "IPC-2100"}),
            "File: ipc-2100.bin\n5 cameras: IPC-2100 \u00D73, DOME-220 \u00D72");
  EXPECT_EQ(FirmwareTargetsText("a.bin", {"IPC-2100"}), "File: a.bin\n1 camera: IPC-2100");
  // Equal counts in the models' order; a model not yet read is said so.
  EXPECT_EQ(FirmwareTargetsText("a.bin", {"B-1", "", "A-1"}),
            "File: a.bin\n3 cameras: A-1, B-1, unknown model");
}

// A part is left out when its count is zero, except the count that took the file, and "was" or
// "were" follows the count.
TEST(FirmwareProgressTexts, SummarySaysWhatHappenedToEveryCamera) {
  EXPECT_EQ(FirmwareSummaryText(3, 0, 0, 0), "3 cameras took the file.");
  EXPECT_EQ(FirmwareSummaryText(1, 1, 2, 0), "1 camera took the file, 1 failed, 2 were not sent.");
  EXPECT_EQ(FirmwareSummaryText(0, 2, 1, 3),
            "0 cameras took the file, 2 failed, 1 was not sent, 3 were left out for an IP "
            "conflict.");
}

}  // namespace
