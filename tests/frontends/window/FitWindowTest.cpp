// The window size asked for on the command line, fitted to the display it opens on.
#include <gtest/gtest.h>

#include "frontends/window/Options.h"

TEST(FitWindow, NeverLargerThanTheDisplayNorSmallerThanTheLeast) {
  const struct {
    int w, h, dw, dh, want_w, want_h;
  } cases[] = {
      {8192, 8192, 1280, 720, 1280, 720},  // a huge ask on a small display
      {640, 360, 1280, 720, 640, 360},     // fits: unchanged
      {1920, 400, 1280, 720, 1280, 400},   // each side on its own
      {8192, 8192, 0, 0, 8192, 8192},      // display unknown: the option's own bound holds
      {1280, 720, 100, 50, 160, 90},       // a tiny display still gets the least window
  };
  for (auto& c : cases) {
    const auto [w, h] = window::fit_window(c.w, c.h, c.dw, c.dh);
    EXPECT_EQ(w, c.want_w) << c.w << "x" << c.h << " on " << c.dw << "x" << c.dh;
    EXPECT_EQ(h, c.want_h) << c.w << "x" << c.h << " on " << c.dw << "x" << c.dh;
  }
}
