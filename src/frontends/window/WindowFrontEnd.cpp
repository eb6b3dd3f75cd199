// The window frame loop: a fixed 1/60 s engine step with a lag accumulator and capped catch-up,
// then one rendered frame of the 3D view and the UI.
#include "frontends/window/WindowFrontEnd.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>

#include "driving/LevelPilot.h"
#include "engine/Engine.h"
#include "engine/data/ClassRegistry.h"
#include "engine/data/SceneLoader.h"
#include "engine/store/SavedStore.h"
#include "engine/ui/BackKey.h"
#include "engine/ui/Widgets.h"
#include "frontends/window/WindowServices.h"
#include "frontends/window/Gl.h"
#include "frontends/window/Options.h"
#include "frontends/window/PointerInput.h"
#include "frontends/window/RenderBench.h"
#include "frontends/window/SceneRenderer.h"
#include "frontends/window/Screenshot.h"
#include "frontends/window/SdlAudio.h"
#include "frontends/window/TextureCache.h"
#include "frontends/window/UiLayout.h"
#include "frontends/window/UiPainter.h"

namespace window {

namespace {

constexpr double kStep = 1.0 / 60.0;
// More catch-up than this and a slow machine would spend every frame catching up: it slows the
// game down instead.
constexpr int kMaxStepsPerFrame = 5;

// Whatever of SDL was started, ended last.
struct SdlSession {
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  ~SdlSession() {
    if (context) SDL_GL_DeleteContext(context);
    if (window) SDL_DestroyWindow(window);
    SDL_Quit();
  }
};

struct FrameStats {
  long frames = 0;
  long steps = 0;
  double work = 0.0;    // seconds spent on frames, without waiting for the next one
  double render = 0.0;  // of which drawing and presenting
  int drawn = 0, culled = 0;
};

std::vector<std::uint8_t> read_window(int w, int h) {
  std::vector<std::uint8_t> bottom_up(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 3);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, bottom_up.data());
  std::vector<std::uint8_t> rows(bottom_up.size());
  const std::size_t row = static_cast<std::size_t>(w) * 3;
  for (int y = 0; y < h; ++y)
    std::copy_n(bottom_up.begin() + static_cast<std::ptrdiff_t>(row * static_cast<std::size_t>(h - 1 - y)), row,
                rows.begin() + static_cast<std::ptrdiff_t>(row * static_cast<std::size_t>(y)));
  return rows;
}

class Loop {
 public:
  Loop(const Options& opt, engine::Engine& eng, SdlSession& sdl, SdlAudio* audio)
      : opt_(opt), eng_(eng), sdl_(sdl), audio_(audio) {}

  // Returns the exit status.
  int run() {
    gl::Caps caps;
    if (std::string missing = gl::load(caps); !missing.empty()) {
      std::fprintf(stderr, "busline: the OpenGL driver lacks %s\n", missing.c_str());
      return 1;
    }
    std::fprintf(stderr, "busline: %s video, OpenGL %s on %s\n", SDL_GetCurrentVideoDriver(),
                 reinterpret_cast<const char*>(glGetString(GL_VERSION)),
                 reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    TextureCache textures(caps);
    std::unique_ptr<SceneRenderer> renderer;
    std::unique_ptr<UiPainter> painter;
    try {
      renderer = std::make_unique<SceneRenderer>(caps, textures);
      painter = std::make_unique<UiPainter>(textures);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "busline: %s\n", e.what());
      return 1;
    }
    const Uint64 freq = SDL_GetPerformanceFrequency();
    Uint64 last = SDL_GetPerformanceCounter();
    double lag = kStep;  // the first frame steps at once: the splash hands over before anything is drawn
    int status = 0;
    while (running_) {
      poll_events();
      if (!running_) break;
      if (suspended_) {
        // No GL calls in the background: wait for the app to come back.
        SDL_WaitEventTimeout(nullptr, 200);
        last = SDL_GetPerformanceCounter();
        lag = 0.0;
        continue;
      }
      apply_platform_settings();
      const Uint64 start = SDL_GetPerformanceCounter();
      lag += std::min(static_cast<double>(start - last) / static_cast<double>(freq), 0.25);
      last = start;
      const int steps = std::min(static_cast<int>(lag / kStep), kMaxStepsPerFrame);
      for (int i = 0; i < steps && running_; ++i) {
        if (i == steps - 1) renderer->remember(eng_.scene());
        pointer_.before_step(eng_, layout_);
        if (pilot_ && eng_.scene()) pilot_->before_step(*eng_.scene(), static_cast<float>(kStep));
        eng_.step(kStep);
        pointer_.after_step(eng_);
        lag -= kStep;
        if (eng_.platform().quit_requested) running_ = false;
      }
      if (lag >= kStep) lag = 0.0;  // capped: the game slows down rather than spiral
      stats_.steps += steps;
      press_clicks();

      const Uint64 render_start = SDL_GetPerformanceCounter();
      int dw = 0, dh = 0;
      SDL_GL_GetDrawableSize(sdl_.window, &dw, &dh);
      // A screenshot shows the state exactly as the last step left it.
      const bool shooting = opt_.screenshot && eng_.clock.unscaled + 1e-6 >= opt_.after;
      const float blend = shooting ? 1.0f : static_cast<float>(std::clamp(lag / kStep, 0.0, 1.0));
      layout_.build(eng_.scene(), dw, dh);
      renderer->draw(eng_.scene(), dw, dh, eng_.platform().quality_level, blend, opaque_cover(layout_, dw, dh) >= 0);
      painter->set_notice(eng_.store().notice());
      painter->draw(layout_, pointer_, eng_.adverts(), dw, dh, frame_);
      stats_.drawn += renderer->stats().drawn;
      stats_.culled += renderer->stats().culled;
      if (shooting) {
        const std::string err = write_image(*opt_.screenshot, dw, dh, read_window(dw, dh));
        if (!err.empty()) {
          std::fprintf(stderr, "busline: %s\n", err.c_str());
          status = 1;
        }
        running_ = false;
      }
      SDL_GL_SwapWindow(sdl_.window);
      if (bench_startup_done(opt_, eng_)) running_ = false;
      const Uint64 done = SDL_GetPerformanceCounter();
      stats_.render += static_cast<double>(done - render_start) / static_cast<double>(freq);
      stats_.work += static_cast<double>(done - start) / static_cast<double>(freq);
      ++stats_.frames;
      ++frame_;
      pace(start, freq);
    }
    if (opt_.screenshot) report();
    return status;
  }

 private:
  // The --click buttons, pressed as a player would once the first scene has had half a second.
  void press_clicks() {
    if (clicked_ || stats_.steps < 30 || !eng_.scene()) return;
    clicked_ = true;
    for (const std::string& path : opt_.clicks) {
      engine::GameObject* o = eng_.scene()->find_path(path);
      engine::Button* b = o ? o->get<engine::Button>() : nullptr;
      if (b)
        b->press();
      else
        std::fprintf(stderr, "busline: --click %s: no button there\n", path.c_str());
    }
  }

  void poll_events() {
    int ww = 1, wh = 1, dw = 1, dh = 1;
    SDL_GetWindowSize(sdl_.window, &ww, &wh);
    SDL_GL_GetDrawableSize(sdl_.window, &dw, &dh);
    const glm::vec2 window_size(static_cast<float>(ww), static_cast<float>(wh));
    const glm::vec2 to_pixels(static_cast<float>(dw) / static_cast<float>(std::max(ww, 1)),
                              static_cast<float>(dh) / static_cast<float>(std::max(wh, 1)));
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      switch (e.type) {
        case SDL_QUIT: running_ = false; break;
        case SDL_KEYDOWN:
          // The back key goes to the screen: it pauses a level and asks before quitting.
          if ((e.key.keysym.sym == SDLK_ESCAPE || e.key.keysym.scancode == SDL_SCANCODE_AC_BACK) && !e.key.repeat &&
              eng_.scene())
            engine::press_back(*eng_.scene());
          break;
        case SDL_APP_WILLENTERBACKGROUND: set_suspended(true); break;
        case SDL_APP_DIDENTERFOREGROUND: set_suspended(false); break;
        case SDL_WINDOWEVENT:
          if (e.window.event == SDL_WINDOWEVENT_MINIMIZED) set_suspended(true);
          if (e.window.event == SDL_WINDOWEVENT_RESTORED || e.window.event == SDL_WINDOWEVENT_SHOWN) set_suspended(false);
          break;
        default: pointer_.handle(e, layout_, window_size, to_pixels); break;
      }
    }
    if (eng_.platform().quit_requested) running_ = false;
  }

  void set_suspended(bool on) {
    suspended_ = on;
    if (audio_) audio_->set_suspended(on);
  }

  // The platform settings a scene may change: frame rate and screen sleep.
  void apply_platform_settings() {
    const engine::Platform& p = eng_.platform();
    if (p.target_frame_rate != applied_rate_) {
      applied_rate_ = p.target_frame_rate;
      // -1 and 0 mean the platform's default: follow the display.
      SDL_GL_SetSwapInterval(applied_rate_ > 0 ? 0 : 1);
    }
    if (p.sleep_timeout != applied_sleep_) {
      applied_sleep_ = p.sleep_timeout;
      if (applied_sleep_ == -1)
        SDL_DisableScreenSaver();
      else
        SDL_EnableScreenSaver();
    }
  }

  // Waits out the rest of the frame: to the game's target rate, or, where vsync does not hold the
  // loop back (a virtual display), to twice the display's rate, so it does not spin.
  void pace(Uint64 start, Uint64 freq) {
    double period = 0.0;
    if (applied_rate_ > 0) {
      period = 1.0 / applied_rate_;
    } else {
      SDL_DisplayMode mode;
      const int hz = SDL_GetWindowDisplayMode(sdl_.window, &mode) == 0 && mode.refresh_rate > 0 ? mode.refresh_rate : 60;
      period = 1.0 / (2.0 * hz);
    }
    for (;;) {
      const double spent = static_cast<double>(SDL_GetPerformanceCounter() - start) / static_cast<double>(freq);
      if (spent >= period) break;
      const double left = period - spent;
      if (left > 0.002) SDL_Delay(static_cast<Uint32>((left - 0.001) * 1000.0));
      else if (left > 0.0) SDL_Delay(0);
    }
  }

  void report() const {
    if (stats_.frames == 0) return;
    const double n = static_cast<double>(stats_.frames);
    std::fprintf(stderr,
                 "busline: %ld frames, %ld steps; %.2f ms a frame (%.2f ms drawing and presenting), "
                 "%.0f objects drawn and %.0f culled a frame, quality %d\n",
                 stats_.frames, stats_.steps, stats_.work / n * 1000.0, stats_.render / n * 1000.0,
                 static_cast<double>(stats_.drawn) / n, static_cast<double>(stats_.culled) / n,
                 eng_.platform().quality_level);
  }

  const Options& opt_;
  bool clicked_ = false;
  std::optional<driving::LevelPilot> pilot_ = opt_.autoplay ? std::optional<driving::LevelPilot>(false) : std::nullopt;
  engine::Engine& eng_;
  SdlSession& sdl_;
  SdlAudio* audio_;
  PointerInput pointer_;
  UiLayout layout_;
  FrameStats stats_;
  long frame_ = 0;
  bool running_ = true;
  bool suspended_ = false;
  int applied_rate_ = -2;  // none applied yet
  int applied_sleep_ = -3;
};

}  // namespace

int run(const std::vector<std::string>& args, const std::filesystem::path& data_dir,
        const std::function<void()>& before_first_scene) {
  Options opt;
  try {
    opt = parse_options(args, data_dir);
  } catch (const OptionError& e) {
    std::fprintf(stderr, "busline: %s (busline --help lists the options)\n", e.what());
    return 2;
  }
  if (opt.bench == Options::Bench::render) return run_render_bench(opt);
  if (opt.bench == Options::Bench::bare) return bench_bare_window(opt);

  SdlSession sdl;
  engine::EngineConfig cfg;
  cfg.data_dir = opt.data_dir;
  cfg.store_path = opt.save;
  // No home folder known: nothing is written to a folder the player never chose.
  cfg.store_options.memory_only = opt.save.empty();
  if (!opt.save.empty()) cfg.outbox_path = opt.save.parent_path() / "analytics-outbox.jsonl";
  std::unique_ptr<engine::Engine> eng;
  try {
    eng = std::make_unique<engine::Engine>(cfg);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "busline: %s\n", e.what());
    return 1;
  }
  auto platform = std::make_unique<WindowPlatform>();
  platform->memory_mb = opt.memory_mb;
  eng->set_platform(std::move(platform));
  eng->set_adverts(std::make_unique<WindowAdverts>());
  // Sound comes before the first scene, whose sources may play as it wakes.
  std::unique_ptr<engine::AudioBackend> audio = SdlAudio::open();
  auto* sdl_audio = dynamic_cast<SdlAudio*>(audio.get());
  eng->set_audio(std::move(audio));

  // The first scene loads before any window opens, so a bad scene file is reported without a display.
  const std::string first = !opt.scene.empty()           ? opt.scene
                            : eng->build().scenes.empty() ? std::string()
                                                          : eng->build().scenes.front();
  if (first.empty()) {
    std::fprintf(stderr, "busline: %s lists no scenes\n", (opt.data_dir / "build.json").string().c_str());
    return 1;
  }
  if (before_first_scene) before_first_scene();
  for (const auto& [name, value] : opt.sets) {
    const auto dot = name.find('.');
    const engine::ClassInfo* info = engine::ClassRegistry::instance().find(name.substr(0, dot));
    const engine::FieldInfo* f = info ? info->field(name.substr(dot + 1)) : nullptr;
    if (!f || !f->is_static || !f->write_number || !f->write_number(nullptr, value)) {
      std::fprintf(stderr, "busline: --set: %s is not a number in the game state\n", name.c_str());
      return 2;
    }
  }
  try {
    eng->load_now(first);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "busline: %s\n", e.what());
    return 1;
  }

  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    std::fprintf(stderr, "busline: cannot start SDL video: %s\n", SDL_GetError());
    return 1;
  }
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
    std::fprintf(stderr, "busline: no gamepads (%s)\n", SDL_GetError());
  if (SDL_DisplayMode mode; SDL_GetDesktopDisplayMode(0, &mode) == 0) {
    const auto [w, h] = fit_window(opt.width, opt.height, mode.w, mode.h);
    if (w != opt.width || h != opt.height)
      std::fprintf(stderr, "busline: the display is %dx%d: the window is %dx%d\n", mode.w, mode.h, w, h);
    opt.width = w;
    opt.height = h;
  }
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  sdl.window = SDL_CreateWindow("Busline", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, opt.width, opt.height,
                                SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!sdl.window) {
    std::fprintf(stderr, "busline: cannot open a window: %s\n", SDL_GetError());
    return 1;
  }
  sdl.context = SDL_GL_CreateContext(sdl.window);
  if (!sdl.context) {
    std::fprintf(stderr, "busline: cannot make an OpenGL context: %s\n", SDL_GetError());
    return 1;
  }
  int status = 0;
  {
    Loop loop(opt, *eng, sdl, sdl_audio);
    status = opt.bench == Options::Bench::scene ? bench_scene(opt, *eng, sdl.window) : loop.run();
  }
  // The engine (its scene's sounds, then the mixer) goes before the GL context and SDL.
  eng.reset();
  return status;
}

}  // namespace window
