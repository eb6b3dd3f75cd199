// `busline autoplay`: plays levels headless through the real physics with the level pilot, one
// line per level, as a player would.
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace headless {

struct AutoplayOptions {
  std::filesystem::path data_dir;
  bool keys = false;                 // only the gas, brake, left and right keys, every 0.25 s at most
  bool human = false;                // on the keys with a person's faults: late, wandering, braking late
  std::uint32_t seed = 1;            // the human's random walk, mixed with each level's mode and number
  std::vector<std::string> modes;    // "track", "pickdrop"; empty: both
  std::optional<int> level;          // 1-based as the level lists show it; empty: every level
  bool check_camera = false;         // fail a level on any frame the camera is inside a solid box
  bool check_traffic = false;        // fail a level when a car touches the bus for more than 2 s on end
  double give_up = 400.0;            // s of game time per level
  int tier = 0;                      // the device tier (Mainmenu.camfar): 1 and 2 bring traffic
  int rounds = 1;                    // times over the levels in one process (a soak); from 2 each
                                     // round ends with a line of its resident memory
};

// Prints "MODE N: completed in T s (W s wall), R rescues, longest stall S s" or why not, per level;
// returns 0 only if all completed cleanly: with no rescue and no stall over 2 s (gas held, the bus
// below 2 km/h, outside a stop's zone).
int run_autoplay(const AutoplayOptions& options);

}  // namespace headless
