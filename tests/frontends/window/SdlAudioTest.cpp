// The real game's sound through SDL's device: under Xvfb with SDL's disk audio driver, a gameplay
// scene of each mode is heard as the bus idles, more than the place's quiet bed alone.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Loudness (RMS, full scale 1) of the last `seconds` of 16-bit stereo at 44100 Hz.
double tail_rms(const fs::path& raw, double seconds) {
  std::ifstream in(raw, std::ios::binary);
  std::vector<std::int16_t> s;
  std::int16_t x = 0;
  while (in.read(reinterpret_cast<char*>(&x), sizeof x)) s.push_back(x);
  const auto n = std::min(s.size(), static_cast<std::size_t>(seconds * 44100 * 2));
  double sum = 0.0;
  for (std::size_t i = s.size() - n; i < s.size(); ++i) sum += (s[i] / 32768.0) * (s[i] / 32768.0);
  return n ? std::sqrt(sum / static_cast<double>(n)) : 0.0;
}

TEST(SdlAudioTest, TheWindowPlaysTheBusIdlingInBothModes) {
  if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) GTEST_SKIP() << "xvfb-run is not installed";
  const fs::path dir = fs::temp_directory_path() / ("busline-sound-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  for (const char* scene : {"Gameplay", "Gameplay_Pick_Drop"}) {
    SCOPED_TRACE(scene);
    const fs::path raw = dir / (std::string(scene) + ".raw");
    const std::string cmd = "SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE='" + raw.string() +
                            "' xvfb-run -a -s '-screen 0 1280x720x24' '" BUSLINE_EXE "' --window 320x180 --save '" +
                            (dir / "save.db").string() + "' --scene " + scene + " --screenshot '" + (dir / "shot.png").string() +
                            "' --after 6 >'" + (dir / "log.txt").string() + "' 2>&1";
    if (std::system(cmd.c_str()) != 0) {
      std::ifstream log(dir / "log.txt");
      const std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
      if (text.find("no audio") != std::string::npos || text.find("no window front end") != std::string::npos)
        GTEST_SKIP() << text;
      FAIL() << text;
    }
    // The bus came at 3 s; the bed alone is about 0.03.
    const double heard = tail_rms(raw, 1.5);
    std::printf("%s: the device got RMS %.4f over the last 1.5 s\n", scene, heard);
    EXPECT_GT(heard, 0.05);
  }
  fs::remove_all(dir);
}

}  // namespace
