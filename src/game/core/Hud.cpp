// Hud: finds the route and stops of the level in play once, then shows the bus against them.
#include "game/core/Hud.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <string>

#include "driving/Driving.h"
#include "engine/data/Describe.h"
#include "engine/render/Render.h"
#include "game/core/InstructionPanel.h"
#include "game/front_end/LevelSelection.h"
#include "game/front_end/LevelSelection1.h"
#include "game/pick_drop_mode/Gameplay2.h"
#include "game/track_mode/Gameplay1.h"

namespace {

// The arrow looks this far along the route, so it leads round bends instead of through houses.
constexpr float kLookAhead = 25.0f;
// A stop stays "next" until the bus is this far past it (zones are several metres long).
constexpr float kPassed = 4.0f;
// Beyond this from the route, distances are counted straight to the stop.
constexpr float kNearRoute = 15.0f;
// The bus's centre this far outside a road's edge: more than half the bus is off it.
constexpr float kOffRoad = 1.0f;

glm::vec2 ground(const glm::vec3& p) { return {p.x, p.z}; }

bool live(const engine::ObjRef& r) {
  engine::GameObject* o = r.get();
  return o && o->is_live();
}

// The stops the display leads to.
bool is_stop(const std::string& tag) { return tag == "Pick" || tag == "Drop" || tag == "Complete"; }

}  // namespace

struct Hud::Situation {
  engine::GameObject* bus = nullptr;
  engine::GameObject* level = nullptr;
  engine::GameObject* panels = nullptr;  // the instruction panels, one a child
  int level_no = 0;
  bool held = true;  // the game has the screen
};

void Hud::describe(engine::Describe<Hud>& d) {
  d.field("shown", &Hud::shown)
      .field("speed", &Hud::speed)
      .field("level_box", &Hud::level_box)
      .field("level", &Hud::level)
      .field("distance", &Hud::distance)
      .field("arrow", &Hud::arrow)
      .field("map_route", &Hud::map_route)
      .field("map_bus", &Hud::map_bus)
      .field("map_stop", &Hud::map_stop)
      .field("warning", &Hud::warning)
      .field("kmh", &Hud::kmh)
      .field("level_number", &Hud::level_number)
      .field("metres", &Hud::metres)
      .field("off_road", &Hud::off_road);
}

template <class Controller>
bool Hud::read(Controller& c, int level_no, Situation& out) {
  out.level_no = level_no;
  out.bus = c.MyPlayer.get();
  out.panels = c.InstructionPannels.get();
  if (level_no >= 0 && static_cast<std::size_t>(level_no) < c.Levels.size()) out.level = c.Levels[static_cast<std::size_t>(level_no)].get();
  const bool panel_up = live(c.start_Loading) || live(c.black_panel) || live(c.loose) || live(c.failp) ||
                        live(c.pausep) || live(c.victory) || live(c.completep) || live(c.advertisementpannel);
  // Staged scenes take the driving controls away; the display goes with them.
  out.held = panel_up || !live(c.allconttrol) || !out.bus || !out.bus->is_live();
  return true;
}

void Hud::learn_level(engine::GameObject& level) {
  level_id_ = level.id();
  lanes_.clear();
  lane_half_widths_.clear();
  zones_.clear();
  std::vector<glm::vec2> centre;
  bool have_route = false;
  // Road pieces: "Roads/Road<k>/Lane<i>", each a box along its heading, as long as its piece.
  if (engine::GameObject* roads = level.find_child("Roads")) {
    for (engine::GameObject* road : roads->children()) {
      std::vector<glm::vec2> pts;
      for (engine::GameObject* piece : road->children()) {
        if (piece->name().rfind("Lane", 0) != 0) continue;
        const auto* r = piece->get<engine::Renderer>();
        if (!r) continue;
        const glm::vec3 f = piece->rotation() * glm::vec3(0.0f, 0.0f, 1.0f);
        const glm::vec2 fwd = glm::length(ground(f)) > 0.0f ? glm::normalize(ground(f)) : glm::vec2(0.0f, 1.0f);
        const glm::vec2 mid = ground(piece->position());
        const float half_len = r->size.z * piece->local_scale().z * 0.5f;
        const glm::vec2 a = mid - fwd * half_len, b = mid + fwd * half_len;
        lanes_.push_back({a, b});
        lane_half_widths_.push_back(r->size.x * piece->local_scale().x * 0.5f);
        if (pts.empty()) pts.push_back(a);
        pts.push_back(b);
      }
      if (!have_route && pts.size() >= 2) {
        centre = pts;
        have_route = true;
      }
    }
  }
  route_ = game::Route(centre);
  // Every stop of the level, also those still switched off: a later part of the level shows them.
  std::vector<engine::GameObject*> todo{&level};
  while (!todo.empty()) {
    engine::GameObject* o = todo.back();
    todo.pop_back();
    if (is_stop(o->tag)) zones_.push_back({o->id(), route_.project(ground(o->position())).s});
    for (engine::GameObject* c : o->children()) todo.push_back(c);
  }
  std::sort(zones_.begin(), zones_.end(), [](const Zone& a, const Zone& b) { return a.s < b.s; });
  // The map shows every road, fitted into its square with a margin.
  bool first = true;
  for (const auto& [a, b] : lanes_)
    for (glm::vec2 p : {a, b}) {
      map_lo_ = first ? p : glm::min(map_lo_, p);
      map_hi_ = first ? p : glm::max(map_hi_, p);
      first = false;
    }
  const glm::vec2 span = glm::max(map_hi_ - map_lo_, glm::vec2(1.0f));
  map_scale_ = 0.84f / std::max(span.x, span.y);
  if (auto* shape = map_route.get()) {
    shape->points.items().clear();
    auto to_map = [&](glm::vec2 p) {
      const glm::vec2 c = (map_lo_ + map_hi_) * 0.5f;
      return glm::vec2(0.5f + (p.x - c.x) * map_scale_, 0.5f - (p.y - c.y) * map_scale_);
    };
    for (glm::vec2 p : route_.points()) shape->points.items().push_back(to_map(p));
  }
}

void Hud::update() {
  Situation now;
  bool found = false;
  for (engine::GameObject* o = object().parent(); o && !found; o = o->parent()) {
    if (auto* g1 = o->get<Gameplay1>()) {
      found = read(*g1, LevelSelection1::LevelNo, now);
      if (level_box.get()) level_box->set_active(true);
    } else if (auto* g2 = o->get<Gameplay2>()) {
      found = read(*g2, LevelSelection::LevelNo, now);
      // The mode shows its own level number.
      if (level_box.get()) level_box->set_active(false);
    }
  }
  const bool show = found && !now.held;
  if (shown.get() && shown->active_self() != show) shown->set_active(show);
  // A banner steps aside with the display: a staged scene's cut or an end panel has the screen.
  if (now.panels)
    for (engine::GameObject* p : now.panels->children())
      if (auto* ip = p->get<InstructionPanel>()) ip->set_covered(now.held);
  if (!found || !now.bus) return;
  if (now.level && now.level->id() != level_id_) learn_level(*now.level);
  show_values(now);
}

void Hud::show_values(const Situation& now) {
  engine::GameObject& bus = *now.bus;
  const auto* vc = bus.get<driving::VehicleController>();
  kmh = vc ? static_cast<int>(std::lround(std::fabs(vc->current_speed()))) : 0;
  level_number = now.level_no + 1;
  if (speed.get()) speed->text = std::to_string(kmh);
  if (level.get()) level->text = std::to_string(level_number);

  const glm::vec2 at = ground(bus.position());
  const glm::vec3 f3 = bus.rotation() * glm::vec3(0.0f, 0.0f, 1.0f);
  const glm::vec2 fwd = glm::length(ground(f3)) > 0.0f ? glm::normalize(ground(f3)) : glm::vec2(0.0f, 1.0f);
  const glm::vec2 right(fwd.y, -fwd.x);
  const game::Route::Projection here = route_.project(at);

  // The next stop: the first live one ahead along the route; past the last, the nearest one left.
  engine::GameObject* next = nullptr;
  float next_s = 0.0f;
  engine::GameObject* behind = nullptr;
  for (const Zone& z : zones_) {
    engine::GameObject* o = scene().find(z.id);
    if (!o || o->destroyed() || !o->is_live()) continue;
    if (z.s + kPassed >= here.s) {
      next = o;
      next_s = z.s;
      break;
    }
    behind = o;
    next_s = z.s;
  }
  if (!next) next = behind;
  metres = -1;
  if (next) {
    const glm::vec2 stop = ground(next->position());
    const bool along = !route_.empty() && here.lateral < kNearRoute && next_s + kPassed >= here.s;
    const float d = along ? std::max(next_s - here.s, 0.0f) : glm::length(stop - at);
    metres = static_cast<int>(std::lround(d));
    const glm::vec2 aim = along && next_s - here.s > kLookAhead ? route_.at(here.s + kLookAhead) : stop;
    const glm::vec2 to = aim - at;
    if (arrow.get()) arrow->angle = glm::degrees(std::atan2(glm::dot(to, right), glm::dot(to, fwd)));
  }
  if (distance.get()) distance->text = metres >= 0 ? std::to_string(metres) + " m" : "";
  if (arrow.get()) arrow->object().set_active(metres >= 0);

  // Off the road: outside every road piece's edge by more than the margin.
  bool on_road = lanes_.empty();
  for (std::size_t i = 0; i < lanes_.size() && !on_road; ++i) {
    const game::Route piece({lanes_[i].first, lanes_[i].second});
    on_road = piece.project(at).lateral <= lane_half_widths_[i] + kOffRoad;
  }
  off_road = !on_road;
  if (warning.get() && warning->active_self() != off_road) warning->set_active(off_road);

  // The map: the bus as an arrow along its heading, the next stop as a dot.
  const glm::vec2 c = (map_lo_ + map_hi_) * 0.5f;
  auto to_map = [&](glm::vec2 p) {
    return glm::clamp(glm::vec2(0.5f + (p.x - c.x) * map_scale_, 0.5f - (p.y - c.y) * map_scale_), 0.02f, 0.98f);
  };
  if (auto* b = map_bus.get()) {
    if (auto* r = b->get<engine::UiRect>()) r->anchor = to_map(at);
    if (auto* s = b->get<engine::UiShape>()) s->angle = glm::degrees(std::atan2(fwd.x, fwd.y));
  }
  if (auto* m = map_stop.get()) {
    m->set_active(next != nullptr);
    if (next)
      if (auto* r = m->get<engine::UiRect>()) r->anchor = to_map(ground(next->position()));
  }
}

BUSLINE_COMPONENT(Hud)
