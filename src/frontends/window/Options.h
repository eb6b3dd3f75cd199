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
  int width = 1280, height = 720;
  std::optional<std::filesystem::path> screenshot;
  double after = 0.0;  // seconds of engine time before the screenshot
  std::string scene;   // "" starts the first scene of the build
  // Game-state statics to set before the first scene ("LevelSelection1.LevelNo" = 3), for demos.
  std::vector<std::pair<std::string, double>> sets;
};

struct OptionError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Throws OptionError naming the option and what is wrong with it.
Options parse_options(const std::vector<std::string>& args, const std::filesystem::path& default_data_dir);

// MemTotal of /proc/meminfo in MB, or 4096 when it cannot be read.
int system_memory_mb();

}  // namespace window
