// Hud: the heads-up display of both gameplay scenes: speed, level, the next stop and a minimap.
#pragma once
#include <glm/vec2.hpp>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Refs.h"
#include "engine/ui/Widgets.h"
#include "game/core/Route.h"

namespace engine {
template <class C>
class Describe;
}

// Sits on a child of the gameplay canvas, whose root carries the scene's controller. It reads the
// controller's bus and level and writes its own widgets; it switches nothing of the controller's.
// While the game holds the screen (loading, a staged scene, a cut, the fail, pause, victory or
// completion panels) its `shown` group is off.
class Hud : public engine::Component {
 public:
  static void describe(engine::Describe<Hud>& d);

  engine::ObjRef shown;  // everything the display draws
  engine::CompRef<engine::Text> speed;
  engine::ObjRef level_box;
  engine::CompRef<engine::Text> level;
  engine::CompRef<engine::Text> distance;
  engine::CompRef<engine::UiShape> arrow;
  engine::CompRef<engine::UiShape> map_route;
  engine::ObjRef map_bus;   // a UiRect with a UiShape, moved and turned on the map
  engine::ObjRef map_stop;  // a UiRect moved to the next stop on the map
  engine::ObjRef warning;   // shown while the bus is off the road

  // What the display shows, for scenarios: km/h, the level as the player counts it, metres to
  // the next stop (-1 when there is none) and whether the bus is off the road.
  int kmh = 0;
  int level_number = 0;
  int metres = -1;
  bool off_road = false;

  void update() override;

 private:
  struct Zone {
    engine::ObjectId id;
    float s;
  };
  struct Situation;
  template <class Controller>
  bool read(Controller& c, int level_no, Situation& out);
  void learn_level(engine::GameObject& level);
  void show_values(const Situation& now);

  engine::ObjectId level_id_ = 0;  // the level object the route and zones were read from
  game::Route route_;
  std::vector<std::pair<glm::vec2, glm::vec2>> lanes_;  // every road piece's ends, for off-road
  std::vector<float> lane_half_widths_;
  std::vector<Zone> zones_;
  glm::vec2 map_lo_{0.0f}, map_hi_{1.0f};
  float map_scale_ = 1.0f;
};
