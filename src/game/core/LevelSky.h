// LevelSky: a level's time of day, its sky and light, set while the level is on.
#pragma once
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>
#include <string>

#include "engine/scene/Component.h"
#include "engine/scene/Refs.h"

namespace engine {
template <class C>
class Describe;
}

// The level builder puts one on a level with a "time" or a "kit". It sets the scene's sky, light
// and fog when the level is switched on, which the game does before its own sky switches (a night
// that falls, a snow sky), so those still win; switching the level off gives back what it found,
// unless something has changed it since. A day leaves the scene's own sky as it is, and so does
// the low device tier (only the fog is set there).
class LevelSky : public engine::Component {
 public:
  static void describe(engine::Describe<LevelSky>& d);
  engine::MaterialRef sky;   // none: leave the scene's sky
  glm::vec4 ambient{0.0f};   // alpha 0: leave the scene's ambient as it is
  glm::vec2 fog{0.0f};       // start and end in metres; 0: leave the scene's fog
  std::string backdrop;      // the far land round the place; "": leave the scene's
  std::string lights;        // the child holding the lamps' pools of light, shown only where the sky is ours to set

  void on_enable() override;
  void on_disable() override;

 private:
  std::string found_sky_;
  glm::vec4 found_ambient_{0.0f};
  glm::vec2 found_fog_{0.0f};
  std::string found_backdrop_;
  bool set_light_ = false;  // sky and ambient set when switched on (not on the low tier)
};
