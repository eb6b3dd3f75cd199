// The render benchmark: the table-making parent and the measured runs it starts of this program.
#include "frontends/window/bench/RenderBench.h"

#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "engine/Engine.h"
#include "engine/data/ClassRegistry.h"
#include "engine/render/Render.h"
#include "engine/scene/Scene.h"
#include "frontends/window/gl/Gl.h"
#include "frontends/window/view/SceneRenderer.h"
#include "frontends/window/ui/UiLayout.h"
#include "frontends/window/ui/UiPainter.h"

namespace window {

namespace {

constexpr double kStep = 1.0 / 60.0;
// Frames of the loop before the measured ones, whatever the scale: 4 to 6 s at 60 Hz for the dynamic
// scale to find its step, twice that on a calm screen's 30.
constexpr int kMinSettleFrames = 240;
constexpr int kMaxSettleFrames = 360;
constexpr int kWarmupFrames = 10;  // first-use textures, texts and meshes come before the measured frames
constexpr int kStartupRuns = 9;  // each of the game and the bare window; start-ups are noisy on a busy machine
// Before each start-up run, a pause: the X server may still be busy with the frames the run before
// sent it (a swap on the software renderer does not wait for the server), which held the next
// run's start of SDL video by up to some 30 ms, mostly the game's runs, as each follows a bare one.
constexpr auto kStartupSettle = std::chrono::milliseconds(300);
constexpr double kSettleSeconds = 12.0;
constexpr double kMaxCoverSeconds = 30.0;
// Budgets on two cores at 1280x720 (a 60 Hz phone with some room to spare).
constexpr double kMedianBudget = 12.0, kP95Budget = 16.7, kRssBudgetMb = 120.0, kStartupBudget = 1.5;

double now_ms() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// CPU time of the whole process (the main thread and the software rasteriser's threads): steadier than the
// clock on a busy machine.
double cpu_ms() {
  rusage use{};
  ::getrusage(RUSAGE_SELF, &use);
  auto ms = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_usec) / 1000.0; };
  return ms(use.ru_utime) + ms(use.ru_stime);
}

double ms_since(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
}

// What a measured run printed and how much memory it held at most.
struct RunResult {
  bool ok = false;
  std::string out;
  double peak_rss_mb = 0.0;
  double started_ms = 0.0;  // steady clock when it was started
};

RunResult run_self(const std::vector<std::string>& args) {
  RunResult r;
  int pipe_fd[2];
  if (::pipe(pipe_fd) != 0) return r;
  std::vector<char*> argv;
  std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
  argv.push_back(exe.data());
  std::vector<std::string> copy = args;
  for (std::string& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  r.started_ms = now_ms();
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(pipe_fd[1], 1);
    ::dup2(pipe_fd[1], 2);
    ::close(pipe_fd[0]);
    ::close(pipe_fd[1]);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(pipe_fd[1]);
  if (pid < 0) {
    ::close(pipe_fd[0]);
    return r;
  }
  char buf[4096];
  for (ssize_t n; (n = ::read(pipe_fd[0], buf, sizeof buf)) > 0;) r.out.append(buf, static_cast<std::size_t>(n));
  ::close(pipe_fd[0]);
  int status = 0;
  rusage use{};
  ::wait4(pid, &status, 0, &use);
  r.peak_rss_mb = static_cast<double>(use.ru_maxrss) / 1024.0;
  r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  if (WIFSIGNALED(status)) r.out += "killed by signal " + std::to_string(WTERMSIG(status)) + "\n";
  if (WIFEXITED(status) && WEXITSTATUS(status) != 0) r.out += "exit status " + std::to_string(WEXITSTATUS(status)) + "\n";
  return r;
}

// The numbers after "bench-KEY " in a run's output, or none.
std::optional<std::vector<double>> numbers(const std::string& out, const std::string& key) {
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("bench-" + key + " ", 0) != 0) continue;
    std::istringstream in(line.substr(key.size() + 7));
    std::vector<double> v;
    for (double x; in >> x;) v.push_back(x);
    return v;
  }
  return std::nullopt;
}

void print_failure(const std::string& what, const RunResult& r) {
  std::printf("%s: the run failed:\n%s\n", what.c_str(), r.out.c_str());
}

void print_first_frame() { std::printf("bench-first-frame %.3f\n", now_ms()); }

void open_attributes() {
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);  // as the game's window
}

// The length of the array CLASS.FIELD of the first component of that class, or -1.
double array_length(engine::Engine& eng, const std::string& class_field) {
  const auto dot = class_field.find('.');
  const engine::ClassInfo* info = engine::ClassRegistry::instance().find(class_field.substr(0, dot));
  const engine::FieldInfo* f = info && dot != std::string::npos ? info->field(class_field.substr(dot + 1)) : nullptr;
  if (!f || !f->read || !eng.scene()) return -1.0;
  double n = -1.0;
  eng.scene()->for_each_object([&](engine::GameObject& o) {
    for (const auto& c : o.components())
      if (n < 0.0 && c->info() == info)
        if (const auto v = f->read(c.get(), std::nullopt); std::holds_alternative<double>(v)) n = std::get<double>(v);
  });
  return n;
}

bool has_live_camera(const engine::Scene& scene) {
  bool found = false;
  scene.for_each_object([&](engine::GameObject& o) {
    if (const auto* c = o.get<engine::Camera>(); c && c->is_live()) found = true;
  });
  return found;
}

struct SceneSpec {
  const char* scene;
  const char* level_static;  // set to each level in turn, or null for a scene without levels
  const char* level_count;   // the controller's array of levels
};

const SceneSpec kScenes[] = {
    {"Mainmenu", nullptr, nullptr},
    {"Vehicale Selection", nullptr, nullptr},
    {"Mode Selection", nullptr, nullptr},
    {"Level Selection_Dangrous Track", nullptr, nullptr},
    {"Level Selection_Pick and Drop", nullptr, nullptr},
    {"Gameplay", "LevelSelection1.LevelNo", "Gameplay1.Levels"},
    {"Gameplay_Pick_Drop", "LevelSelection.LevelNo", "Gameplay2.Levels"},
};

// A device memory in each tier's band, low to high.
const int kTierMemory[] = {1024, 3000, 8000};

}  // namespace

Spread spread_of(std::vector<double>& times) {
  if (times.empty()) return {};
  std::sort(times.begin(), times.end());
  const std::size_t n = times.size();
  const double median = n % 2 ? times[n / 2] : 0.5 * (times[n / 2 - 1] + times[n / 2]);
  const auto at95 = static_cast<std::size_t>(std::ceil(0.95 * static_cast<double>(n))) - 1;
  return {median, times[std::min(at95, n - 1)]};
}

int bench_bare_window(const Options& opt) {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    std::fprintf(stderr, "busline: cannot start SDL video: %s\n", SDL_GetError());
    return 1;
  }
  open_attributes();
  SDL_Window* window = SDL_CreateWindow("Busline", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, opt.width,
                                        opt.height, SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI);
  SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
  if (!context) {
    std::fprintf(stderr, "busline: no window or OpenGL context: %s\n", SDL_GetError());
    SDL_Quit();
    return 1;
  }
  SDL_GL_SetSwapInterval(0);
  auto clear_and_swap = [&] {
    SDL_PumpEvents();
    glClearColor(0.2f, 0.3f, 0.4f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    SDL_GL_SwapWindow(window);
    gl::release_compiler();
  };
  clear_and_swap();
  print_first_frame();
  for (int i = 0; i < kWarmupFrames; ++i) clear_and_swap();
  std::vector<double> times;
  const double cpu_before = cpu_ms();
  for (int i = 0; i < opt.bench_frames; ++i) {
    const auto t = std::chrono::steady_clock::now();
    clear_and_swap();
    times.push_back(ms_since(t));
  }
  const double cpu = (cpu_ms() - cpu_before) / opt.bench_frames;
  const Spread s = spread_of(times);
  std::printf("bench-frames %.3f %.3f 0 %.3f\n", s.median, s.p95, cpu);
  SDL_GL_DeleteContext(context);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}

namespace {

// The stages of a scene run, in order.
enum class Stage { wake, load, uncover, warm, settle, measure, shot, done };

class SceneBench : public FrameHook {
 public:
  explicit SceneBench(const Options& opt) : opt_(opt) {}

  Take next_frame(engine::Engine& eng, int width, int height) override {
    switch (stage_) {
      case Stage::wake:
        // The main menu has taken its first step, which set the tier: the measured scene is asked for.
        eng.request_load(opt_.bench_scene);
        stage_ = Stage::load;
        return Take::unseen;
      case Stage::load:
        // Loading panels and the levels' opening scenes pass unseen.
        if (static_cast<double>(++passed_) * kStep < kSettleSeconds) return Take::unseen;
        if (!eng.scene() || eng.scene()->name() != eng.resolve_name(opt_.bench_scene)) {
          std::fprintf(stderr, "busline: --bench-scene: \"%s\" did not load\n", opt_.bench_scene.c_str());
          status_ = 1;
          return Take::stop;
        }
        stage_ = Stage::uncover;
        passed_ = 0;
        [[fallthrough]];
      case Stage::uncover: {
        // A level in a cut to black is measured once its picture is back (its cost under the cover is nil).
        layout_.build(eng.scene(), width, height);
        if (static_cast<double>(passed_) * kStep < kMaxCoverSeconds && has_live_camera(*eng.scene()) &&
            opaque_cover(layout_, width, height) >= 0) {
          ++passed_;
          return Take::unseen;
        }
        stage_ = Stage::warm;
        return Take::seen;
      }
      default:
        return stage_ == Stage::done ? Take::stop : Take::seen;
    }
  }

  bool frame_done(const FrameRecord& f, engine::Engine& eng, const SceneRenderer& view, const UiLayout&) override {
    ++frames_;
    switch (stage_) {
      case Stage::warm:
        // First-use textures, texts and meshes come before the measured frames.
        if (frames_ >= kWarmupFrames) next(Stage::settle);
        break;
      case Stage::settle:
        // The view's dynamic scale finds its step first, as it has in the game by the time a level's
        // loading panel has gone (it carries from scene to scene). As many frames at least with the
        // scale fixed, so both measure the same stretch of a scene (its traffic gathers round a bus
        // that stands).
        if ((frames_ >= kMinSettleFrames && view.view_settled()) || frames_ >= kMaxSettleFrames) {
          settle_ = frames_;
          next(Stage::measure);
          cpu_start_ = cpu_ms();
          wall_start_ = std::chrono::steady_clock::now();
        }
        break;
      case Stage::measure:
        if (f.drawn) ++drawn_frames_;
        // Frames under a cover of the whole window (a cut to black within a level's opening
        // scene) cost next to nothing and are left out of the frame times, so a level is measured
        // on the frames that show it; up to 20 times the frames asked for are run to find them.
        if (f.drawn && !f.covered) {
          times_.push_back(f.work_ms);
          scales_.push_back(view.view_scale());
          drawn_ += view.stats().drawn;
          const double phase[4] = {f.step_ms, f.view_ms, f.ui_ms, f.swap_ms};
          for (int k = 0; k < 4; ++k) phases_[k].push_back(phase[k]);
        }
        if (std::ssize(times_) >= opt_.bench_frames || frames_ >= 20L * opt_.bench_frames) {
          cpu_ms_ = cpu_ms() - cpu_start_;
          wall_ms_ = ms_since(wall_start_);
          if (!opt_.bench_count.empty()) count_ = array_length(eng, opt_.bench_count);
          // The frame as the last step left it, to compare by eye.
          next(opt_.screenshot ? Stage::shot : Stage::done);
        }
        break;
      case Stage::shot:
        next(Stage::done);
        break;
      default:
        break;
    }
    return stage_ != Stage::done;
  }

  bool shoot() const override { return stage_ == Stage::shot; }
  bool wait_for_passes() const override { return opt_.bench_phases; }
  int status() const override { return status_; }

  void finish(engine::Engine& eng, const SceneRenderer& view) override {
    if (status_ != 0) return;
    if (times_.empty()) {
      std::fprintf(stderr, "busline: --bench-scene: \"%s\" stayed under a cover for %ld frames\n",
                   opt_.bench_scene.c_str(), frames_);
      status_ = 1;
      return;
    }
    const double n = static_cast<double>(times_.size());
    const double seconds = std::max(wall_ms_ / 1000.0, 1e-6);
    const Spread s = spread_of(times_);
    std::printf("bench-frames %.3f %.3f %.1f %.1f %.1f\n", s.median, s.p95, static_cast<double>(drawn_) / n,
                cpu_ms_ / wall_ms_ * 100.0, static_cast<double>(drawn_frames_) / seconds);
    std::printf("bench-quality %d\n", eng.platform().quality_level);
    std::printf("bench-scale %.3f %d %d %ld\n", spread_of(scales_).median, view.shadows_dropped() ? 1 : 0,
                view.detail_level(), settle_);
    if (opt_.bench_phases)
      std::printf("bench-phases %.3f %.3f %.3f %.3f\n", spread_of(phases_[0]).median, spread_of(phases_[1]).median,
                  spread_of(phases_[2]).median, spread_of(phases_[3]).median);
    if (!opt_.bench_count.empty()) std::printf("bench-count %.0f\n", count_);
    std::fflush(stdout);
  }

 private:
  void next(Stage s) {
    stage_ = s;
    frames_ = 0;
  }

  const Options& opt_;
  Stage stage_ = Stage::wake;
  long passed_ = 0;  // steps passed unseen in this stage
  long frames_ = 0;  // frames seen in this stage
  long settle_ = 0;  // frames the settling took
  UiLayout layout_;
  std::vector<double> times_, scales_, phases_[4];
  long drawn_ = 0;         // objects drawn, over the measured frames
  long drawn_frames_ = 0;  // frames drawn in the measured stretch, covered or not
  double cpu_start_ = 0.0, cpu_ms_ = 0.0, wall_ms_ = 0.0;
  std::chrono::steady_clock::time_point wall_start_;
  double count_ = -1.0;
  int status_ = 0;
};

}  // namespace

std::unique_ptr<FrameHook> scene_bench(const Options& opt) { return std::make_unique<SceneBench>(opt); }

bool bench_startup_done(const Options& opt, engine::Engine& eng) {
  if (opt.bench != Options::Bench::startup || !eng.scene() || eng.scene()->name() != "Mainmenu") return false;
  print_first_frame();
  return true;
}

int run_render_bench(const Options& opt) {
  const std::string frames = std::to_string(opt.bench_frames);
  const std::string window = std::to_string(opt.width) + "x" + std::to_string(opt.height);
  const std::filesystem::path scratch =
      std::filesystem::temp_directory_path() / ("busline-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(scratch);
  // Every run starts from a fresh store, so the bench never touches the player's progress.
  auto fresh_save = [&] {
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(scratch, ec)) std::filesystem::remove(e.path(), ec);
    return (scratch / "save.db").string();
  };
  const std::vector<std::string> common = {"--data", opt.data_dir.string(), "--window", window, "--frames", frames};
  auto with = [&](std::vector<std::string> a) {
    a.insert(a.end(), common.begin(), common.end());
    a.insert(a.end(), {"--save", fresh_save()});
    return a;
  };
  bool all_ok = true;
  cpu_set_t cpus;
  CPU_ZERO(&cpus);
  const int cpu_count = ::sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? CPU_COUNT(&cpus) : 0;
  std::printf("render benchmark: %s, %s frames a scene, on %d CPUs\n", window.c_str(), frames.c_str(), cpu_count);
  std::printf("%-34s %4s %5s %9s %9s %6s %6s %6s %8s\n", "scene", "tier", "scale", "median", "p95", "fps", "CPU",
              "drawn", "peak RSS");

  const RunResult bare = run_self(with({"--bench-bare"}));
  const auto bare_frames = numbers(bare.out, "frames");
  if (!bare.ok || !bare_frames || bare_frames->size() < 4) {
    print_failure("bare window", bare);
    return 1;
  }
  std::printf("%-34s %4s %5s %6.2f ms %6.2f ms %6s %6s %6s %5.0f MB\n", "bare window (clear + swap)", "-", "-",
              (*bare_frames)[0], (*bare_frames)[1], "-", "-", "-", bare.peak_rss_mb);

  double worst_rss = 0.0;
  std::vector<int> memories;
  if (opt.memory_given)
    memories.push_back(opt.memory_mb);  // one tier: the one of that memory size
  else
    for (const int mb : kTierMemory) memories.push_back(mb);
  for (const int memory_mb : memories) {
    for (const SceneSpec& spec : kScenes) {
      if (!opt.scene.empty() && opt.scene != spec.scene) continue;
      int levels = spec.level_static ? 1 : 0;
      // A --set of the level number keeps to that level.
      int only_level = -1;
      for (const auto& [name, value] : opt.sets)
        if (spec.level_static && name == spec.level_static) only_level = static_cast<int>(value);
      for (int level = std::max(only_level, 0); level < (only_level >= 0 ? only_level + 1 : std::max(levels, 1)); ++level) {
        std::vector<std::string> args = {"--bench-scene", spec.scene, "--memory", std::to_string(memory_mb)};
        std::string label = spec.scene;
        if (spec.level_static) {
          args.insert(args.end(), {"--set", std::string(spec.level_static) + "=" + std::to_string(level)});
          if (level == 0) args.insert(args.end(), {"--bench-count", spec.level_count});
          label += " level " + std::to_string(level);
        }
        if (opt.bench_phases) args.push_back("--bench-phases");
        if (opt.fixed_scale) args.push_back("--fixed-scale");
        if (!opt.bench_shots.empty()) {
          std::string file = label + " m" + std::to_string(memory_mb) + ".png";
          std::replace(file.begin(), file.end(), ' ', '_');
          args.insert(args.end(), {"--screenshot", (opt.bench_shots / file).string(), "--after", "0"});
        }
        const RunResult r = run_self(with(args));
        const auto f = numbers(r.out, "frames");
        const auto q = numbers(r.out, "quality");
        if (!r.ok || !f || f->size() < 5 || !q || q->empty()) {
          print_failure(label, r);
          all_ok = false;
          continue;
        }
        if (level == 0 && spec.level_static && only_level < 0)
          if (const auto c = numbers(r.out, "count"); c && !c->empty() && (*c)[0] > 0) levels = static_cast<int>((*c)[0]);
        worst_rss = std::max(worst_rss, r.peak_rss_mb);
        const bool over = (*f)[0] > kMedianBudget || (*f)[1] > kP95Budget || r.peak_rss_mb > kRssBudgetMb;
        const auto sc = numbers(r.out, "scale");
        const bool have_scale = sc && sc->size() >= 4;
        std::printf("%-34s %4.0f %5.2f %6.2f ms %6.2f ms %6.1f %5.0f%% %6.0f %5.0f MB%s%s%s\n", label.c_str(), (*q)[0],
                    have_scale ? (*sc)[0] : 0.0, (*f)[0], (*f)[1], (*f)[4], (*f)[3], (*f)[2], r.peak_rss_mb,
                    have_scale && (*sc)[1] > 0 ? "  no shadow map" : "",
                    have_scale && (*sc)[2] < (*q)[0] ? ("  tier " + std::to_string(static_cast<int>((*sc)[2])) + "'s detail").c_str() : "",
                    over ? "  over budget" : "");
        if (const auto ph = numbers(r.out, "phases"); ph && ph->size() >= 4)
          std::printf("%-34s %4s step %.2f ms, 3D %.2f ms, UI %.2f ms, swap %.2f ms\n", "", "", (*ph)[0], (*ph)[1], (*ph)[2],
                      (*ph)[3]);
        std::fflush(stdout);
      }
    }
  }

  // Start-up: from starting the program to the first presented frame, the game's of its main menu.
  std::vector<double> game_ms, bare_ms;
  double game_rss = 0.0;
  for (int i = 0; i < kStartupRuns; ++i) {
    for (bool game : {false, true}) {
      std::this_thread::sleep_for(kStartupSettle);
      const RunResult r =
          run_self(with(game ? std::vector<std::string>{"--bench-startup", "--memory", "3000"} : std::vector<std::string>{"--bench-bare"}));
      const auto at = numbers(r.out, "first-frame");
      if (!r.ok || !at || at->empty()) {
        print_failure(game ? "start-up" : "bare start-up", r);
        return 1;
      }
      (game ? game_ms : bare_ms).push_back((*at)[0] - r.started_ms);
      if (game) game_rss = std::max(game_rss, r.peak_rss_mb);
    }
  }
  const Spread g = spread_of(game_ms), b = spread_of(bare_ms);
  std::printf("start-up to the first main-menu frame: %.0f ms, a bare window %.0f ms: %.2fx (peak RSS %.0f MB)%s\n",
              g.median, b.median, g.median / b.median, game_rss,
              g.median > kStartupBudget * b.median ? "  over budget" : "");
  std::printf("scale: the 3D view's size as a fraction of the window's (the median of the measured frames)%s\n",
              opt.fixed_scale ? ", fixed at each tier's, after 240 frames"
                              : ", after the dynamic scale has found its step (240-360 frames)");
  std::printf("median, p95: a drawn frame's work in the game's own loop, its engine steps included, without the wait for the next\n");
  std::printf("fps: frames drawn a second (menus and other calm screens draw fewer); CPU: the process's CPU time, its\n"
              "  rasteriser threads included, as a share of one core over the measured stretch\n");
  std::printf("budgets: median <= %.0f ms, p95 <= %.1f ms, peak RSS <= %.0f MB, start-up <= %.1fx the bare window\n",
              kMedianBudget, kP95Budget, kRssBudgetMb, kStartupBudget);
  std::printf("largest peak RSS of a scene: %.0f MB\n", worst_rss);
  std::error_code ec;
  std::filesystem::remove_all(scratch, ec);
  return all_ok ? 0 : 1;
}

}  // namespace window
