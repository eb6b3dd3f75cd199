// Parsing and checking the window front end's command line.
#include "frontends/window/Options.h"
#ifdef __EMSCRIPTEN__
#include "frontends/window/WebPlatform.h"
#endif

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>

#include "engine/store/SavedStore.h"
#include "frontends/window/gl/Screenshot.h"

namespace window {

namespace {

// True only when the whole string is one number that fits a long: "720" passes; "720p", "+720", "
// 720" and "" do not.
bool whole_number(const std::string& s, long& out) {
  if (s.empty()) return false;
  const char* end = s.data() + s.size();
  auto r = std::from_chars(s.data(), end, out);
  return r.ec == std::errc() && r.ptr == end;
}

}  // namespace

int system_memory_mb() {
#ifdef __EMSCRIPTEN__
  return web::device_memory_mb();
#endif
  // A file that cannot be opened makes the first read fail, which leads to the 4096 below.
  std::ifstream in("/proc/meminfo");
  std::string key;
  long kb = 0;
  std::string unit;
  // Reads name, number and unit in turn: "MemTotal: 16384000 kB" gives 16000.
  while (in >> key >> kb >> unit)
    if (key == "MemTotal:") return static_cast<int>(kb / 1024);
  return 4096;
}

// Options may come in any order. A repeated one replaces its earlier value, except --set and
// --click, which add up. Checks that involve two options wait until the loop is over.
Options parse_options(const std::vector<std::string>& args, const std::filesystem::path& default_data_dir) {
  Options o;
  o.data_dir = default_data_dir;
  bool have_after = false, have_memory = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Takes the next argument and moves `i` past it, so the loop does not read it as an option.
    // Whatever follows is taken, even if it begins with "--".
    auto value = [&]() -> const std::string& {
      if (i + 1 >= args.size()) throw OptionError(a + " needs a value");
      return args[++i];
    };
    if (a == "--save") {
      o.save = value();
    } else if (a == "--data") {
      o.data_dir = value();
    } else if (a == "--memory") {
      const std::string& v = value();
      long mb = 0;
      // The upper bound also keeps the cast to int below within range.
      if (!whole_number(v, mb) || mb <= 0 || mb > 16'000'000) throw OptionError("--memory wants a whole number of MB, not \"" + v + "\"");
      o.memory_mb = static_cast<int>(mb);
      have_memory = true;
    } else if (a == "--window") {
      const std::string& v = value();
      const auto x = v.find('x');
      long w = 0, h = 0;
      // "1280x720" splits at the first x into 1280 and 720. In "1280x720x2" the second part is
      // "720x2", which is no whole number.
      if (x == std::string::npos || !whole_number(v.substr(0, x), w) || !whole_number(v.substr(x + 1), h) || w < 160 ||
          h < 90 || w > kMaxWindowSide || h > kMaxWindowSide)
        throw OptionError("--window wants WIDTHxHEIGHT in pixels (160x90 to " + std::to_string(kMaxWindowSide) + "x" +
                          std::to_string(kMaxWindowSide) + "), not \"" + v + "\"");
      o.width = static_cast<int>(w);
      o.height = static_cast<int>(h);
    } else if (a == "--screenshot") {
      o.screenshot = value();
      if (image_format_for(*o.screenshot) == ImageFormat::unknown)
        throw OptionError("--screenshot FILE must end in .png or .bmp, not \"" + o.screenshot->string() + "\"");
    } else if (a == "--after") {
      const std::string& v = value();
      std::istringstream in(v);
      double s = -1.0;
      // The number has to use up the text: "2.5" reaches its end, while "5s" leaves the s unread
      // and is refused.
      if (!(in >> s) || !in.eof() || !std::isfinite(s) || s < 0.0)
        throw OptionError("--after wants a number of seconds, not \"" + v + "\"");
      o.after = s;
      have_after = true;
    } else if (a == "--scene") {
      o.scene = value();
      if (o.scene.empty()) throw OptionError("--scene needs a scene name");
    } else if (a == "--set") {
      const std::string& v = value();
      const auto eq = v.find('=');
      std::istringstream in(eq == std::string::npos ? std::string() : v.substr(eq + 1));
      double n = 0.0;
      // npos is the largest size, so a missing dot also compares above `eq`. In
      // "LevelSelection1.LevelNo=3" the dot is at 15 and the = at 23, which passes; in "A=1.5" the
      // dot comes after the = and fails.
      if (eq == std::string::npos || v.find('.') > eq || !(in >> n) || !in.eof())
        throw OptionError("--set wants CLASS.FIELD=N, not \"" + v + "\"");
      o.sets.emplace_back(v.substr(0, eq), n);
    } else if (a == "--autoplay") {
      o.autoplay = true;
    } else if (a == "--click") {
      o.clicks.push_back(value());
      if (o.clicks.back().empty()) throw OptionError("--click needs a button's path, e.g. /Canvas/Garage/Right");
    } else if (a == "--bench-render") {
      // The four bench modes share one field, so the last one given wins.
      o.bench = Options::Bench::render;
    } else if (a == "--frames") {
      const std::string& v = value();
      long n = 0;
      if (!whole_number(v, n) || n < 1 || n > 100'000) throw OptionError("--frames wants a whole number of frames, not \"" + v + "\"");
      o.bench_frames = static_cast<int>(n);
    } else if (a == "--bench-scene") {
      o.bench = Options::Bench::scene;
      o.bench_scene = value();
    } else if (a == "--bench-shots") {
      o.bench_shots = value();
    } else if (a == "--bench-count") {
      o.bench_count = value();
    } else if (a == "--bench-phases") {
      o.bench_phases = true;
    } else if (a == "--fixed-scale") {
      o.fixed_scale = true;
    } else if (a == "--bench-bare") {
      o.bench = Options::Bench::bare;
    } else if (a == "--bench-startup") {
      o.bench = Options::Bench::startup;
    } else {
      throw OptionError("unknown option \"" + a + "\"");
    }
  }
  // Each of the two is refused without the other. have_after is needed because `after` is 0 both
  // by default and for "--after 0".
  if (o.screenshot && !have_after) throw OptionError("--screenshot FILE goes with --after SECONDS");
  if (have_after && !o.screenshot) throw OptionError("--after SECONDS goes with --screenshot FILE");
  // A measured scene is reached through the main menu, which sets the device tier as the game does.
  if (o.bench == Options::Bench::scene) o.scene = "Mainmenu";
  // The machine is asked only when the command line gave no value.
  if (o.save.empty()) o.save = engine::SavedStore::default_path();
  if (!have_memory) o.memory_mb = system_memory_mb();
  o.memory_given = have_memory;
  return o;
}

// The minimum is applied last and wins over a smaller display: a width of 1280 on a display 100
// wide becomes 160. A display side of 0 or less leaves that side as asked.
std::pair<int, int> fit_window(int width, int height, int display_w, int display_h) {
  if (display_w > 0) width = std::max(160, std::min(width, display_w));
  if (display_h > 0) height = std::max(90, std::min(height, display_h));
  return {width, height};
}

}  // namespace window
