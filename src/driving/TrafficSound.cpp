// The traffic's sound: the hum's volume and pitch from the car's speed and its distance to the bus,
// and the horn once per hold-up by the bus.
#include "driving/TrafficSound.h"

#include <algorithm>
#include <glm/geometric.hpp>

#include "driving/Driving.h"
#include "driving/TrafficDriver.h"
#include "engine/Engine.h"
#include "engine/audio/AudioSource.h"
#include "engine/data/ClassRegistry.h"
#include "engine/data/Describe.h"
#include "engine/scene/Scene.h"

namespace driving {

namespace {
constexpr float full_speed = 15.0f;  // m/s at which the hum is at its loudest and highest

}  // namespace

void TrafficSound::describe(engine::Describe<TrafficSound>& d) {
  d.field("loudness", &TrafficSound::loudness)
      .field("hearing", &TrafficSound::hearing)
      .field("horn_after", &TrafficSound::horn_after);
}

// Makes a child object with one audio source, silent until update or the horn sets its volume. The
// component comes from the class registry when its type is found there, otherwise it is built
// directly.
engine::AudioSource* TrafficSound::source(const char* name, const char* clip, bool loop) {
  engine::GameObject& child = scene().create_object(name, &object());
  const engine::ClassInfo* info = engine::ClassRegistry::instance().find_by_key(engine::type_key<engine::AudioSource>());
  auto& c = child.add_component(info ? info->make() : std::make_unique<engine::AudioSource>());
  auto& a = static_cast<engine::AudioSource&>(c);
  a.clip = clip;
  a.loop = loop;
  a.volume = 0.0f;
  scene().queue_start(c);
  return &a;
}

void TrafficSound::start() {
  engine::AudioSource* hum = source("Hum", "engine", true);
  engine::AudioSource* horn = source("Horn", "horn", false);
  hum_ = &hum->object();
  horn_ = &horn->object();
  hum->play();
}

// Before start has run hum_ is empty, so this does nothing and start plays the hum itself.
void TrafficSound::on_enable() {
  if (engine::GameObject* h = hum_.get())
    if (auto* hum = h->get<engine::AudioSource>(); hum && !hum->is_playing()) hum->play();
}

void TrafficSound::update() {
  engine::GameObject* hum_obj = hum_.get();
  auto* hum = hum_obj ? hum_obj->get<engine::AudioSource>() : nullptr;
  const auto* vc = object().get<VehicleController>();
  const engine::GameObject* bus = find_player(scene());
  if (!hum || !vc) return;
  // The speed comes in km/h and its sign is dropped, so reversing hums too: 27 km/h is 7.5 m/s,
  // which gives 0.5.
  const float v = std::clamp(std::abs(vc->current_speed()) / 3.6f / full_speed, 0.0f, 1.0f);
  const float near = bus ? std::clamp(1.0f - glm::length(bus->position() - object().position()) / hearing, 0.0f, 1.0f) : 0.0f;
  // Squaring the nearness makes the hum fade quickly: at half the hearing distance a quarter is
  // left. A standing car keeps 0.3 of the loudness, as its engine idles.
  hum->volume = loudness * near * near * (0.3f + 0.7f * v);
  hum->pitch = 0.8f + 0.5f * v;

  const auto* driver = object().get<TrafficDriver>();
  const float dt = static_cast<float>(engine::delta_time());
  // Any frame not held by the bus puts the time back to zero, which also readies the horn for the
  // next hold-up.
  held_ = driver && driver->held_by_bus() ? held_ + dt : 0.0f;
  if (held_ <= 0.0f) sounded_ = false;
  if (held_ >= horn_after && !sounded_) {
    // Set before the horn is looked up, so each hold-up gets a single try even if the horn's
    // object is gone.
    sounded_ = true;
    if (engine::GameObject* h = horn_.get())
      if (auto* horn = h->get<engine::AudioSource>()) {
        horn->volume = 0.6f;
        horn->play();
      }
  }
}

}  // namespace driving
