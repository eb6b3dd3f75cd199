// The mouse, touches, keyboard and gamepad turned into what the engine and the driving package
// read: the primary pointer and "Mouse X", button clicks, slider drags, held drive buttons and
// the keyboard's share of the drive input.
#pragma once
#include <SDL.h>

#include <array>
#include <glm/vec2.hpp>
#include <vector>

#include "engine/scene/Refs.h"

namespace engine {
class Engine;
}

namespace window {

class UiLayout;

class PointerInput {
 public:
  PointerInput();
  ~PointerInput();

  // `to_pixels` turns window coordinates into the drawable pixels the layout uses.
  void handle(const SDL_Event& e, const UiLayout& layout, glm::vec2 window_size, glm::vec2 to_pixels);
  // Before each engine step: the next pointer change, the clicks and drags, the drive controls.
  void before_step(engine::Engine& eng, const UiLayout& layout);
  // After each step: this step's edges and motion are used up.
  void after_step(engine::Engine& eng);

  // A button shown pressed: held down by some pointer that is still over it.
  bool is_pressed(engine::ObjectId button, const UiLayout& layout) const;

 private:
  struct Pointer {
    bool in_use = false;
    bool down = false;
    bool mouse = false;
    SDL_FingerID finger = 0;
    glm::vec2 pos{0.0f};
    engine::ObjectId pressed = 0;  // the button it went down on
    engine::ObjectId slider = 0;   // the slider it drags
  };
  Pointer* slot(bool mouse, SDL_FingerID finger, bool create);
  void down(Pointer& p, glm::vec2 pos, const UiLayout& layout);
  void up(Pointer& p, glm::vec2 pos, const UiLayout& layout);
  void move(Pointer& p, glm::vec2 pos, float dx_reference);
  void push_edge(bool went_down);
  void read_keyboard_and_pad();

  std::array<Pointer, 11> pointers_{};  // the mouse and up to ten fingers
  int primary_ = -1;                   // the pointer the engine's input follows
  // Primary pointer edges not yet given to a step, in order: true down, false up.
  std::array<bool, 8> edges_{};
  int edge_count_ = 0;
  float motion_ = 0.0f;  // "Mouse X" gathered since the last step
  glm::vec2 primary_pos_{0.0f};
  std::vector<engine::ObjectId> clicks_;
  SDL_GameController* pad_ = nullptr;
};

}  // namespace window
