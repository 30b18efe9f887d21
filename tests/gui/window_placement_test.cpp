// Where the main window opens on a screen.
#include <gtest/gtest.h>

#include "app/window_settings.h"

namespace {

TEST(WindowPlacement, AWindowPartlyOffItsScreenIsMovedJustOntoIt) {
  const wxRect area(0, 0, 1280, 1000);  // the work area: the screen less its panels
  struct Case {
    const char* name;
    wxRect wanted, placed;
  };
  for (const Case& c : {
           Case{"Inside", {100, 80, 800, 600}, {100, 80, 800, 600}},
           Case{"OffTheLeft", {-300, 80, 800, 600}, {0, 80, 800, 600}},
           Case{"OffTheBottomRight", {900, 700, 800, 600}, {480, 400, 800, 600}},
           Case{"AboveThePanel", {100, -40, 800, 600}, {100, 0, 800, 600}},
           Case{"LargerThanTheArea", {-10, -10, 2000, 1200}, {0, 0, 1280, 1000}},
       }) {
    EXPECT_EQ(PlaceInside(c.wanted, area), c.placed) << c.name;
  }
  // A work area that does not start at the screen's corner (a panel on the left).
  EXPECT_EQ(PlaceInside({0, 0, 400, 300}, {64, 0, 1216, 1000}), wxRect(64, 0, 400, 300));
}

}  // namespace
