// `busline autoplay`: each level as a fresh start of the program, driven by the level pilot until
// its completion panel shows, its failure panel shows, or it runs out of time.
#include "frontends/headless/Autoplay.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <vector>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <glm/geometric.hpp>
#include <glm/vec2.hpp>
#include <glm/gtc/quaternion.hpp>

#include "driving/Driving.h"
#include "driving/LevelPilot.h"
#include "driving/TrafficDriver.h"
#include "driving/TiltSensor.h"
#include "engine/Engine.h"
#include "engine/data/ClassRegistry.h"
#include "engine/data/LoadContext.h"
#include "engine/physics/Physics.h"
#include "engine/render/Render.h"
#include "frontends/headless/CameraCheck.h"

namespace headless {

namespace {

// Plays the chosen levels and turns each into one line and a pass or a failure. For each mode a
// first engine only counts the levels its scene's controller holds; every level then gets an
// engine, a pilot and a save folder of its own. `play` steps that engine in frames of fixed
// length, measures the bus and the traffic after each step, and reads the controller's panels by
// field name to learn how the level ended. Statics outlive an engine, so they are reset before one
// is made. An exception fails only the level or mode it came from.
constexpr double kFrame = 1.0 / 60.0;
constexpr float kMetWithin = 15.0f;  // m: a moving car this near the bus is one it met

struct Mode {
  const char* name;        // as the command line and the report write it
  const char* scene;
  const char* controller;  // its class, whose Levels, completep and failp tell the story
  const char* level_no;    // the game-state static that chooses the level
};
// The order counts: a mode's index here goes into the seed of its levels, so moving an entry
// changes how the human pilot drives them.
constexpr Mode kModes[] = {
    {"track", "Gameplay", "Gameplay1", "LevelSelection1.LevelNo"},
    {"pickdrop", "Gameplay_Pick_Drop", "Gameplay2", "LevelSelection.LevelNo"},
};

// The first component in scene order whose registered class name is `cls`, or null. The walk
// cannot stop early, so `found` is tested to keep later matches from replacing it.
engine::Component* find_controller(engine::Scene& scene, const std::string& cls) {
  engine::Component* found = nullptr;
  scene.for_each_object([&](engine::GameObject& o) {
    for (auto& c : o.components())
      if (!found && c->info() && c->info()->name == cls) found = c.get();
  });
  return found;
}

// No controller, no such field or an empty reference all read as "not showing", so a level whose
// panels cannot be found runs until its time is up.
bool panel_live(engine::Component* controller, const char* field) {
  if (!controller) return false;
  const engine::FieldInfo* f = controller->info()->field(field);
  if (!f || !f->target) return false;
  try {
    const engine::GameObject* o = f->target(controller, std::nullopt);
    return o && o->is_live();
  } catch (const engine::MissingReference&) {
    // A reference that throws is no panel on the screen: the level plays on.
    return false;
  }
}

// What the failure panel told the player ("You left the road."), or "" when it told nothing.
std::string fail_reason(engine::Scene& scene) {
  std::string why;
  scene.for_each_object([&](engine::GameObject& o) {
    for (auto& c : o.components()) {
      // The first text that is not empty wins; the objects after it are still visited but skipped.
      if (!why.empty() || !c->info() || c->info()->name != "FailReason") continue;
      const engine::FieldInfo* f = c->info()->field("reason");
      if (!f || !f->read) continue;
      const engine::Value v = f->read(c.get(), std::nullopt);
      if (std::holds_alternative<std::string>(v)) why = std::get<std::string>(v);
    }
  });
  return why;
}

// Read without an index, `Levels` is taken to give its length as a number. Anything else counts as
// 0 levels, and the mode then plays nothing.
int level_count(engine::Component* controller) {
  if (!controller) return 0;
  const engine::FieldInfo* f = controller->info()->field("Levels");
  if (!f || !f->read) return 0;
  const engine::Value v = f->read(controller, std::nullopt);
  return std::holds_alternative<double>(v) ? static_cast<int>(std::get<double>(v)) : 0;
}

// Splits at the first dot: "LevelSelection1.LevelNo" is the field `LevelNo` of the class
// `LevelSelection1`. It throws when the class or field is unknown or the write is refused, so the
// run stops rather than playing some other level.
void set_static(const std::string& text, double v) {
  const auto dot = text.find('.');
  const engine::ClassInfo* info = engine::ClassRegistry::instance().find(text.substr(0, dot));
  const engine::FieldInfo* f = info ? info->field(text.substr(dot + 1)) : nullptr;
  if (!f || !f->write_number || !f->write_number(nullptr, v)) throw std::runtime_error("cannot set " + text);
}

// The solid boxes of an object as corners on the ground plane, with their height range.
struct Footprint {
  // In order round the rectangle: 0 to 1 and 1 to 2 are adjacent sides, and `touching` takes its
  // axes from them.
  glm::vec2 corner[4];
  float lo, hi;
};
std::vector<Footprint> footprints(const engine::GameObject& o) {
  std::vector<Footprint> out;
  engine::for_each_solid_box(o, [&](const engine::BoxCollider& box) {
    Footprint f{};
    const glm::vec3 h = box.size * 0.5f * o.local_scale();
    const glm::vec3 centre = o.position() + o.rotation() * (box.center * o.local_scale());
    int k = 0;
    for (float sx : {-1.0f, 1.0f})
      for (float sz : {-1.0f, 1.0f}) {
        const glm::vec3 p = centre + o.rotation() * glm::vec3(sx * h.x, 0.0f, sz * h.z);
        // The loops give (-,-), (-,+), (+,-), (+,+); swapping the last two makes each corner a
        // neighbour of the next. Unswapped, 1 to 2 would be a diagonal.
        f.corner[k == 2 ? 3 : k == 3 ? 2 : k] = {p.x, p.z};  // round the rectangle in order
        ++k;
      }
    f.lo = centre.y - h.y;
    f.hi = centre.y + h.y;
    out.push_back(f);
  });
  return out;
}

// Whether two footprints overlap, with `gap` metres of slack: separating axes of the rectangles.
bool touching(const Footprint& a, const Footprint& b, float gap) {
  if (a.hi + gap < b.lo || b.hi + gap < a.lo) return false;
  // Opposite sides are parallel, so two sides of each rectangle give all the axes needed. One axis
  // with a clear space between the two shadows proves them apart; if none of the four has it, they
  // overlap.
  for (const Footprint* f : {&a, &b})
    for (int i = 0; i < 2; ++i) {
      glm::vec2 axis = f->corner[i + 1] - f->corner[i];
      // A side without length has no direction, and normalizing it would divide by zero.
      if (glm::length(axis) < 1e-4f) continue;
      axis = glm::normalize(glm::vec2(-axis.y, axis.x));
      float amin = 1e30f, amax = -1e30f, bmin = 1e30f, bmax = -1e30f;
      for (const glm::vec2& p : a.corner) amin = std::min(amin, glm::dot(p, axis)), amax = std::max(amax, glm::dot(p, axis));
      for (const glm::vec2& p : b.corner) bmin = std::min(bmin, glm::dot(p, axis)), bmax = std::max(bmax, glm::dot(p, axis));
      // With a gap of 0.05, shadows ending at 3.00 and starting at 3.04 still count as touching
      // (3.05 is not below 3.04); starting at 3.06 they are apart.
      if (amax + gap < bmin || bmax + gap < amin) return false;
    }
  return true;
}

// Whether a car (any body but the bus's) touches the bus now.
bool car_touching_bus(engine::Scene& scene) {
  const engine::GameObject* bus = nullptr;
  std::vector<const engine::GameObject*> cars;
  scene.for_each_object([&](engine::GameObject& o) {
    if (!o.is_live() || !o.get<engine::RigidBody>()) return;
    if (o.tag == "Player")
      bus = bus ? bus : &o;
    else
      cars.push_back(&o);
  });
  if (!bus) return false;
  const auto mine = footprints(*bus);
  // The 5 cm of slack counts bodies that rest against each other without their boxes quite
  // overlapping.
  for (const engine::GameObject* car : cars)
    for (const Footprint& f : footprints(*car))
      for (const Footprint& b : mine)
        if (touching(f, b, 0.05f)) return true;
  return false;
}

// The player's bus while the player has it: live, not held by a staged scene, the controls live.
const engine::GameObject* driven_bus(engine::Scene& scene) {
  const engine::GameObject* bus = driving::find_player(scene);
  const auto* rb = bus ? bus->get<engine::RigidBody>() : nullptr;
  // A bus returned from here has both a rigid body and a vehicle controller, and `play` uses them
  // unchecked. Null also ends a stall, so time in a staged scene is not held against the pilot.
  if (!rb || rb->kinematic() || !bus->get<driving::VehicleController>() || !driving::controls_live()) return nullptr;
  return bus;
}

// Whether `p` lies within a live "Pick" or "Drop" zone's box (on the ground plane), where a bus stands at its stop.
bool at_a_stop(engine::Scene& scene, const glm::vec3& p) {
  bool inside = false;
  scene.for_each_object([&](engine::GameObject& o) {
    if (inside || !o.is_live() || (o.tag != "Pick" && o.tag != "Drop")) return;
    for (auto& c : o.components()) {
      const auto* box = dynamic_cast<const engine::BoxCollider*>(c.get());
      if (!box || !box->is_live()) continue;
      // Into the zone's own axes and units, so the box's unscaled size can be compared. With a
      // scale of 2, a bus 3 m along x from the zone is at 1.5, inside a box of size 4 (half 2)
      // centred there. Height is left out.
      const glm::vec3 local = glm::inverse(o.rotation()) * (p - o.position()) / o.local_scale() - box->center;
      const glm::vec3 half = box->size * 0.5f;
      if (std::fabs(local.x) < half.x && std::fabs(local.z) < half.z) inside = true;
    }
  });
  return inside;
}

struct Outcome {
  // Set when the completion panel shows, but taken back if the level had a fault: in the end it
  // means passed.
  bool completed = false;
  std::string line;
};

// `mode` must be an element of `kModes` itself, not a copy, since its index is found from its
// address. `level` counts from 0 and is printed from 1. `run` must differ for each call in a
// process, as it names the save folder.
Outcome play(const AutoplayOptions& opt, const Mode& mode, int level, int run) {
  // All of this is shared by the whole process: a key still held or a static left by the last
  // level would carry over into this one.
  engine::ClassRegistry::instance().reset_statics();
  driving::Settings::control_scheme = 0;
  driving::DriveInput::keyboard = {};
  driving::TiltSensor::reset();
  driving::DriveKeys::held = {};
  const auto scratch = std::filesystem::temp_directory_path() /
                       ("busline-autoplay-" + std::to_string(::getpid()) + "-" + std::to_string(run));
  std::filesystem::create_directories(scratch);
  engine::EngineConfig cfg;
  cfg.data_dir = opt.data_dir;
  cfg.store_path = scratch / "save.db";
  cfg.outbox_path = scratch / "analytics-outbox.jsonl";
  char head[64];
  std::snprintf(head, sizeof head, "%s %d: ", mode.name, level + 1);
  Outcome out;
  const auto wall0 = std::chrono::steady_clock::now();
  long frames = 0;
  {
    engine::Engine eng(cfg);
    // Set before the scene loads, so that whatever reads them while loading finds this level and
    // tier.
    set_static(mode.level_no, level);
    set_static("Mainmenu.camfar", opt.tier);
    eng.platform().set_quality_level(opt.tier);  // as the device-tier rule pairs them
    eng.load_now(mode.scene);
    // Each level its own seed, so `--level N` plays a level exactly as a whole run does.
    const std::uint32_t seed = opt.seed * 1000003u + static_cast<std::uint32_t>((&mode - kModes) * 100 + level);
    // For seed 1, the fourth "pickdrop" level gets 1000003 + 100 + 3 = 1000106. Modes are 100
    // apart, so two modes share no seed while each has at most 100 levels.
    driving::LevelPilot pilot(opt.keys, opt.human, seed);
    engine::Component* controller = find_controller(*eng.scene(), mode.controller);
    // The default 400 s makes about 24000 frames. The limit is in game time, so a slow machine
    // gives the pilot no less of it.
    const long limit = static_cast<long>(opt.give_up / kFrame);
    std::string camera_fault, traffic_fault;
    CameraCheck camera_check;
    long touching_frames = 0;
    // The moving cars that came near the bus: passed, followed, met in the other lane or held up.
    std::vector<engine::ObjectId> met;
    // Set once a live traffic driver is seen. Without one the report leaves cars out, and meeting
    // none is no fault.
    bool traffic_drives = false;
    // Pushing on the gas without getting anywhere, outside a stop: what a player calls being stuck.
    long stall_frames = 0, longest_stall = 0;
    // BUSLINE_AUTOPLAY_TRACE=1 prints the bus twice a second on stderr, to see how a level went.
    const bool trace = std::getenv("BUSLINE_AUTOPLAY_TRACE") != nullptr;
    int touches = 0;  // times the bus's body came against something solid
    bool was_touching = false;
    for (; frames < limit; ++frames) {
      // The pilot acts before the step so that its keys count in this frame; all the measuring
      // below sees the state after it.
      pilot.before_step(*eng.scene(), static_cast<float>(kFrame));
      eng.step(kFrame);
      const engine::GameObject* bus = driven_bus(*eng.scene());
      // Either way of giving gas counts: the held key or the throttle value.
      const bool gas = driving::DriveKeys::held.gas || driving::DriveInput::keyboard.throttle > 0.0f;
      // Only an unbroken stretch counts, and slow reversing is part of it. 121 such frames are
      // 2.02 s, enough to fail the level below; letting go of the gas for one frame starts the
      // count again.
      if (bus && gas && std::fabs(bus->get<driving::VehicleController>()->current_speed()) < 2.0f &&
          !at_a_stop(*eng.scene(), bus->position()))
        longest_stall = std::max(longest_stall, ++stall_frames);
      else
        stall_frames = 0;
      if (trace && bus) {
        const glm::vec3 push = bus->get<engine::RigidBody>()->contact_push();
        const bool touching = glm::dot(push, push) > 0.5f;
        // Counts the start of a contact, not its frames: scraping along a wall without a break is
        // one touch.
        if (touching && !was_touching) ++touches;
        was_touching = touching;
      }
      // Six looks a second are enough: a car closing at 55 m/s moves about 9 m between two, while
      // passing close by it is in range for nearly 30 m.
      if (bus && frames % 10 == 0)
        for (const driving::TrafficDriver* d : driving::TrafficDriver::all()) {
          if (!d->is_live()) continue;
          traffic_drives = true;
          const engine::ObjectId id = d->object().id();
          // A car standing for any other reason, such as a parked one, is not met. Each car is
          // listed once however often it comes near.
          if ((d->moving() || d->held_up()) && glm::length(d->object().position() - bus->position()) < kMetWithin &&
              std::find(met.begin(), met.end(), id) == met.end())
            met.push_back(id);
        }
      if (trace && frames % 120 == 0)
        for (const driving::TrafficDriver* d : driving::TrafficDriver::all()) {
          if (!d->is_live()) continue;
          const glm::vec3 p = d->object().position();
          const auto* vc = d->object().get<driving::VehicleController>();
          std::fprintf(stderr, "         car %7.1f %6.1f %7.1f  %5.1f km/h  way %+d%s\n", p.x, p.y, p.z,
                       vc ? vc->current_speed() : 0.0f, d->way, d->held_up() ? "  held up" : "");
        }
      if (trace && frames % 30 == 0) {
        const auto& k = driving::DriveKeys::held;
        const glm::vec3 p = bus ? bus->position() : glm::vec3(0.0f);
        std::fprintf(stderr, "%6.1f s  %7.1f %6.1f %7.1f  %5.1f km/h  %+5.1f m  %c%c%c%c  %s\n", frames * kFrame, p.x, p.y, p.z,
                     bus ? bus->get<driving::VehicleController>()->current_speed() : 0.0f, pilot.lateral_error(), k.gas ? 'G' : '-',
                     k.brake ? 'B' : '-', k.left ? 'L' : '-', k.right ? 'R' : '-', pilot.doing().c_str());
      }
      // Looked at before the failure panel, so a level showing both in one frame counts as
      // completed.
      if (panel_live(controller, "completep")) {
        out.completed = true;
        break;
      }
      // Leaving by `break` keeps `frames` below `limit`, which is how the report tells a failure
      // from running out of time.
      if (panel_live(controller, "failp")) break;
      if (opt.check_traffic && traffic_fault.empty()) {
        // One frame apart sets the count back to 0, so several short bumps never add up to the 2
        // s.
        touching_frames = car_touching_bus(*eng.scene()) ? touching_frames + 1 : 0;
        if (touching_frames * kFrame > 2.0)
          traffic_fault = "a car touched the bus for over 2 s at " + std::to_string(frames * kFrame) + " s";
      }
      // The first fault is kept and the check then stops, so the line names when the trouble
      // began.
      if (opt.check_camera && camera_fault.empty()) camera_fault = camera_check.frame(*eng.scene(), frames * kFrame);
    }
    pilot.let_go();
    if (trace) std::fprintf(stderr, "the bus's body touched something solid %d times\n", touches);
    const double game = frames * kFrame;
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
    char tail[200];
    // From here `camera_fault` holds the one fault reported, whatever its kind. The first found
    // wins: camera, traffic contact, no car met, rescue, stall.
    if (camera_fault.empty()) camera_fault = traffic_fault;
    const int rescues = pilot.rescues();
    const double stall = longest_stall * kFrame;
    char clean[96];
    std::snprintf(clean, sizeof clean, ", %d rescue%s, longest stall %.1f s", rescues, rescues == 1 ? "" : "s", stall);
    if (traffic_drives) {
      char cars[32];
      std::snprintf(cars, sizeof cars, ", %zu car%s met", met.size(), met.size() == 1 ? "" : "s");
      std::strncat(clean, cars, sizeof clean - std::strlen(clean) - 1);
    }
    if (camera_fault.empty() && traffic_drives && met.empty()) camera_fault = "it met no moving car";
    if (camera_fault.empty() && rescues > 0) camera_fault = "it needed the rescue";
    if (camera_fault.empty() && stall > 2.0) camera_fault = "it stalled with the gas held";
    if (out.completed && camera_fault.empty()) {
      std::snprintf(tail, sizeof tail, "completed in %.1f s (%.1f s wall)", game, wall);
    } else if (out.completed) {
      out.completed = false;
      std::snprintf(tail, sizeof tail, "completed, but %s", camera_fault.c_str());
    } else if (frames < limit) {
      // Asked while the engine still lives, as the text is read from its scene.
      const std::string why = fail_reason(*eng.scene());
      std::snprintf(tail, sizeof tail, "failed at %.1f s while %s%s%s", game, pilot.doing().c_str(),
                    why.empty() ? "" : ": ", why.c_str());
    } else {
      std::snprintf(tail, sizeof tail, "not completed in %.0f s: %s", opt.give_up, pilot.doing().c_str());
    }
    out.line = head + std::string(tail) + clean;
  }
  // Only after the engine's block has ended, so its files are no longer in use. With an error
  // code, a folder that cannot be removed does not fail the level.
  std::error_code ec;
  std::filesystem::remove_all(scratch, ec);
  return out;
}

}  // namespace

// The process's resident memory now and at its peak, in MB, from Linux's own count; 0 elsewhere.
static std::pair<double, double> resident_mb() {
  std::ifstream in("/proc/self/status");
  std::string line;
  double now = 0.0, peak = 0.0;
  while (std::getline(in, line)) {
    // The number is in kB after a six-letter label: "VmRSS: 204800 kB" gives 200 MB. `atof` skips
    // the spaces before it and stops at the unit.
    if (line.rfind("VmRSS:", 0) == 0) now = std::atof(line.c_str() + 6) / 1024.0;
    if (line.rfind("VmHWM:", 0) == 0) peak = std::atof(line.c_str() + 6) / 1024.0;
  }
  return {now, peak};
}

int run_autoplay(const AutoplayOptions& options) {
  // Flushes at each line end even into a pipe or a file, so a long run shows each level as it
  // finishes.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  int failed = 0, played = 0;
  for (int round = 1; round <= options.rounds; ++round) {
    for (const Mode& mode : kModes) {
      if (!options.modes.empty() &&
          std::find(options.modes.begin(), options.modes.end(), mode.name) == options.modes.end())
        continue;
      int count = 0;
      try {
        engine::ClassRegistry::instance().reset_statics();
        engine::EngineConfig cfg;
        cfg.data_dir = options.data_dir;
        const std::string stem = "busline-autoplay-" + std::to_string(::getpid());
        cfg.store_path = std::filesystem::temp_directory_path() / (stem + ".db");
        cfg.outbox_path = std::filesystem::temp_directory_path() / (stem + ".jsonl");
        {
          // This engine only serves the count. Its block ends before the files are removed, and
          // before any level's engine is made.
          engine::Engine eng(cfg);
          eng.load_now(mode.scene);
          count = level_count(find_controller(*eng.scene(), mode.controller));
        }
        std::error_code ec;
        std::filesystem::remove(cfg.store_path, ec);
        std::filesystem::remove(cfg.outbox_path, ec);
      } catch (const std::exception& e) {
        std::printf("%s: %s\n", mode.name, e.what());
        // A mode that cannot load counts as one failure, and the next mode still gets its turn.
        ++failed;
        continue;
      }
      for (int level = 0; level < count; ++level) {
        // The option counts from 1 and the loop from 0: level 3 plays index 2.
        if (options.level && *options.level != level + 1) continue;
        // Raised before playing, so a level that throws still counts as played, and the number
        // stays unique over all modes and rounds.
        ++played;
        try {
          const Outcome o = play(options, mode, level, played);
          std::printf("%s\n", o.line.c_str());
          if (!o.completed) ++failed;
        } catch (const std::exception& e) {
          std::printf("%s %d: %s\n", mode.name, level + 1, e.what());
          ++failed;
        }
      }
    }
    if (options.rounds > 1) {
      // By now the round's engines are gone, so a figure that grows from round to round is memory
      // kept between levels. The peak covers the whole process, not the round.
      const auto [now, peak] = resident_mb();
      std::printf("round %d: resident memory %.1f MB, peak %.1f MB\n", round, now, peak);
    }
  }
  // A misspelt mode or a level number past the end plays nothing, which must not pass for success.
  if (played == 0) {
    std::printf("no level to play\n");
    return 1;
  }
  return failed == 0 ? 0 : 1;
}

}  // namespace headless
