// The window frame loop: a fixed 1/60 s engine step with a lag accumulator and capped catch-up,
// then one rendered frame of the 3D view and the UI. Long because the loop's phases (input, steps,
// --click, drawing, screenshots, pacing, the report) share the loop's state and its SDL session;
// what stands alone is in view/, gl/, ui/, audio/ and bench/.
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
#include "engine/core/RegularFile.h"
#include "engine/data/ClassRegistry.h"
#include "engine/data/SceneLoader.h"
#include "engine/store/SavedStore.h"
#include "engine/ui/BackKey.h"
#include "engine/ui/Widgets.h"
#include "frontends/window/WindowServices.h"
#include "frontends/window/Allocator.h"
#include "frontends/window/FrameHook.h"
#include "frontends/window/FramePace.h"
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
#include "frontends/window/ui/UiLook.h"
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
constexpr int kClickWaitSteps = 600;  // 10 s of game time: how long a --click waits for its button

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
    std::string error;
    const std::optional<std::string> text = engine::read_regular_file(*file, kMaxImageBytes, error);
    const std::vector<unsigned char> bytes = text ? std::vector<unsigned char>(text->begin(), text->end())
                                                  : std::vector<unsigned char>();
    // One that cannot be read is left to the cache, which tells of it when the frame asks.
    if (std::optional<Pixels> p = decode_image(bytes.data(), bytes.size())) {
      std::vector<Pixels> smaller = smaller_levels(*p);
      out.push_back({im->texture, std::move(*p), std::move(smaller)});
    }
  });
  return out;
}

struct FrameStats {
  long frames = 0;  // drawn and presented (a calm screen leaves some of the loop's out)
  long steps = 0;
  double work = 0.0;    // seconds spent on drawn frames, without waiting for the next one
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
  // `hook`: an observer of every frame (the render bench), or none.
  Loop(const Options& opt, engine::Engine& eng, SdlSession& sdl, LateAudio* late, bool stepped = false,
       FrameHook* hook = nullptr)
      : opt_(opt), eng_(eng), sdl_(sdl), late_(late), hook_(hook), lag_(stepped ? 0.0 : kStep) {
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
      // (The bench's shot of its last frame shows the scale it measured.)
      renderer_->set_adaptive(!opt_.fixed_scale && (!opt_.screenshot || hook_));
      painter_ = std::make_unique<UiPainter>(*textures_);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "busline: %s\n", e.what());
      status_ = 1;
      return false;
    }
#ifdef __EMSCRIPTEN__
    GLint alpha_bits = 0;
    glGetIntegerv(GL_ALPHA_BITS, &alpha_bits);
    canvas_alpha_ = alpha_bits > 0;
#endif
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
#ifdef __EMSCRIPTEN__
    // The browser calls at the display's rate; a calm screen's pace takes only some of the calls,
    // and the engine's steps catch up in the next one taken.
    if (!due()) return true;
#endif
    poll_events();
    if (!running_) return finish();
    if (suspended_) {
      // No GL calls in the background: wait for the app to come back.
      SDL_WaitEventTimeout(nullptr, 200);
      last_ = SDL_GetPerformanceCounter();
      lag_ = 0.0;
      previous_start_ = 0;
      return true;
    }
    if (hook_) {
      int w = 0, h = 0;
      SDL_GL_GetDrawableSize(sdl_.window, &w, &h);
      const FrameHook::Take take = hook_->next_frame(eng_, w, h);
      if (take == FrameHook::Take::unseen) return pass_unseen();
      if (take == FrameHook::Take::stop) {
        running_ = false;
        return finish();
      }
    }
    apply_platform_settings();
    take_audio();
    const Uint64 start = SDL_GetPerformanceCounter();
    const double interval_ms =
        previous_start_ ? static_cast<double>(start - previous_start_) * 1000.0 / static_cast<double>(freq_) : 0.0;
    previous_start_ = start;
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

    int dw = 0, dh = 0;
    SDL_GL_GetDrawableSize(sdl_.window, &dw, &dh);
    press_clicks(dw, dh);
    // A screenshot shows the state exactly as the last step left it.
    const bool shooting = opt_.screenshot && (hook_ ? hook_->shoot() : eng_.clock.unscaled + 1e-6 >= opt_.after);
    const float blend = shooting ? 1.0f : static_cast<float>(std::clamp(lag_ / kStep, 0.0, 1.0));
    int ww = 0, wh = 0;
    SDL_GetWindowSize(sdl_.window, &ww, &wh);
    // Drawable pixels per window point: the page's device pixel ratio in the browser, so the UI
    // keeps its controls finger-sized on a phone.
    layout_.build(eng_.scene(), dw, dh, eng_.clock.unscaled, ww > 0 ? static_cast<float>(dw) / static_cast<float>(ww) : 1.0f);
    painter_->set_notice(eng_.store().notice());
    // A run that takes a screenshot keeps the display's pace, so its shot comes at the step it did.
    const Mood mood = opt_.screenshot && !hook_ ? Mood::driving : mood_now();
    const double previous_period = period_;
    period_ = FramePace::period(mood, display_hz(), applied_rate_);
    FrameRecord record;
    record.steps = steps;
    record.covered = opaque_cover(layout_, dw, dh) >= 0;
    record.drawn = pace_.draw(mood, ui_look(layout_, pointer_, dw, dh, eng_.store().notice()), eng_.input.held,
                              shooting || opt_.bench == Options::Bench::startup);
    const Uint64 render_start = SDL_GetPerformanceCounter();
    record.step_ms = ms_between(start, render_start);
    if (!record.drawn) return undrawn(start, record);
    renderer_->draw(eng_.scene(), dw, dh, eng_.platform().quality_level, blend, record.covered,
                    view_tint_color(layout_, dw, dh),
                    [&] { painter_->prepare(layout_, pointer_, dw, dh, frame_, renderer_->tinted()); });
    const Uint64 view_done = end_pass();
    record.view_ms = ms_between(render_start, view_done);
    painter_->draw(layout_, pointer_, dw, dh, frame_, renderer_->tinted());
    const Uint64 ui_done = end_pass();
    record.ui_ms = ms_between(view_done, ui_done);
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
    if (canvas_alpha_) {
      // A page that composites the canvas with its alpha would show through where a frame left
      // alpha below 1 (blended UI, textures with alpha): the presented frame is made opaque. The
      // canvas is made without alpha (see run), so this full-window pass, which a software WebGL
      // pays as much for as for a quad over the window, is only a fallback.
      glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
      glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
      glClear(GL_COLOR_BUFFER_BIT);
      glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    }
#endif
    const Uint64 swap_start = SDL_GetPerformanceCounter();
    SDL_GL_SwapWindow(sdl_.window);
    if (bench_startup_done(opt_, eng_)) running_ = false;
    gl::release_compiler();
    const Uint64 done = end_pass();
    record.swap_ms = ms_between(ui_done, done);
    record.work_ms = ms_between(start, done);
    // Only the frames of a level being driven move the view's scale: a calm screen's, drawn after
    // the loop slept, pay for waking the rasteriser and have two or four times the budget, so they
    // would teach the scale nothing a level can use.
    if (mood == Mood::driving)
      renderer_->frame_cost(frame_cost_ms(start, swap_start, done, interval_ms, std::max(previous_period, period_)));
    stats_.render += static_cast<double>(done - render_start) / static_cast<double>(freq_);
    stats_.work += static_cast<double>(done - start) / static_cast<double>(freq_);
    ++stats_.frames;
    ++frame_;
    return frame_end(start, record);
  }

  int status() const { return status_; }
  long frames() const { return stats_.frames; }
  const UiLayout& layout() const { return layout_; }
  const SceneRenderer& renderer() const { return *renderer_; }

 private:
  // The --click buttons, pressed in order as a player would: the first from half a second in, each
  // once it is pressable (a menu opens behind its loading panel), never two in one frame, so a
  // click that loads a scene is followed in the scene it loads. One that is not pressable within
  // kClickWaitSteps of its turn ends the run with an error naming it.
  void press_clicks(int dw, int dh) {
    if (next_click_ >= opt_.clicks.size() || stats_.steps < 30 || !eng_.scene()) return;
    if (stats_.steps <= click_turn_) return;  // the last press's own step has not run yet
    const std::string& path = opt_.clicks[next_click_];
    std::string why;
    if (engine::Button* b = pressable(path, dw, dh, why)) {
      b->press();
      ++next_click_;
      click_turn_ = stats_.steps;
      return;
    }
    if (stats_.steps - std::max(click_turn_, 30L) > kClickWaitSteps) {
      std::fprintf(stderr, "busline: --click %s: not pressable after %d s: %s\n", path.c_str(), kClickWaitSteps / 60,
                   why.c_str());
      status_ = 1;
      running_ = false;
    }
  }

  // The button at `path` of the running scene if a player could press it now: live, interactable
  // and the control a finger at its centre reaches; otherwise null, with the reason in `why`.
  engine::Button* pressable(const std::string& path, int dw, int dh, std::string& why) {
    engine::GameObject* o = eng_.scene()->find_path(path);
    engine::Button* b = o ? o->get<engine::Button>() : nullptr;
    if (!o) why = "no object there in scene \"" + eng_.scene()->name() + "\"";
    else if (!b) why = "no button on " + o->path();
    else if (!b->is_live()) why = "the button is switched off";
    else if (!b->interactable) why = "the button is not interactable";
    if (!why.empty()) return nullptr;
    click_layout_.build(eng_.scene(), dw, dh);
    const int k = click_layout_.find(o->id());
    if (k < 0) {
      why = "the button is not on screen";
      return nullptr;
    }
    const std::vector<UiItem>& items = click_layout_.items();
    const glm::vec4 r = items[static_cast<std::size_t>(k)].rect;
    const glm::vec2 centre{r.x + r.z * 0.5f, r.y + r.w * 0.5f};
    const int h = click_layout_.hit(centre);
    if (h >= 0 && items[static_cast<std::size_t>(h)].id == o->id()) return b;
    why = "the button is covered";
    // Named by the topmost thing that catches the pointer there.
    for (std::size_t i = items.size(); i-- > 0;) {
      const glm::vec4 c = items[i].rect;
      if (items[i].blocks && centre.x >= c.x && centre.y >= c.y && centre.x < c.x + c.z && centre.y < c.y + c.w) {
        why += " by " + items[i].object->path();
        break;
      }
    }
    return nullptr;
  }

  bool finish() {
    report();
    if (hook_ && renderer_) hook_->finish(eng_, *renderer_);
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
  // rate, costs the whole time since the last. `interval_ms`: since the loop's last frame, drawn or
  // not (0 for none); `period`: the pace's, the longer of this frame's and the last's, so a calm
  // screen's 30 frames a second, or a step from it to the display's rate, is no miss.
  double frame_cost_ms(Uint64 start, Uint64 swap_start, Uint64 done, double interval_ms, double period) const {
    double ms = ms_between(start, caps_.software ? done : swap_start);
    if (interval_ms > 1.5 * period * 1000.0) ms = std::max(ms, interval_ms);
    return ms;
  }

  double ms_between(Uint64 from, Uint64 to) const {
    return static_cast<double>(to - from) * 1000.0 / static_cast<double>(freq_);
  }

  // The end of a pass of a drawn frame: waited for when the hook asks, so that its own cost shows.
  Uint64 end_pass() const {
    if (hook_ && hook_->wait_for_passes()) glFinish();
    return SDL_GetPerformanceCounter();
  }

  // What the screen does, for the pace: the player has the bus while a live bus is tagged
  // "Player", its controls are live and the game's time runs.
  Mood mood_now() {
    engine::Scene* scene = eng_.scene();
    if (!scene || eng_.clock.time_scale <= 0.0f || !driving::find_player(*scene)) return Mood::still;
    return driving::controls_live() ? Mood::driving : Mood::staged;
  }

  // A frame the pace leaves undrawn: the steps were taken, the picture stays as it was.
  bool undrawn(Uint64 start, FrameRecord& record) {
    record.work_ms = ms_between(start, SDL_GetPerformanceCounter());
    return frame_end(start, record);
  }

  bool frame_end(Uint64 start, const FrameRecord& record) {
    if (hook_ && !hook_->frame_done(record, eng_, *renderer_, layout_)) running_ = false;
#ifndef __EMSCRIPTEN__
    pace(start, freq_);
#else
    (void)start;
#endif
    return running_ || finish();
  }

  // A frame the hook takes unseen: one engine step, nothing drawn, no wait; the clock of the next
  // frame seen starts afresh.
  bool pass_unseen() {
    eng_.step(kStep);
    ++stats_.steps;
    if (eng_.platform().quit_requested) running_ = false;
    last_ = SDL_GetPerformanceCounter();
    lag_ = 0.0;
    previous_start_ = 0;
    return running_ || finish();
  }

#ifdef __EMSCRIPTEN__
  // Whether this animation frame is one the pace takes: a driving frame always; a calm screen's
  // once its period has passed, less a few milliseconds for the browser's frames' jitter.
  bool due() const {
    if (!previous_start_ || period_ <= 1.0 / display_hz() + 1e-4) return true;
    return ms_between(previous_start_, SDL_GetPerformanceCounter()) + 4.0 >= period_ * 1000.0;
  }
#endif

  int display_hz() const {
    SDL_DisplayMode mode;
    return SDL_GetWindowDisplayMode(sdl_.window, &mode) == 0 && mode.refresh_rate > 0 ? mode.refresh_rate : 60;
  }

  // The platform settings a scene may change: frame rate and screen sleep.
  void apply_platform_settings() {
    const engine::Platform& p = eng_.platform();
    if (p.target_frame_rate != applied_rate_) {
      applied_rate_ = p.target_frame_rate;
#ifndef __EMSCRIPTEN__
      // -1 and 0 mean the platform's default: follow the display.
      SDL_GL_SetSwapInterval(applied_rate_ > 0 ? 0 : 1);
#endif
      // (In the browser the loop stays on the animation frames, which the pace takes or leaves:
      // a swap interval of 0 there would run it on timers as fast as they fire.)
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

  // Waits out the rest of the frame, to the pace's period (the game's target rate or else the
  // display's, or a calm screen's): where vsync holds the loop back nothing is left to wait, and
  // where it does not (a virtual display) the loop sleeps instead of drawing frames nobody sees.
  void pace(Uint64 start, Uint64 freq) {
    const double period = period_;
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
  long click_turn_ = 0;   // the step count when the last --click was pressed
  UiLayout click_layout_;  // the UI as it stands when a --click is tried, whatever was drawn
  std::optional<driving::LevelPilot> pilot_ = opt_.autoplay ? std::optional<driving::LevelPilot>(false) : std::nullopt;
  engine::Engine& eng_;
  SdlSession& sdl_;
  LateAudio* late_;
  SdlAudio* audio_ = nullptr;
  FrameHook* hook_;
  FramePace pace_;
  double period_ = 1.0 / 60.0;  // seconds from this frame of the loop to the next, as the pace set it
#ifdef __EMSCRIPTEN__
  bool canvas_alpha_ = false;  // the canvas was made with alpha after all: each frame is made opaque
#endif
  PointerInput pointer_;
  UiLayout layout_;
  FrameStats stats_;
  gl::Caps caps_;  // the renderer and the textures keep a reference to it for the whole run
  std::unique_ptr<TextureCache> textures_;
  std::unique_ptr<SceneRenderer> renderer_;
  std::unique_ptr<UiPainter> painter_;
  Uint64 freq_ = 1, last_ = 0, wall_start_ = 0;
  Uint64 previous_start_ = 0;  // of the loop's last frame, drawn or not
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
    std::unique_ptr<FrameHook> hook;  // the render bench's, watching the loop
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
    try {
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
  // An opaque canvas: the page never shows through a frame's alpha, so no pass has to make it 1.
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0);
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
  // A bench's scene run is the game's own loop, as a player gets it, watched frame by frame.
  if (opt.bench == Options::Bench::scene) session->hook = scene_bench(session->opt);
  session->loop = std::make_unique<Loop>(session->opt, *eng, sdl, late, true, session->hook.get());
  Loop& loop = *session->loop;
  if (!loop.start(std::move(first_images))) return loop.status();
#ifdef __EMSCRIPTEN__
  // The browser calls one frame per animation frame; the session lives as long as the page.
  web::attach(*eng, loop.layout(), loop.renderer());
  Session* kept = session.release();
  web::run_frames([kept] { return kept->loop->frame(); }, [kept] { return kept->loop->frames(); });
  return 0;
#else
  while (loop.frame()) {
  }
  return session->hook ? std::max(loop.status(), session->hook->status()) : loop.status();
#endif
}

}  // namespace window
