// The traffic flow: how many cars the quality preset gives, and where along the streets they start.
#include "driving/TrafficFlow.h"

#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <random>
#include <vector>

#include "driving/Street.h"
#include "driving/TrafficDriver.h"
#include "engine/Engine.h"
#include "engine/data/Describe.h"

namespace driving {

namespace {
constexpr float end_room = 15.0f;  // m from a street's ends where no car starts
// If none of these places suits, the car is left out, so a level short of room starts with fewer
// cars than asked for.
constexpr int tries = 24;          // places tried for each car

glm::vec3 flat(glm::vec3 v) { return {v.x, 0.0f, v.z}; }
}  // namespace

void TrafficFlow::describe(engine::Describe<TrafficFlow>& d) {
  d.field("cars", &TrafficFlow::cars)
      .field("middle", &TrafficFlow::middle)
      .field("high", &TrafficFlow::high)
      .field("spacing", &TrafficFlow::spacing)
      .field("keep_clear", &TrafficFlow::keep_clear);
}

void TrafficFlow::update() {
  const float dt = static_cast<float>(engine::delta_time());
  // The time adds up over frames, so waiting cars are asked to come back about twice a second, not
  // every frame.
  if ((since_ += dt) < 0.5f) return;
  since_ = 0.0f;
  for (TrafficDriver* d : TrafficDriver::all())
    if (d->waiting()) d->come_back();
}

void TrafficFlow::start() {
  const int quality = engine::eng().platform().quality_level;
  const int count = quality >= 2 ? high : quality == 1 ? middle : 0;
  if (count <= 0 || cars.size() == 0) return;
  std::vector<const Street*> streets;
  float total = 0.0f;
  for (const Street* st : Street::all())
    if (st->is_live() && st->length() > 2.0f * end_room) {
      // A street of 30 m or less is left out, which keeps the range that the start places are
      // drawn from below from being empty.
      streets.push_back(st);
      total += st->length();
    }
  if (streets.empty()) return;
  // The far-off value means no bus found yet: the search keeps the first live match, and with none
  // the keep_clear test passes everywhere.
  glm::vec3 bus(1e9f);
  scene().for_each_object([&](engine::GameObject& o) {
    if (bus.x > 1e8f && o.tag == "Player" && o.is_live()) bus = o.position();
  });
  // The same level always starts with the same traffic.
  std::mt19937 random(static_cast<std::uint32_t>(std::lround(total * 10.0f)) + 7u);
  struct Placed {
    const Street* st;
    int way;
    float s;
  };
  std::vector<Placed> placed;
  for (int i = 0; i < count; ++i) {
    for (int t = 0; t < tries; ++t) {
      // One draw over the summed lengths makes a street's chance follow its length. With streets
      // of 100 m and 300 m, a pick of 250 passes the first and lands in the second. The last
      // street is the fallback if rounding leaves the pick past them all.
      float pick = std::uniform_real_distribution<float>(0.0f, total)(random);
      const Street* st = streets.back();
      for (const Street* c : streets) {
        if (pick < c->length()) {
          st = c;
          break;
        }
        pick -= c->length();
      }
      const int way = i % 2 == 0 ? -1 : 1;  // both lanes: the first comes at the bus
      const float s = std::uniform_real_distribution<float>(end_room, st->length() - end_room)(random);
      const glm::vec3 at = st->at(s, static_cast<float>(way) * st->lane_offset());
      if (glm::length(flat(at - bus)) < keep_clear) continue;
      bool crowded = false;
      // Only cars of the same street and direction count, so two cars in opposite lanes may start
      // side by side.
      for (const Placed& p : placed)
        if (p.st == st && p.way == way && std::fabs(p.s - s) < spacing) crowded = true;
      if (crowded) continue;
      placed.push_back({st, way, s});
      glm::vec3 dir;
      st->at(s, 0.0f, &dir);
      // The street's direction follows its points, so a car driving against them needs it reversed
      // before its heading is worked out.
      dir *= static_cast<float>(way);
      engine::GameObject& car = engine::spawn(cars[static_cast<std::size_t>(i) % cars.size()]);
      car.set_local_position(at + glm::vec3(0.0f, 0.3f, 0.0f));
      // The turn about the upright axis takes the car's +z nose onto dir: a street along +x gives
      // atan2(1, 0), a quarter turn.
      car.set_local_rotation(glm::angleAxis(std::atan2(dir.x, dir.z), glm::vec3(0.0f, 1.0f, 0.0f)));
      if (auto* driver = car.get<TrafficDriver>()) {
        driver->street = const_cast<engine::GameObject*>(&st->object());
        driver->way = way;
        driver->speed = st->speed;
      }
      break;
    }
  }
}

}  // namespace driving
