// The frame pace: a driven level at the display's rate, calm screens at 30 frames a second with
// only the frames that show something new drawn, and the engine's 60 steps a second either way.
#include "frontends/window/FramePace.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

namespace window {
namespace {

TEST(FramePaceTest, PeriodFollowsTheDisplayWhileDrivingAndNeverPassesThirtyOtherwise) {
  const struct {
    Mood mood;
    double hz;
    int target;
    double period;
  } cases[] = {
      {Mood::driving, 60, -1, 1.0 / 60},  {Mood::driving, 120, 0, 1.0 / 120}, {Mood::driving, 60, 30, 1.0 / 30},
      {Mood::staged, 60, -1, 1.0 / 30},   {Mood::still, 120, 0, 1.0 / 30},    {Mood::still, 60, 60, 1.0 / 30},
      {Mood::still, 60, 20, 1.0 / 20},    {Mood::still, 24, -1, 1.0 / 24},
  };
  for (const auto& c : cases)
    EXPECT_DOUBLE_EQ(FramePace::period(c.mood, c.hz, c.target), c.period)
        << static_cast<int>(c.mood) << " at " << c.hz << " Hz, target " << c.target;
}

TEST(FramePaceTest, AStillScreenDrawsWhatChangesAndItsBackdropAtHalfTheCalmRate) {
  FramePace pace;
  EXPECT_TRUE(pace.draw(Mood::still, 1, false));  // the first frame
  // Nothing changes: every kStillEvery-th frame, for the 3D view's own motion.
  int drawn = 0;
  for (int i = 0; i < 30; ++i) drawn += pace.draw(Mood::still, 1, false);
  EXPECT_EQ(drawn, 30 / FramePace::kStillEvery);
  // What changes is drawn at once, whatever the count: the UI's look, a pointer held down, a forced frame.
  EXPECT_FALSE(pace.draw(Mood::still, 1, false));
  EXPECT_TRUE(pace.draw(Mood::still, 2, false));
  EXPECT_TRUE(pace.draw(Mood::still, 2, true));
  EXPECT_TRUE(pace.draw(Mood::still, 2, true));
  EXPECT_TRUE(pace.draw(Mood::still, 2, false, true));
  EXPECT_FALSE(pace.draw(Mood::still, 2, false));
  // Staged and driven frames are all drawn.
  for (const Mood m : {Mood::staged, Mood::driving})
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(pace.draw(m, 2, false));
}

// The game in a window under Xvfb for a few seconds, stopped as a window is closed: its report.
struct Report {
  long frames = 0, steps = 0;
  double fps = 0.0;
};

Report run_scene(const std::filesystem::path& data, double seconds) {
  const std::string cmd = "xvfb-run -a -s \"-screen 0 1280x720x24\" env XDG_CACHE_HOME=\"" + (data / "cache").string() +
                          "\" timeout -s TERM " + std::to_string(seconds) + " " + BUSLINE_EXE + " --window 320x180 --data \"" + data.string() + "\" --save \"" +
                          (data / "save.db").string() + "\" 2>&1";
  FILE* p = ::popen(cmd.c_str(), "r");
  std::string out;
  std::array<char, 4096> buf{};
  while (std::size_t n = std::fread(buf.data(), 1, buf.size(), p)) out.append(buf.data(), n);
  ::pclose(p);
  std::smatch m;
  Report r;
  if (std::regex_search(out, m, std::regex(R"((\d+) frames, (\d+) steps;.* ([0-9.]+) frames a second)"))) {
    r.frames = std::stol(m[1]);
    r.steps = std::stol(m[2]);
    r.fps = std::stod(m[3]);
  }
  EXPECT_GT(r.frames, 0) << out;
  return r;
}

TEST(FramePaceTest, TheLoopStepsSixtyTimesASecondWhateverItDraws) {
  if (std::system("command -v xvfb-run > /dev/null") != 0) GTEST_SKIP() << "xvfb-run is not installed";
  const std::filesystem::path data = std::filesystem::temp_directory_path() / ("busline-pace-" + std::to_string(::getpid()));
  std::filesystem::create_directories(data / "scenes");
  std::ofstream(data / "build.json") << R"({"scenes": ["Calm"]})";
  // A camera over a box and nothing else: a still screen. With a live object tagged "Player" (and
  // no on-screen controls to take it away) the same scene is a level being driven.
  auto scene = [&](bool player) {
    std::ofstream(data / "scenes" / "Calm.json") << std::string(R"({
  "objects": [
    {"name": "Eye", "position": [0, 0, -10], "components": [{"type": "Camera"}]},
    {"name": "Box", )") + (player ? R"("tag": "Player", )" : "") +
                                                       R"("components": [{"type": "Renderer", "shape": "box"}]}
  ]
})";
  };
  scene(false);
  const Report still = run_scene(data, 3.0);
  scene(true);
  const Report driven = run_scene(data, 3.0);
  std::filesystem::remove_all(data);
  if (still.frames == 0 || driven.frames == 0) return;
  // Steps a second from the report's frames a second; what start-up took (about a second) is left out.
  const double still_steps = static_cast<double>(still.steps) / static_cast<double>(still.frames) * still.fps;
  const double driven_steps = static_cast<double>(driven.steps) / static_cast<double>(driven.frames) * driven.fps;
  EXPECT_NEAR(still_steps, 60.0, 8.0);
  EXPECT_NEAR(driven_steps, 60.0, 8.0);
  EXPECT_LT(still.fps, 20.0);  // 15 a second: the backdrop's rate
  EXPECT_GT(driven.fps, 40.0);  // the display's 60, where the machine keeps up
}

}  // namespace
}  // namespace window
