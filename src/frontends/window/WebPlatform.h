// The few browser-only parts of the window front end: the page's frame callback, saves kept in
// IndexedDB, the tilt sensor, the page's back button and lifecycle, the device's memory and the page's
// test hooks.
#pragma once
#ifdef __EMSCRIPTEN__
#include <functional>
#include <string>

namespace engine {
class Engine;
}
namespace window {
class SceneRenderer;
class UiLayout;
}

namespace window::web {

// Calls `frame` once per animation frame until it returns false; returns at once. `frames` counts
// the frames presented, for the page's frame-rate readout.
void run_frames(std::function<bool()> frame, std::function<long()> frames);

// The engine, the UI layout and the 3D view the page's back button, tilt sensor, lifecycle and test
// hooks reach; every saved write is then followed by a copy to IndexedDB.
void attach(engine::Engine& eng, const UiLayout& layout, const SceneRenderer& view);

// Keeps the screen on (a screen wake lock, asked for again whenever the page shows) or lets it sleep.
void keep_awake(bool on);

// The game quit: the page leaves (back out of its history) or starts over at its tap-to-start screen.
void leave();

// navigator.deviceMemory in MB where the browser tells it, else 4096.
int device_memory_mb();

// Opens the address in a new browser tab.
void open_url(const std::string& url);

}  // namespace window::web
#endif
