// Frame-cost benchmark: each level of both gameplay scenes run headless, the bus driving with
// full throttle, timing the engine step (physics, components, sequences) per frame.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "driving/Driving.h"
#include "engine/Engine.h"
#include "engine/data/ClassRegistry.h"
#include "engine/data/LoadContext.h"
#include "game/front_end/LevelSelection.h"
#include "game/front_end/LevelSelection1.h"
#include "game/front_end/Mainmenu.h"

namespace {

long rss_kb() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::filesystem::path data = argc > 1 ? argv[1] : BUSLINE_DATA_DIR;
  const int frames = 600;
  std::printf("%-20s %5s %5s %8s %8s %8s %8s %7s\n", "scene", "level", "tier", "load ms", "mean ms", "p99 ms",
              "max ms", "RSS MB");
  for (const char* scene : {"Gameplay", "Gameplay_Pick_Drop"}) {
    for (int tier : {0, 2}) {
      for (int level = 0; level < 10; ++level) {
        engine::ClassRegistry::instance().reset_statics();
        LevelSelection1::LevelNo = level;
        LevelSelection::LevelNo = level;
        Mainmenu::camfar = tier;
        engine::EngineConfig cfg;
        cfg.data_dir = data;
        engine::Engine eng(cfg);
        auto l0 = std::chrono::steady_clock::now();
        try {
          eng.load_now(scene);
        } catch (const engine::LoadError& e) {
          std::fprintf(stderr, "%s\n", e.what());
          return 1;
        }
        const double load_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - l0).count();
        // Past the build and any opening scene, then drive.
        for (int i = 0; i < 60 * 4; ++i) eng.step(1.0 / 60.0);
        driving::DriveInput::keyboard.throttle = 1.0f;
        std::vector<double> ms;
        ms.reserve(frames);
        for (int i = 0; i < frames; ++i) {
          auto t0 = std::chrono::steady_clock::now();
          eng.step(1.0 / 60.0);
          ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        }
        driving::DriveInput::keyboard = {};
        std::vector<double> sorted = ms;
        std::sort(sorted.begin(), sorted.end());
        double mean = 0;
        for (double v : ms) mean += v;
        mean /= static_cast<double>(ms.size());
        std::printf("%-20s %5d %5d %8.1f %8.3f %8.3f %8.3f %7.1f\n", scene, level, tier, load_ms, mean,
                    sorted[sorted.size() * 99 / 100], sorted.back(), static_cast<double>(rss_kb()) / 1024.0);
      }
    }
  }
  return 0;
}
