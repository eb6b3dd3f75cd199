// The render benchmark: every scene at every device tier drawn for a fixed number of frames, with
// the frame times, the start-up to the first main-menu frame and the peak memory, each next to a
// bare SDL2 + OpenGL window measured in the same run.
#pragma once
#include <memory>
#include <vector>

#include "frontends/window/FrameHook.h"
#include "frontends/window/Options.h"

namespace engine {
class Engine;
}

namespace window {

// `busline --bench-render [--frames N] [--memory MB] [--scene NAME]`: starts one run of this program
// per scene and tier (a given --memory or --scene keeps to that one) and prints the table.
int run_render_bench(const Options& opt);

// The runs it starts. A bare window: SDL video, a GL context, clear and swap, then N frames of that.
int bench_bare_window(const Options& opt);
// One scene, watched through the game's own frame loop: the main menu wakes (setting the tier from
// the device memory), the measured scene loads, its loading panels pass unseen, and then the
// loop's frames are recorded as a player gets them, calm screens' pace and menus included.
std::unique_ptr<FrameHook> scene_bench(const Options& opt);
// The game's own loop calls this after each presented frame of a start-up run: true (after printing
// when it came) once the frame shown was the main menu's.
bool bench_startup_done(const Options& opt, engine::Engine& eng);

// The median and 95th percentile of a set of times (sorted in place); zeros when it is empty.
struct Spread {
  double median = 0.0, p95 = 0.0;
};
Spread spread_of(std::vector<double>& times);

}  // namespace window
