// StreetWalkers: how many people the quality preset gives, and where on the pavements they start.
#include "game/props/StreetWalkers.h"

#include <cmath>
#include <glm/geometric.hpp>
#include <random>
#include <vector>

#include "driving/Street.h"
#include "engine/Engine.h"
#include "engine/data/Describe.h"
#include "engine/physics/PhysicsWorld.h"
#include "game/props/Walker.h"

namespace {
// Fills the pavements with people once, at start. The quality level sets a density, the summed
// length of the usable streets turns it into a head count, and each person gets a limited number
// of random draws of street, side and distance until a spot is clear. The person's Walker, if it
// has one, then receives that same spot and its own pace and seed.
constexpr float end_room = 8.0f;      // m from a street's ends where nobody starts
constexpr float least_pavement = 1.2f;
constexpr int tries = 16;             // places tried for each person
}  // namespace

void StreetWalkers::describe(engine::Describe<StreetWalkers>& d) {
  d.field("people", &StreetWalkers::people)
      .field("middle", &StreetWalkers::middle)
      .field("high", &StreetWalkers::high)
      .field("most", &StreetWalkers::most)
      .field("keep_clear", &StreetWalkers::keep_clear);
}

void StreetWalkers::start() {
  const int quality = engine::eng().platform().quality_level;
  // Quality 0 gives no density, so nobody is spawned.
  const float per_100m = quality >= 2 ? high : quality == 1 ? middle : 0.0f;
  if (per_100m <= 0.0f || people.size() == 0) return;
  std::vector<const driving::Street*> streets;
  float total = 0.0f;
  for (const driving::Street* st : driving::Street::all())
    if (st->is_live() && st->pavement >= least_pavement && st->length() > 2.0f * end_room) {
      streets.push_back(st);
      total += st->length();
    }
  if (streets.empty()) return;
  // With 850 m of streets and 4 people per 100 m this asks for 34, unless `most` is lower. It is
  // an upper limit: a person whose tries all fail is left out.
  const int count = std::min(most, static_cast<int>(std::lround(total / 100.0f * per_100m)));
  // Far-off placeholder: the first live "Player" replaces it, and with none found no spot counts
  // as too close.
  glm::vec3 bus(1e9f);
  scene().for_each_object([&](engine::GameObject& o) {
    if (bus.x > 1e8f && o.tag == "Player" && o.is_live()) bus = o.position();
  });
  // Seeded from the street length, so the same streets give the same sequence of draws on each
  // run.
  std::mt19937 random(static_cast<std::uint32_t>(std::lround(total * 10.0f)) + 11u);
  auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random); };
  for (int i = 0; i < count; ++i)
    for (int t = 0; t < tries; ++t) {
      // Longer streets are drawn in proportion to their length. For streets of 100 and 300 m, a
      // pick of 150 passes the first and lands in the second with 50 left. The last street is the
      // fallback if rounding leaves the pick past every length.
      float pick = uniform(0.0f, total);
      const driving::Street* st = streets.back();
      for (const driving::Street* c : streets) {
        if (pick < c->length()) {
          st = c;
          break;
        }
        pick -= c->length();
      }
      const int side = uniform(0.0f, 1.0f) < 0.5f ? 1 : -1;
      // The range can't be empty, since streets no longer than twice end_room were left out above.
      const float s = uniform(end_room, st->length() - end_room);
      const glm::vec3 at = st->at(s, static_cast<float>(side) * st->pavement_offset());
      if (glm::length(glm::vec3(at.x - bus.x, 0.0f, at.z - bus.z)) < keep_clear) continue;
      // Not inside a lamp post, a shelter or a wall that stands on the pavement.
      if (scene().physics().raycast(at + glm::vec3(0.0f, 2.2f, 0.0f), at + glm::vec3(0.0f, 0.3f, 0.0f), nullptr))
        continue;
      // Templates are taken in turn by person number, not at random.
      engine::GameObject& person = engine::spawn(people[static_cast<std::size_t>(i) % people.size()]);
      person.set_parent(&object());
      person.set_position(at);
      if (auto* w = person.get<Walker>()) {
        w->street = const_cast<engine::GameObject*>(&st->object());
        w->side = side;
        w->way = uniform(0.0f, 1.0f) < 0.5f ? 1 : -1;
        w->at = s;
        w->speed = uniform(1.2f, 1.5f);
        // From 1 to 100000, so never 0.
        w->seed = static_cast<int>(random() % 100000u) + 1;
        // Some stand a while before they set off.
        if (i % 4 == 3) w->stand(uniform(3.0f, 12.0f));
      }
      break;
    }
}

BUSLINE_COMPONENT(StreetWalkers)
