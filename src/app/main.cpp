// busline: the game on the desktop, or `busline script` to run scenario files headless.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "frontends/headless/Autoplay.h"
#include "frontends/headless/ScriptRunner.h"
#ifdef BUSLINE_HAS_WINDOW
#include "frontends/window/WindowFrontEnd.h"
#include "game/core/Progress.h"
#endif

namespace {

const char* kUsage =
    "usage:\n"
    "  busline [--save FILE] [--data DIR] [--memory MB] [--window WxH] [--screenshot FILE --after SECONDS] [--scene NAME]\n"
    "          [--set CLASS.FIELD=N]... [--fixed-scale]\n"
    "      play the game in a window; --set writes a game-state static first (e.g. LevelSelection1.LevelNo=3);\n"
    "      --fixed-scale keeps the 3D view at its tier's size where it would draw fewer pixels to keep up\n"
    "  busline script [--save FILE] [--data DIR] FILE...\n"
    "      run scenario files headless at 60 frames per second; prints one line per failed\n"
    "      expectation and \"N passed, N failed\"; exit status 0 only if all passed\n"
    "  busline --bench-render [--frames N] [--memory MB] [--scene NAME] [--fixed-scale]\n"
    "      the render benchmark (under Xvfb): every scene and tier, frame times next to a bare window\n"
    "  busline autoplay [--keys | --human [--seed N]] [--mode track|pickdrop] [--level N] [--tier 0|1|2]\n"
    "          [--check-camera] [--check-traffic] [--rounds N] [--data DIR]\n"
    "      play levels headless from their own route data through the real physics, one line per\n"
    "      level (N as the level lists number them, from 1); --keys presses only gas, brake, left\n"
    "      and right, no faster than every 0.25 s; --human does so with a person's faults (late,\n"
    "      wandering in its lane, braking late; seeded, default 1); --tier picks the device tier\n"
    "      (default 0, no traffic); --rounds N plays them N times in one process, each round ending\n"
    "      with its resident memory (a soak); exit status 0 only if all completed with no rescue and\n"
    "      no stall\n"
    "  busline --help\n"
    "\n"
    "  --save FILE   the saved progress (default: $XDG_DATA_HOME/busline/save.db); scenarios\n"
    "                otherwise get a fresh empty store each\n"
    "  --data DIR    the scene files (default: the data folder the game was built with)\n";

// In the browser build the macro is defined and the first return wins, so the executable is never
// looked for.
std::filesystem::path default_data_dir() {
#ifdef BUSLINE_WEB_DATA_DIR
  return BUSLINE_WEB_DATA_DIR;  // the browser build's preloaded files
#endif
  // Next to the executable when installed; else the source tree's data folder.
  std::error_code ec;
  // The error_code overload reports failure in ec instead of throwing, so a system without /proc
  // simply falls through to the built-in path.
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    auto beside = exe.parent_path() / "data";
    // Testing for build.json, not just the folder, keeps an unrelated directory named data beside
    // the executable from being taken.
    if (std::filesystem::exists(beside / "build.json")) return beside;
  }
  return BUSLINE_DATA_DIR;
}

// `text` as a whole number from `lo` to `hi`, or nothing.
std::optional<int> whole_number(const std::string& text, long lo, long hi) {
  char* end = nullptr;
  // strtol clamps to the limits of long on overflow, so a huge number still fails the range test
  // below without a look at errno.
  const long n = std::strtol(text.c_str(), &end, 10);
  // Trailing text is refused: "12x" leaves end at the x. Empty text needs its own test, since it
  // parses as 0 with end already on the terminator and would pass where the range includes 0.
  if (text.empty() || !end || *end != '\0' || n < lo || n > hi) return std::nullopt;
  // The cast loses nothing as long as callers keep lo and hi within int; the largest bound used
  // here is 100000.
  return static_cast<int>(n);
}

}  // namespace

// Only the first argument picks the mode; whatever is not help, script or autoplay goes to the
// window front end with its arguments unparsed. Bad usage found here returns 2, otherwise the exit
// status is what the chosen front end returns.
int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (!args.empty() && args[0] == "script") {
    headless::ScriptOptions opt;
    // Set before the options are read, so a --data replaces it and the last one given wins.
    opt.data_dir = default_data_dir();
    for (std::size_t i = 1; i < args.size(); ++i) {
      // The bounds test guards the ++i, which also consumes the value so that it is not taken for
      // a scenario file. A trailing --save without a value fails the test and ends up reported as
      // an unknown option.
      if (args[i] == "--save" && i + 1 < args.size())
        opt.save = args[++i];
      else if (args[i] == "--data" && i + 1 < args.size())
        opt.data_dir = args[++i];
      else if (args[i] == "--help") {
        std::fputs(kUsage, stdout);
        return 0;
      } else if (args[i].rfind("--", 0) == 0) {
        std::fprintf(stderr, "busline script: unknown option %s\n%s", args[i].c_str(), kUsage);
        return 2;
      } else
        opt.files.push_back(args[i]);
    }
    // A run with no files is a usage error, so a script that passes an empty list does not get a
    // success status.
    if (opt.files.empty()) {
      std::fputs(kUsage, stderr);
      return 2;
    }
    return headless::run_scripts(opt);
  }
  if (!args.empty() && args[0] == "autoplay") {
    headless::AutoplayOptions opt;
    opt.data_dir = default_data_dir();
    for (std::size_t i = 1; i < args.size(); ++i) {
      // Still names the option after ++i has moved on to its value, because args is not changed in
      // the loop.
      const std::string& a = args[i];
      const bool has_value = i + 1 < args.size();
      if (a == "--keys") {
        opt.keys = true;
      } else if (a == "--human") {
        opt.human = true;
      } else if (a == "--seed" && has_value) {
        // Parsed apart from whole_number because the upper half of the unsigned 32-bit range does
        // not fit the int that one returns.
        char* end = nullptr;
        const unsigned long long n = std::strtoull(args[i + 1].c_str(), &end, 10);
        // strtoull accepts a minus sign and wraps, so "-18446744073709551615" would come out as 1
        // and pass the range test; hence the check of the first character.
        if (!end || *end != '\0' || args[i + 1][0] == '-' || n > 0xffffffffULL) {
          std::fprintf(stderr, "busline autoplay: --seed takes a number from 0 to 4294967295\n");
          return 2;
        }
        opt.seed = static_cast<std::uint32_t>(n);
        ++i;
      } else if (a == "--tier" && has_value && (args[i + 1] == "0" || args[i + 1] == "1" || args[i + 1] == "2")) {
        // The condition admits just the one-character strings 0, 1 and 2, so subtracting '0' gives
        // the tier. Another value, such as 3, drops to the last branch as an incomplete option.
        opt.tier = args[++i][0] - '0';
      } else if (a == "--check-camera") {
        opt.check_camera = true;
      } else if (a == "--check-traffic") {
        opt.check_traffic = true;
      } else if (a == "--mode" && has_value && (args[i + 1] == "track" || args[i + 1] == "pickdrop")) {
        // Repeated --mode options add up, unlike --level or --rounds, where a later one overwrites
        // the earlier.
        opt.modes.push_back(args[++i]);
      } else if (a == "--level" && has_value) {
        const auto n = whole_number(args[++i], 1, 1000);
        if (!n) {
          std::fprintf(stderr, "busline autoplay: --level takes a level number from 1\n");
          return 2;
        }
        opt.level = *n;
      } else if (a == "--rounds" && has_value) {
        const auto n = whole_number(args[++i], 1, 100000);
        if (!n) {
          std::fprintf(stderr, "busline autoplay: --rounds takes a number from 1 to 100000\n");
          return 2;
        }
        opt.rounds = *n;
      } else if (a == "--data" && has_value) {
        opt.data_dir = args[++i];
      } else {
        std::fprintf(stderr, "busline autoplay: unknown or incomplete option %s\n%s", a.c_str(), kUsage);
        return 2;
      }
    }
    return headless::run_autoplay(opt);
  }
#ifdef BUSLINE_HAS_WINDOW
  // The device tier from the memory size, as the main menu finds it, also for a run that starts in
  // another scene.
  return window::run(args, default_data_dir(), [] { game::apply_device_tier(); });
#else
  // Reached by a plain start without arguments too, so such a build exits with 2 unless given
  // help, script or autoplay.
  std::fputs("this build has no window front end; use `busline script`\n", stderr);
  return 2;
#endif
}
