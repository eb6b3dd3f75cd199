// How often the window's loop runs and which of its frames are drawn: a level the player drives at
// the display's rate, a calm screen at a battery's pace.
#pragma once
#include <cstdint>

namespace window {

// What the screen is doing this frame, as the pace sees it.
enum class Mood {
  driving,  // the player has the bus and the game's time runs
  staged,   // a level's staged scene or panel over a running level: the bus is not the player's
  still,    // menus, loading panels, a paused level: little changes but the UI and a menu's backdrop
};

// A driving frame is drawn every refresh of the display. Staged and still screens run the loop at
// kCalmRate; a staged screen draws each of those frames (its camera and passengers move), a still
// one only those whose UI changed, those in which a pointer is down, and every kStillEvery-th for the
// 3D view's own motion (a menu's turning backdrop). The engine's fixed step is not the pace's
// business: the loop takes as many steps as the time since its last frame holds.
class FramePace {
 public:
  static constexpr double kCalmRate = 30.0;  // frames a second of the loop on a calm screen
  static constexpr int kStillEvery = 2;      // a still screen's 3D view at 15 frames a second

  // Seconds from one frame of the loop to the next: the display's refresh or the game's target
  // rate (0 or less: none) while driving, never faster than kCalmRate otherwise.
  static double period(Mood mood, double display_hz, int target_rate);

  // Whether this frame of the loop draws. `look`: what the UI shows (see ui_look), `held`: a
  // pointer is down, `forced`: it must (a screenshot, a frame a caller waits for).
  bool draw(Mood mood, std::uint64_t look, bool held, bool forced = false);

 private:
  bool drawn_ = false;  // a frame was drawn since the start
  std::uint64_t look_ = 0;  // of the last drawn frame
  int undrawn_ = 0;  // frames since the last drawn one
};

}  // namespace window
