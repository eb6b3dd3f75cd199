// The window front end's command line: `busline [--save FILE] [--data DIR] [--memory MB] [--window WxH]
// [--screenshot FILE --after SECONDS] [--scene NAME]`.
#pragma once
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace window {

struct Options {
  std::filesystem::path save;      // the saved store
  std::filesystem::path data_dir;  // build.json and scenes/
  int memory_mb = 0;               // what the platform reports as the device's memory
  bool memory_given = false;       // by --memory, rather than the machine's
  int width = 1280, height = 720;
  std::optional<std::filesystem::path> screenshot;
  double after = 0.0;  // seconds of engine time before the screenshot
  std::string scene;   // "" starts the first scene of the build
  // Game-state statics to set before the first scene ("LevelSelection1.LevelNo" = 3), for demos.
  std::vector<std::pair<std::string, double>> sets;
  bool autoplay = false;  // the level pilot drives every level, as `busline autoplay` does headless
  // Each tier's view at exactly its preset's size and shadows, never fewer pixels to hold the frame
  // time (always so for a --screenshot).
  bool fixed_scale = false;
  std::vector<std::string> clicks;  // UI buttons (paths from the scene root) pressed in order, each once a player could press it

  // The render benchmark, `--bench-render [--frames N]`, and the runs of itself it starts: one scene
  // at one tier, a bare window, and the game up to its first main-menu frame.
  enum class Bench { none, render, scene, bare, startup };
  Bench bench = Bench::none;
  int bench_frames = 120;   // measured frames of each scene
  std::string bench_scene;  // of a scene run: the scene measured, after the main menu has set the tier
  std::filesystem::path bench_shots;  // where each scene run leaves a screenshot of its last frame, if set
  std::string bench_count;  // of a scene run: CLASS.FIELD, an array whose length it reports (a mode's levels)
  bool bench_phases = false;  // each frame's engine step, 3D view, UI and swap timed apart (each pass waited for)
};

// No side of the window above this: 8192 x 8192 is already 256 MB of colour and depth.
constexpr int kMaxWindowSide = 8192;

// The window size asked for, made to fit a display of display_w x display_h (when known, i.e.
// above 0), never below 160 x 90.
std::pair<int, int> fit_window(int width, int height, int display_w, int display_h);

struct OptionError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Throws OptionError naming the option and what is wrong with it.
Options parse_options(const std::vector<std::string>& args, const std::filesystem::path& default_data_dir);

// MemTotal of /proc/meminfo in MB, or 4096 when it cannot be read.
int system_memory_mb();

}  // namespace window
