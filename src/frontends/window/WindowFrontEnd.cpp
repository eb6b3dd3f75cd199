// The window frame loop: a fixed 1/60 s engine step with a lag accumulator and capped catch-up,
// then one rendered frame of the 3D view and the UI.
#include "frontends/window/WindowFrontEnd.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <exception>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <system_error>
#include <thread>

#include "driving/LevelPilot.h"
#include "engine/Engine.h"
#include "engine/data/ClassRegistry.h"
#include "engine/data/SceneLoader.h"
#include "engine/store/SavedStore.h"
#include "engine/ui/BackKey.h"
#include "engine/ui/Widgets.h"
#include "frontends/window/WindowServices.h"
#include "frontends/window/Allocator.h"
#include "frontends/window/gl/Gl.h"
#include "frontends/window/audio/LateAudio.h"
#include "frontends/window/Options.h"
#include "frontends/window/ui/PointerInput.h"
#include "frontends/window/bench/RenderBench.h"
#include "frontends/window/view/SceneRenderer.h"
#include "frontends/window/gl/Screenshot.h"
#include "frontends/window/audio/SdlAudio.h"
#include "frontends/window/gl/TextureCache.h"
#include "frontends/window/ui/UiLayout.h"
#include "frontends/window/ui/UiPainter.h"
#ifdef __EMSCRIPTEN__
#include "frontends/window/WebPlatform.h"
#endif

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
  bool gl_loaded = false;  // the driver loaded ahead of the window: one more unload is owed
  ~SdlSession() {
    if (context) SDL_GL_DeleteContext(context);
    if (window) SDL_DestroyWindow(window);
    if (gl_loaded) SDL_GL_UnloadLibrary();
    SDL_Quit();
  }
};

void start_gamepads() {
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
    std::fprintf(stderr, "busline: no gamepads (%s)\n", SDL_GetError());
}

// The game-state number that `--set CLASS.FIELD=N` names, or null.
const engine::FieldInfo* state_field(const std::string& name) {
  const auto dot = name.find('.');
  const engine::ClassInfo* info = engine::ClassRegistry::instance().find(name.substr(0, dot));
  const engine::FieldInfo* f = info ? info->field(name.substr(dot + 1)) : nullptr;
  return f && f->is_static && f->write_number ? f : nullptr;
}

// Runs `work` on a thread of its own where threads can start (else at once), joined at the latest
// when it goes.
class FirstScene {
 public:
  explicit FirstScene(const std::function<void()>& work) {
#if !defined(__EMSCRIPTEN__) || defined(__EMSCRIPTEN_PTHREADS__)
    try {
      thread_ = std::thread(work);
      return;
    } catch (const std::system_error&) {
    }
#endif
    work();
  }
  ~FirstScene() { join(); }
  FirstScene(const FirstScene&) = delete;
  FirstScene& operator=(const FirstScene&) = delete;
  void join() {
    if (thread_.joinable()) thread_.join();
  }

 private:
  std::thread thread_;
};

// The images the first frame shows (the scene's live ones from files), decoded with their smaller
// levels, so that the frame only uploads them.
struct DecodedImage {
  std::string name;
  Pixels pixels;
  std::vector<Pixels> smaller;
};
using DecodedImages = std::vector<DecodedImage>;

DecodedImages decode_shown_images(const engine::Scene& scene, const std::filesystem::path& data) {
  DecodedImages out;
  scene.for_each_object([&](engine::GameObject& o) {
    const auto* im = o.get<engine::Image>();
    if (!im || !im->is_live() || !im->texture.ends_with(".png")) return;
    for (const DecodedImage& d : out)
      if (d.name == im->texture) return;
    const auto file = data_image_path(data, im->texture);
    if (!file) return;
    std::ifstream in(*file, std::ios::binary);
    const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // One that cannot be read is left to the cache, which tells of it when the frame asks.
    if (std::optional<Pixels> p = decode_image(bytes.data(), bytes.size())) {
      std::vector<Pixels> smaller = smaller_levels(*p);
      out.push_back({im->texture, std::move(*p), std::move(smaller)});
    }
  });
  return out;
}

struct FrameStats {
  long frames = 0;
  long steps = 0;
  double work = 0.0;    // seconds spent on frames, without waiting for the next one
  double render = 0.0;  // of which drawing and presenting
  int drawn = 0, culled = 0;
};

// RGBA is the one read-back format every GL and WebGL guarantees; the alpha is dropped here.
std::vector<std::uint8_t> read_window(int w, int h) {
  const std::size_t width = static_cast<std::size_t>(w), height = static_cast<std::size_t>(h);
  std::vector<std::uint8_t> bottom_up(width * height * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, bottom_up.data());
  std::vector<std::uint8_t> rows(width * height * 3);
  for (std::size_t y = 0; y < height; ++y) {
    const std::uint8_t* from = bottom_up.data() + (height - 1 - y) * width * 4;
    std::uint8_t* to = rows.data() + y * width * 3;
    for (std::size_t x = 0; x < width; ++x, from += 4, to += 3) std::copy_n(from, 3, to);
  }
  return rows;
}

class Loop {
 public:
  // `stepped`: the first step was taken while the window opened; the first frame takes none.
  // `late`: the sound device still opening, the engine's audio until it is open.
  Loop(const Options& opt, engine::Engine& eng, SdlSession& sdl, LateAudio* late, bool stepped = false)
      : opt_(opt), eng_(eng), sdl_(sdl), late_(late), lag_(stepped ? 0.0 : kStep) {
    stats_.steps = stepped ? 1 : 0;
  }

  // Sets up drawing, with the first frame's images already decoded; false (with the exit status
  // set) when it cannot start.
  bool start(DecodedImages images = {}) {
    gl::Caps& caps = caps_;
    if (std::string missing = gl::load(caps); !missing.empty()) {
      std::fprintf(stderr, "busline: the OpenGL driver lacks %s\n", missing.c_str());
      status_ = 1;
      return false;
    }
    std::fprintf(stderr, "busline: %s video, OpenGL %s on %s\n", SDL_GetCurrentVideoDriver(),
                 reinterpret_cast<const char*>(glGetString(GL_VERSION)),
                 reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    textures_ = std::make_unique<TextureCache>(caps, opt_.data_dir);
    for (DecodedImage& d : images) textures_->put_decoded(d.name, std::move(d.pixels), std::move(d.smaller));
    try {
      renderer_ = std::make_unique<SceneRenderer>(caps, *textures_);
      // A screenshot shows the tier's own picture, whatever this machine's speed.
      renderer_->set_adaptive(!opt_.fixed_scale && !opt_.screenshot);
      painter_ = std::make_unique<UiPainter>(*textures_);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "busline: %s\n", e.what());
      status_ = 1;
      return false;
    }
    freq_ = SDL_GetPerformanceFrequency();
    last_ = SDL_GetPerformanceCounter();
    cpu_start_ = std::clock();
    wall_start_ = last_;
    return true;
  }
  // One frame: the events, the engine steps that are due, drawing and presenting. On the desktop it
  // then waits out the rest of the frame; in the browser the next animation frame does. False once
  // the game ends.
  bool frame() {
    poll_events();
    if (!running_) return finish();
    if (suspended_) {
      // No GL calls in the background: wait for the app to come back.
      SDL_WaitEventTimeout(nullptr, 200);
      last_ = SDL_GetPerformanceCounter();
      lag_ = 0.0;
      return true;
    }
    apply_platform_settings();
    take_audio();
    const Uint64 start = SDL_GetPerformanceCounter();
    lag_ += std::min(static_cast<double>(start - last_) / static_cast<double>(freq_), 0.25);
    last_ = start;
    const int steps = std::min(static_cast<int>(lag_ / kStep), kMaxStepsPerFrame);
    for (int i = 0; i < steps && running_; ++i) {
      if (i == steps - 1) renderer_->remember(eng_.scene());
      pointer_.before_step(eng_, layout_);
      if (pilot_ && eng_.scene()) pilot_->before_step(*eng_.scene(), static_cast<float>(kStep));
      eng_.step(kStep);
      pointer_.after_step(eng_);
      lag_ -= kStep;
      if (eng_.platform().quit_requested) running_ = false;
    }
    if (lag_ >= kStep) lag_ = 0.0;  // capped: the game slows down rather than spiral
    stats_.steps += steps;
    press_clicks();

    const Uint64 render_start = SDL_GetPerformanceCounter();
    int dw = 0, dh = 0;
    SDL_GL_GetDrawableSize(sdl_.window, &dw, &dh);
    // A screenshot shows the state exactly as the last step left it.
    const bool shooting = opt_.screenshot && eng_.clock.unscaled + 1e-6 >= opt_.after;
    const float blend = shooting ? 1.0f : static_cast<float>(std::clamp(lag_ / kStep, 0.0, 1.0));
    layout_.build(eng_.scene(), dw, dh, eng_.clock.unscaled);
    painter_->set_notice(eng_.store().notice());
    renderer_->draw(eng_.scene(), dw, dh, eng_.platform().quality_level, blend, opaque_cover(layout_, dw, dh) >= 0,
                    view_tint_color(layout_, dw, dh),
                    [&] { painter_->prepare(layout_, pointer_, dw, dh, frame_, renderer_->tinted()); });
    painter_->draw(layout_, pointer_, dw, dh, frame_, renderer_->tinted());
    stats_.drawn += renderer_->stats().drawn;
    stats_.culled += renderer_->stats().culled;
    if (shooting) {
      const std::string err = write_image(*opt_.screenshot, dw, dh, read_window(dw, dh));
      if (!err.empty()) {
        std::fprintf(stderr, "busline: %s\n", err.c_str());
        status_ = 1;
      }
      running_ = false;
    }
#ifdef __EMSCRIPTEN__
    // The page composites the canvas with its alpha: a frame that left alpha below 1 (blended UI,
    // textures with alpha) would show the page through it. The presented frame is opaque.
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
#endif
    const Uint64 swap_start = SDL_GetPerformanceCounter();
    SDL_GL_SwapWindow(sdl_.window);
    if (bench_startup_done(opt_, eng_)) running_ = false;
    gl::release_compiler();
    const Uint64 done = SDL_GetPerformanceCounter();
    renderer_->frame_cost(frame_cost_ms(start, swap_start, done));
    stats_.render += static_cast<double>(done - render_start) / static_cast<double>(freq_);
    stats_.work += static_cast<double>(done - start) / static_cast<double>(freq_);
    ++stats_.frames;
    ++frame_;
#ifndef __EMSCRIPTEN__
    pace(start, freq_);
#endif
    return running_ || finish();
  }

  int status() const { return status_; }
  long frames() const { return stats_.frames; }
  const UiLayout& layout() const { return layout_; }

 private:
  // The --click buttons, pressed in order as a player would: from half a second in, each once it
  // is on screen (a menu opens behind its loading panel), for up to 10 s.
  void press_clicks() {
    if (stats_.steps < 30 || !eng_.scene()) return;
    while (next_click_ < opt_.clicks.size()) {
      const std::string& path = opt_.clicks[next_click_];
      engine::GameObject* o = eng_.scene()->find_path(path);
      engine::Button* b = o ? o->get<engine::Button>() : nullptr;
      if (b && b->is_live()) {
        b->press();
      } else if (stats_.steps > 30 + 600) {
        std::fprintf(stderr, "busline: --click %s: no button there\n", path.c_str());
      } else {
        return;
      }
      ++next_click_;
    }
  }

  bool finish() {
    report();
#ifdef __EMSCRIPTEN__
    // Never a dead black page: a phone game that quits leaves.
    if (eng_.platform().quit_requested) web::leave();
#endif
    return false;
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
        case SDL_APP_WILLENTERBACKGROUND: put_away(true); break;
        case SDL_APP_DIDENTERFOREGROUND: set_suspended(false); break;
        case SDL_WINDOWEVENT:
          // Hidden (a browser tab or app put away), minimised, or another window taken to: a level
          // pauses as its pause button would, so it never runs on unseen, and shows paused when back.
          if (e.window.event == SDL_WINDOWEVENT_MINIMIZED || e.window.event == SDL_WINDOWEVENT_HIDDEN) put_away(true);
#ifndef __EMSCRIPTEN__
          // (A page's blur is no sign it is put away: a page hidden says so itself.)
          if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) put_away(false);
#endif
          if (e.window.event == SDL_WINDOWEVENT_RESTORED || e.window.event == SDL_WINDOWEVENT_SHOWN) set_suspended(false);
          break;
        default: pointer_.handle(e, layout_, window_size, to_pixels); break;
      }
    }
    if (eng_.platform().quit_requested) running_ = false;
  }

  // The game was put away; `unseen`: it cannot be seen at all, so nothing is drawn or heard either.
  void put_away(bool unseen) {
    if (eng_.scene()) engine::press_pause(*eng_.scene());
    if (unseen) set_suspended(true);
  }

  void set_suspended(bool on) {
    suspended_ = on;
    if (audio_) audio_->set_suspended(on);
  }

  // The sound device starts opening once the first frame is out, so that it takes nothing from the
  // start-up; once it is open the engine plays through it. The gamepads start then, as SDL starts
  // one subsystem at a time.
  void take_audio() {
    if (!late_ || frame_ == 0) return;
    late_->start();
    std::unique_ptr<engine::AudioBackend> opened = late_->take();
    if (!opened) return;
    late_ = nullptr;
    audio_ = dynamic_cast<SdlAudio*>(opened.get());
    if (audio_ && suspended_) audio_->set_suspended(true);
    eng_.set_audio(std::move(opened));
    start_gamepads();
  }

  // What the frame cost, for the view's dynamic scale. A software rasteriser draws at the swap; a
  // GPU's swap only waits for the display, which costs nothing. A GPU's own work is not seen on the
  // CPU (in the browser not at all), so a frame that missed the display's refresh, or the game's
  // rate, costs the whole time since the last.
  double frame_cost_ms(Uint64 start, Uint64 swap_start, Uint64 done) {
    const double f = static_cast<double>(freq_);
    double ms = static_cast<double>((caps_.software ? done : swap_start) - start) * 1000.0 / f;
    if (previous_start_) {
      const double interval = static_cast<double>(start - previous_start_) * 1000.0 / f;
      const double period = 1000.0 / (applied_rate_ > 0 ? applied_rate_ : display_hz());
      if (interval > 1.5 * period) ms = std::max(ms, interval);
    }
    previous_start_ = start;
    return ms;
  }

  int display_hz() {
    SDL_DisplayMode mode;
    return SDL_GetWindowDisplayMode(sdl_.window, &mode) == 0 && mode.refresh_rate > 0 ? mode.refresh_rate : 60;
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
#ifdef __EMSCRIPTEN__
      // A browser has no screen saver to stop: it keeps the screen on by a wake lock.
      web::keep_awake(applied_sleep_ == -1);
#endif
    }
  }

  // Waits out the rest of the frame, to the game's target rate or else the display's: where vsync
  // holds the loop back nothing is left to wait, and where it does not (a virtual display) the loop
  // sleeps instead of drawing frames nobody sees.
  void pace(Uint64 start, Uint64 freq) {
    double period = 0.0;
    if (applied_rate_ > 0) {
      period = 1.0 / applied_rate_;
    } else {
      period = 1.0 / display_hz();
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
    const double wall =
        std::max(static_cast<double>(SDL_GetPerformanceCounter() - wall_start_) / static_cast<double>(freq_), 1e-6);
    const double cpu = static_cast<double>(std::clock() - cpu_start_) / CLOCKS_PER_SEC;
    std::fprintf(stderr,
                 "busline: %ld frames, %ld steps; %.2f ms a frame (%.2f ms drawing and presenting), "
                 "%.0f objects drawn and %.0f culled a frame, quality %d; %.1f frames a second, CPU %.0f%% of a core; "
                 "the 3D view at %.2f of the window, tier %d's detail%s at the end\n",
                 stats_.frames, stats_.steps, stats_.work / n * 1000.0, stats_.render / n * 1000.0,
                 static_cast<double>(stats_.drawn) / n, static_cast<double>(stats_.culled) / n,
                 eng_.platform().quality_level, n / wall, cpu / wall * 100.0, renderer_->view_scale(),
                 renderer_->detail_level(), renderer_->shadows_dropped() ? ", no shadow map" : "");
  }

  const Options& opt_;
  std::size_t next_click_ = 0;
  std::optional<driving::LevelPilot> pilot_ = opt_.autoplay ? std::optional<driving::LevelPilot>(false) : std::nullopt;
  engine::Engine& eng_;
  SdlSession& sdl_;
  LateAudio* late_;
  SdlAudio* audio_ = nullptr;
  PointerInput pointer_;
  UiLayout layout_;
  FrameStats stats_;
  gl::Caps caps_;  // the renderer and the textures keep a reference to it for the whole run
  std::unique_ptr<TextureCache> textures_;
  std::unique_ptr<SceneRenderer> renderer_;
  std::unique_ptr<UiPainter> painter_;
  Uint64 freq_ = 1, last_ = 0, wall_start_ = 0;
  Uint64 previous_start_ = 0;  // of the last frame
  std::clock_t cpu_start_ = 0;
  double lag_ = kStep;  // the first frame steps at once: the splash hands over before anything is drawn
  int status_ = 0;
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
  tune_allocator();

  // Everything of a run in one place: the browser keeps it after run() returns. Members end in
  // reverse order: the loop, then the engine (its scene's sounds, then the mixer), then the GL
  // context and SDL.
  struct Session {
    Options opt;
    SdlSession sdl;
    std::unique_ptr<engine::Engine> eng;
    std::unique_ptr<Loop> loop;
  };
  auto session = std::make_unique<Session>();
  session->opt = opt;
  SdlSession& sdl = session->sdl;
  std::unique_ptr<engine::Engine>& eng = session->eng;
  engine::EngineConfig cfg;
  cfg.data_dir = opt.data_dir;
  cfg.store_path = opt.save;
  // No home folder known: nothing is written to a folder the player never chose.
  cfg.store_options.memory_only = opt.save.empty();
  if (!opt.save.empty()) cfg.outbox_path = opt.save.parent_path() / "analytics-outbox.jsonl";
  // A --set that names nothing is a bad command line, told before anything of SDL starts.
  for (const auto& set : opt.sets) {
    if (!state_field(set.first)) {
      std::fprintf(stderr, "busline: --set: %s is not a number in the game state\n", set.first.c_str());
      return 2;
    }
  }
  // The first scene's sources may play as it wakes: they play into a stand-in until the device,
  // opened after the first frame, is there.
  auto late_audio = std::make_unique<LateAudio>(&SdlAudio::open);
  LateAudio* late = late_audio.get();

  // The engine starts, the first scene loads and the game takes its first step (the splash hands
  // over to the main menu) on a worker while this thread loads the GL driver, which is most of a
  // start-up; the worker starts once SDL's video has, whose start it slowed on two cores. One thread
  // at a time uses the engine: this one again only once the worker is joined. What stops the start
  // is reported by then, before any error of the display.
  const bool step_ahead = opt.bench != Options::Bench::scene;
  int start_status = 0;
  std::string start_error;
  std::exception_ptr step_error;
  DecodedImages first_images;
  auto load_first = [&] {
    try {
      eng = std::make_unique<engine::Engine>(cfg);
    } catch (const std::exception& e) {
      start_status = 1;
      start_error = e.what();
      return;
    }
    auto platform = std::make_unique<WindowPlatform>();
    platform->memory_mb = opt.memory_mb;
    eng->set_platform(std::move(platform));
    eng->set_adverts(std::make_unique<WindowAdverts>());
    eng->set_audio(std::move(late_audio));
    const std::string first = !opt.scene.empty()           ? opt.scene
                              : eng->build().scenes.empty() ? std::string()
                                                            : eng->build().scenes.front();
    if (first.empty()) {
      start_status = 1;
      start_error = (opt.data_dir / "build.json").string() + " lists no scenes";
      return;
    }
    if (before_first_scene) before_first_scene();
    for (const auto& [name, value] : opt.sets) {
      const engine::FieldInfo* f = state_field(name);
      if (!f || !f->write_number(nullptr, value)) {
        start_status = 2;
        start_error = "--set: " + name + " is not a number in the game state";
        return;
      }
    }
    try {
      eng->load_now(first);
    } catch (const std::exception& e) {
      start_status = 1;
      start_error = e.what();
      return;
    }
    if (step_ahead) try {
        eng->step(kStep);
        if (eng->scene()) first_images = decode_shown_images(*eng->scene(), opt.data_dir);
      } catch (...) {
        step_error = std::current_exception();
      }
  };
  std::optional<FirstScene> loading;
  // A bad scene file is what is reported, with a display or without one (then it runs only now).
  auto joined = [&] {
    if (!loading) loading.emplace(load_first);
    loading->join();
    if (start_status == 0) return true;
    std::fprintf(stderr, "busline: %s\n", start_error.c_str());
    return false;
  };

  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    const std::string err = SDL_GetError();
    if (!joined()) return start_status;
    std::fprintf(stderr, "busline: cannot start SDL video: %s\n", err.c_str());
    return 1;
  }
#ifdef __EMSCRIPTEN__
  // WebGL2: OpenGL ES 3.0, whose shaders get the GLSL ES 3.00 prelude (Gl.cpp).
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
#else
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
#endif
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  // No depth buffer: the 3D view has its own off-screen one. A software rasteriser then draws the
  // window's flat layers (the picture scaled on, the UI) on a path several times faster.
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
  loading.emplace(load_first);
  // The driver loads here, the longest part of a start-up, while the worker is busy; the window
  // opens only once the first scene is known to be good.
  sdl.gl_loaded = SDL_GL_LoadLibrary(nullptr) == 0;
  if (!joined()) return start_status;
  if (SDL_DisplayMode mode; SDL_GetDesktopDisplayMode(0, &mode) == 0) {
    const auto [w, h] = fit_window(opt.width, opt.height, mode.w, mode.h);
    if (w != opt.width || h != opt.height)
      std::fprintf(stderr, "busline: the display is %dx%d: the window is %dx%d\n", mode.w, mode.h, w, h);
    opt.width = w;
    opt.height = h;
  }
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
  if (step_error) std::rethrow_exception(step_error);
  if (opt.bench == Options::Bench::scene) {
    // Measured with the sound as a run has it after its first moments.
    late->start();
    if (std::unique_ptr<engine::AudioBackend> opened = late->take(true)) eng->set_audio(std::move(opened));
    start_gamepads();
    return bench_scene(opt, *eng, sdl.window);
  }
  session->loop = std::make_unique<Loop>(session->opt, *eng, sdl, late, step_ahead);
  Loop& loop = *session->loop;
  if (!loop.start(std::move(first_images))) return loop.status();
#ifdef __EMSCRIPTEN__
  // The browser calls one frame per animation frame; the session lives as long as the page.
  web::attach(*eng, loop.layout());
  Session* kept = session.release();
  web::run_frames([kept] { return kept->loop->frame(); }, [kept] { return kept->loop->frames(); });
  return 0;
#else
  while (loop.frame()) {
  }
  return loop.status();
#endif
}

}  // namespace window
