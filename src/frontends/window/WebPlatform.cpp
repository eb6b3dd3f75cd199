// The browser-only parts of the window front end; their JavaScript half is web/platform.js.
#ifdef __EMSCRIPTEN__
#include "frontends/window/WebPlatform.h"

#include <SDL.h>
#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "driving/Driving.h"
#include "driving/TiltSensor.h"
#include "engine/Engine.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/Scene.h"
#include "engine/store/SavedStore.h"
#include "engine/store/WriteHook.h"
#include "engine/ui/BackKey.h"
#include "frontends/window/ui/UiLayout.h"
#include "frontends/window/view/SceneRenderer.h"

extern "C" {
// web/platform.js
void busline_js_sync_saves();
int busline_js_device_memory_mb();
void busline_js_keep_awake(int on);
void busline_js_leave();
void busline_js_open_url(const char* url);
}

namespace window::web {

namespace {

engine::Engine* g_engine = nullptr;
const UiLayout* g_layout = nullptr;
const SceneRenderer* g_view = nullptr;
std::function<bool()> g_frame;
std::function<long()> g_frames;

void one_frame() {
  if (!g_frame()) emscripten_cancel_main_loop();
}

// What the loop hears when a window is hidden or shown: it pauses a level, holds the sound and
// draws nothing while hidden.
void tell_loop(Uint8 what) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = what;
  SDL_PushEvent(&e);
}

engine::GameObject* vehicle() {
  engine::GameObject* found = nullptr;
  if (g_engine && g_engine->scene())
    g_engine->scene()->for_each_object([&](engine::GameObject& o) {
      if (!found && o.tag == "Player" && o.is_live()) found = &o;
    });
  return found;
}

}  // namespace

void run_frames(std::function<bool()> frame, std::function<long()> frames) {
  g_frame = std::move(frame);
  g_frames = std::move(frames);
  // 0: the browser's own rate (requestAnimationFrame); no simulated endless loop, run() returns.
  emscripten_set_main_loop(one_frame, 0, 0);
}

void attach(engine::Engine& eng, const UiLayout& layout, const SceneRenderer& view) {
  g_engine = &eng;
  g_layout = &layout;
  g_view = &view;
  engine::after_write_hook() = [] { busline_js_sync_saves(); };
  busline_js_sync_saves();  // a store found damaged at start was moved aside: keep that too
}

int device_memory_mb() { return busline_js_device_memory_mb(); }

void keep_awake(bool on) { busline_js_keep_awake(on ? 1 : 0); }

void leave() { busline_js_leave(); }

void open_url(const std::string& url) { busline_js_open_url(url.c_str()); }

}  // namespace window::web

// Called from the page.
extern "C" {

// The browser's back button: what Escape and Android's back key do.
EMSCRIPTEN_KEEPALIVE void busline_back() {
  if (window::web::g_engine && window::web::g_engine->scene()) engine::press_back(*window::web::g_engine->scene());
}

// The device's tilt as the browser reports gravity along the screen's x axis (m/s²), landscape.
EMSCRIPTEN_KEEPALIVE void busline_tilt(float sideways) {
  // About 35 degrees of tilt steers fully.
  driving::TiltSensor::reading(sideways / 5.6f);
}

// The page is put away (hidden, left for another page, frozen): a level pauses now, as the back key
// would, since a page left or frozen runs no more frames to hear of it; the loop is told to rest,
// the store's log is taken into its file, and the saves are copied out once more.
EMSCRIPTEN_KEEPALIVE void busline_put_away() {
  if (window::web::g_engine && window::web::g_engine->scene()) engine::press_pause(*window::web::g_engine->scene());
  window::web::tell_loop(SDL_WINDOWEVENT_HIDDEN);
  if (window::web::g_engine) window::web::g_engine->store().sync();
  busline_js_sync_saves();
}

// The page is back in view.
EMSCRIPTEN_KEEPALIVE void busline_come_back() { window::web::tell_loop(SDL_WINDOWEVENT_SHOWN); }

// Another tab or window took the saves over: a level pauses and this copy runs no more frames.
EMSCRIPTEN_KEEPALIVE void busline_stop() {
  if (window::web::g_engine && window::web::g_engine->scene()) engine::press_pause(*window::web::g_engine->scene());
  emscripten_pause_main_loop();
}

EMSCRIPTEN_KEEPALIVE long busline_frames() { return window::web::g_frames ? window::web::g_frames() : 0; }

// ---- test hooks (the page offers them with ?test in its address) ----

// The running scene's name.
EMSCRIPTEN_KEEPALIVE const char* busline_test_scene() {
  static std::string name;
  name = window::web::g_engine && window::web::g_engine->scene() ? window::web::g_engine->scene()->name() : "";
  return name.c_str();
}

// The bus's speed in km/h, as its controller reports it; -1 with no bus.
EMSCRIPTEN_KEEPALIVE double busline_test_speed() {
  engine::GameObject* v = window::web::vehicle();
  const auto* vc = v ? v->get<driving::VehicleController>() : nullptr;
  return vc ? vc->current_speed() : -1.0;
}

// The bus's distance from where it stood at the first call since the scene loaded.
EMSCRIPTEN_KEEPALIVE double busline_test_moved() {
  static std::string scene;
  static glm::vec3 from{};
  engine::GameObject* v = window::web::vehicle();
  if (!v) return -1.0;
  if (scene != busline_test_scene()) {
    scene = busline_test_scene();
    from = v->position();
  }
  return glm::length(v->position() - from);
}

EMSCRIPTEN_KEEPALIVE int busline_test_saved_int(const char* key) {
  return window::web::g_engine ? window::web::g_engine->store().get_int(key) : 0;
}

// A saved write as the game makes one (a test sees where it goes).
EMSCRIPTEN_KEEPALIVE void busline_test_save_int(const char* key, int value) {
  if (window::web::g_engine) window::web::g_engine->store().set_int(key, value);
}

// What the 3D view draws at now, as JSON: its scale of the canvas, whose tier's detail, whether it
// gave up the sun's shadows and whether it has settled.
EMSCRIPTEN_KEEPALIVE const char* busline_test_view() {
  static std::string out;
  const window::SceneRenderer* v = window::web::g_view;
  if (!v) return "{}";
  out = "{\"scale\":" + std::to_string(v->view_scale()) + ",\"detail\":" + std::to_string(v->detail_level()) +
        ",\"shadowsDropped\":" + (v->shadows_dropped() ? "true" : "false") +
        ",\"settled\":" + (v->view_settled() ? "true" : "false") + "}";
  return out.c_str();
}

// The bus enters the nearest live trigger tagged `tag`, as driving into it would; 0 if there is none.
EMSCRIPTEN_KEEPALIVE int busline_test_enter(const char* tag) {
  engine::GameObject* v = window::web::vehicle();
  if (!v) return 0;
  engine::GameObject* nearest = nullptr;
  float best = 0.0f;
  window::web::g_engine->scene()->for_each_object([&](engine::GameObject& o) {
    if (o.tag != tag || !o.is_live() || &o == v) return;
    const float d = glm::length(o.position() - v->position());
    if (!nearest || d < best) {
      nearest = &o;
      best = d;
    }
  });
  if (!nearest) return 0;
  engine::deliver_contact(*v, *nearest, engine::Contact::trigger_enter);
  return 1;
}

// The controls on screen as JSON, [{"name":..,"x":..,"y":..,"w":..,"h":..}] in canvas pixels, top
// first, for a test to tap them where a player would.
EMSCRIPTEN_KEEPALIVE const char* busline_test_controls() {
  static std::string out;
  out = "[";
  if (window::web::g_layout) {
    const auto& items = window::web::g_layout->items();
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
      if (!it->object || (!it->button && !it->drive && !it->slider)) continue;
      std::string name;
      for (char c : it->object->name())
        if (c != '"' && c != '\\' && static_cast<unsigned char>(c) >= 0x20) name += c;
      if (out.size() > 1) out += ",";
      out += "{\"name\":\"" + name + "\",\"x\":" + std::to_string(it->rect.x) + ",\"y\":" + std::to_string(it->rect.y) +
             ",\"w\":" + std::to_string(it->rect.z) + ",\"h\":" + std::to_string(it->rect.w) + "}";
    }
  }
  out += "]";
  return out.c_str();
}

}  // extern "C"
#endif
