// The bus's sounds: a diesel that follows the engine speed, throttle and gear changes, tyre squeal,
// the air-brake hiss at a stop, the reverse beeper, the indicator and impacts.
#pragma once
#include <glm/vec3.hpp>

#include "engine/scene/Component.h"
#include "engine/scene/Refs.h"

namespace engine {
template <class C>
class Describe;
class AudioSource;
class RigidBody;
}  // namespace engine

namespace driving {

class VehicleController;

// On the bus, beside its driving controller. It reads the controller and the player's input and
// sets the volume and pitch of its audio sources; any of them may be left out.
class EngineSound : public engine::Component {
 public:
  static void describe(engine::Describe<EngineSound>& d);

  // The engine: loops at light load and under load, each made at a low and a high engine speed,
  // crossfaded by load and by engine speed and pitched to it (the high pair may be left out).
  engine::CompRef<engine::AudioSource> engine_idle, engine_load, engine_idle_high, engine_load_high;
  engine::CompRef<engine::AudioSource> squeal, hiss, beeper, indicator, impact;
  float idle_rpm = 650.0f;
  float max_rpm = 2200.0f;
  float volume = 1.0f;  // of the whole bus

  void start() override;
  void update() override;
  void on_disable() override;
  void on_collision_enter(engine::GameObject& other) override;

  // What the sound follows, for tests and the curious.
  float rpm() const { return rpm_; }
  int gear() const { return gear_; }  // 1.. forward, -1 reverse
  float load() const { return load_; }
  bool indicating() const { return indicating_; }
  bool reversing() const { return reversing_; }

 private:
  void drive_engine(float dt, float speed_kmh, float throttle, float brake);
  void start_loops();

  const VehicleController* controller_ = nullptr;
  const engine::RigidBody* body_ = nullptr;
  float rpm_ = 650.0f;
  float load_ = 0.0f;
  int gear_ = 1;
  float shift_left_ = 0.0f;  // seconds of a gear change still under way
  float indicator_left_ = 0.0f;  // the indicator stays on a moment after the turn
  float impact_quiet_ = 0.0f;
  bool moving_ = false;  // fast enough that coming to a stop hisses
  bool reversing_ = false, indicating_ = false, loops_started_ = false;
  glm::vec3 last_velocity_{0.0f};
};

}  // namespace driving
