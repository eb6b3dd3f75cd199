// InstructionPanel: an instruction panel that the player can dismiss and that shrinks by itself.
#pragma once
#include <glm/vec2.hpp>
#include <string>

#include "engine/scene/Component.h"
#include "engine/scene/Refs.h"
#include "engine/ui/Widgets.h"

namespace engine {
template <class C>
class Describe;
}

// Sits on the panel. The game switches the panel on and off; this never does. After `seconds`
// of real time on screen, or at once when the player presses its OK (`Dismiss`), the panel is drawn
// as a one-line banner at the top instead. Each time the game switches it on it opens in full
// again, also when it is still on as the banner. While the game holds the screen (a staged scene,
// a cut, the end panels) the banner is not drawn; the panel stays on all the same.
class InstructionPanel : public engine::Component {
 public:
  static void describe(engine::Describe<InstructionPanel>& d);

  engine::CompRef<engine::Text> text;  // the message
  engine::ObjRef ok;                   // the OK button, off in the banner
  float seconds = 6.0f;
  // The banner sits in the top bar, between the display's top corners (level, CAM and pause).
  glm::vec2 banner_size{760.0f, 48.0f};
  glm::vec2 banner_offset{0.0f, 44.0f};
  float banner_font = 24.0f;
  bool banner = false;  // drawn as the banner now

  void on_enable() override;
  void on_shown_again() override;
  void update() override;
  void Dismiss();
  // The game has the screen (told each frame by the display): a banner is then not drawn.
  void set_covered(bool covered);
  bool drawn() const { return drawn_; }

  // The message cut to one short line: its first sentence, or its first words and "...".
  static std::string one_line(const std::string& message, std::size_t most = 56);

 private:
  void remember();
  void full();
  void shrink();
  void draw_as(bool drawn);

  bool remembered_ = false;
  bool covered_ = false;
  bool drawn_ = true;
  double shown_for_ = 0.0;
  glm::vec2 size_{0.0f}, offset_{0.0f}, text_size_{0.0f}, text_offset_{0.0f};
  float font_ = 0.0f;
  std::string message_, align_;
};
