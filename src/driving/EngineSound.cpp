// The bus's sounds from its driving state: an automatic gearbox's engine speed, load from the
// pedals, sideways grip for the squeal, and the bus's change of speed in a collision.
#include "driving/EngineSound.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "driving/BusSounds.h"
#include "driving/Driving.h"
#include "engine/Engine.h"
#include "engine/audio/AudioSource.h"
#include "engine/data/Describe.h"
#include "engine/physics/Physics.h"

namespace driving {

namespace {
// Top speed of each forward gear (km/h) of a five-speed automatic; reverse uses first's ratio.
constexpr float kGearTops[] = {12.0f, 24.0f, 38.0f, 54.0f, 72.0f};
constexpr int kGears = static_cast<int>(std::size(kGearTops));
constexpr float kStallRpm = 1350.0f;  // what the torque converter lets the engine rev to at a standstill
constexpr float kShiftSeconds = 0.35f;
constexpr float kHalfPi = 1.5707963f;

float approach(float value, float target, float rate, float dt) { return value + (target - value) * (1.0f - std::exp(-rate * dt)); }

void set_volume(const engine::CompRef<engine::AudioSource>& s, float volume, float pitch = 1.0f) {
  if (auto* a = s.get()) {
    a->volume = volume;
    a->pitch = pitch;
  }
}
}  // namespace

void EngineSound::describe(engine::Describe<EngineSound>& d) {
  d.field("engine_idle", &EngineSound::engine_idle)
      .field("engine_load", &EngineSound::engine_load)
      .field("engine_idle_high", &EngineSound::engine_idle_high)
      .field("engine_load_high", &EngineSound::engine_load_high)
      .field("squeal", &EngineSound::squeal)
      .field("hiss", &EngineSound::hiss)
      .field("beeper", &EngineSound::beeper)
      .field("indicator", &EngineSound::indicator)
      .field("impact", &EngineSound::impact)
      .field("idle_rpm", &EngineSound::idle_rpm)
      .field("max_rpm", &EngineSound::max_rpm)
      .field("volume", &EngineSound::volume);
}

void EngineSound::start() {
  // Found once: the per-frame path probes no types.
  controller_ = object().get<VehicleController>();
  body_ = object().get<engine::RigidBody>();
  rpm_ = idle_rpm;
}

void EngineSound::start_loops() {
  // The continuous sounds run from the start at no volume, so their level can glide in and out.
  for (auto* ref : {&engine_idle, &engine_load, &engine_idle_high, &engine_load_high, &squeal}) {
    if (auto* a = ref->get()) {
      a->loop = true;
      a->volume = 0.0f;
      a->play();
    }
  }
  loops_started_ = true;
}

void EngineSound::on_disable() {
  for (auto* ref : {&engine_idle, &engine_load, &engine_idle_high, &engine_load_high, &squeal, &beeper, &indicator})
    if (auto* a = ref->get()) a->stop();
  loops_started_ = reversing_ = indicating_ = false;
}

void EngineSound::drive_engine(float dt, float speed_kmh, float throttle, float brake) {
  const float pace = std::fabs(speed_kmh);
  if (speed_kmh < -1.0f)
    gear_ = -1;
  else if (gear_ == -1 && speed_kmh > -0.5f)
    gear_ = 1;
  // Held at a standstill the brake pedal reverses, so in reverse it is the pedal that drives.
  float pedal = gear_ == -1 || pace < 1.0f ? std::max(throttle, brake) : throttle;
  auto ratio = [this](int gear) { return max_rpm / kGearTops[std::clamp(gear, 1, kGears) - 1]; };
  if (gear_ > 0) {
    // A light foot changes up early, a heavy one holds the gear longer.
    const float change_up = 1300.0f + 650.0f * throttle;
    if (gear_ < kGears && pace * ratio(gear_) > change_up) {
      ++gear_;
      shift_left_ = kShiftSeconds;
    } else if (gear_ > 1 && pace * ratio(gear_) < 900.0f && pace * ratio(gear_ - 1) < change_up - 300.0f) {
      --gear_;
      shift_left_ = kShiftSeconds * 0.7f;
    }
  }
  const float wheel_rpm = pace * ratio(gear_ == -1 ? 1 : gear_);
  float target = std::max(idle_rpm, wheel_rpm);
  const bool shifting = shift_left_ > 0.0f;
  if (shifting) pedal *= 0.2f;  // the gearbox eases the engine off while it changes
  if (gear_ == 1 || gear_ == -1) target = std::max(target, idle_rpm + pedal * (kStallRpm - idle_rpm));
  target = std::min(target, max_rpm * 1.05f);
  rpm_ = approach(rpm_, target, target > rpm_ ? 4.0f + 6.0f * pedal : (shifting ? 9.0f : 3.5f), dt);
  load_ = approach(load_, pedal, 10.0f, dt);
  shift_left_ -= dt;
}

void EngineSound::update() {
  if (!loops_started_) start_loops();
  const float dt = static_cast<float>(engine::delta_time());
  if (engine::time_scale() <= 0.0f || dt <= 0.0f) {
    // A frozen game holds the bus's sounds silent where they are.
    for (auto* ref : {&engine_idle, &engine_load, &engine_idle_high, &engine_load_high, &squeal, &beeper, &indicator})
      if (auto* a = ref->get()) a->volume = 0.0f;
    return;
  }
  const DriveInput in = object().tag == "Player" ? gather_input() : DriveInput{};
  const float speed = controller_ ? controller_->current_speed() : 0.0f;
  const float pace = std::fabs(speed);
  drive_engine(dt, speed, std::clamp(in.throttle, 0.0f, 1.0f), std::clamp(in.brake, 0.0f, 1.0f));

  const float span = std::max(max_rpm - idle_rpm, 1.0f);
  const float rev = std::clamp((rpm_ - idle_rpm) / span, 0.0f, 1.0f);
  const float loud = (0.32f + 0.28f * rev + 0.3f * load_) * volume;
  // Each pair's pitch stays near 1 over its half of the range, so the block's resonances do not
  // climb with the engine speed as one loop pitched up would.
  const auto low = static_cast<float>(kEngineLowRpm), high = static_cast<float>(kEngineHighRpm);
  const float up = engine_idle_high.get() ? std::clamp((rpm_ - low) / (high - low), 0.0f, 1.0f) : 0.0f;
  const float light = std::cos(load_ * kHalfPi), heavy = std::sin(load_ * kHalfPi);
  const float lows = std::cos(up * kHalfPi), highs = std::sin(up * kHalfPi);
  set_volume(engine_idle, loud * light * lows, rpm_ / low);
  set_volume(engine_load, loud * heavy * lows, rpm_ / low);
  set_volume(engine_idle_high, loud * light * highs, rpm_ / high);
  set_volume(engine_load_high, loud * heavy * highs, rpm_ / high);

  // Squeal: the tyres' sideways load, whichever is larger of the turn's lateral acceleration and
  // the grip's fight against the rear wheels sliding sideways (they hold the bus to their line, so
  // only a slide moves them across it). It starts at about 60% of what the steering allows at
  // speed (6.5 m/s²), so a bend taken gently is quiet and a hard turn is heard before the cap.
  float slide = 0.0f;
  const engine::RigidBody* rb = body_;
  glm::vec3 v(0.0f);
  if (rb && rb->body) {
    v = rb->velocity();
    const glm::quat rot = object().rotation();
    const glm::vec3 right = rot * glm::vec3(1.0f, 0.0f, 0.0f), forward = rot * glm::vec3(0.0f, 0.0f, 1.0f);
    const glm::vec3 w = rb->angular_velocity();
    const float turning = std::fabs(glm::dot(w, rot * glm::vec3(0.0f, 1.0f, 0.0f)) * glm::dot(v, forward));
    const float half_base = controller_ ? controller_->wheelbase * 0.5f : 0.0f;
    const glm::vec3 rear_arm = rot * (glm::vec3(0.0f, 0.0f, -half_base) - rb->center_of_mass);
    const float rear_slip = glm::dot(v + glm::cross(w, rear_arm), right);
    const float grip = controller_ ? std::clamp(controller_->grip, 0.0f, 1.0f / dt) : 8.0f;
    const float sliding = grip * std::fabs(rear_slip);
    const bool grounded = !controller_ || controller_->grounded();
    if (grounded && pace > 12.0f) slide = std::clamp((std::max(turning, sliding) - 3.8f) / 1.5f, 0.0f, 1.0f);
  }
  set_volume(squeal, 0.85f * slide * volume, 0.9f + 0.25f * slide);

  // The air brakes let go with a hiss when the driver brings the bus to rest (not when a wall does).
  if (pace > 8.0f) moving_ = true;
  if (moving_ && pace < 0.8f && in.throttle < 0.1f) {
    moving_ = false;
    if (auto* a = hiss.get()) {
      a->volume = 0.5f * volume;
      a->play();
    }
  }

  const bool back = speed < -0.8f;
  if (back != reversing_) {
    reversing_ = back;
    if (auto* a = beeper.get()) {
      a->loop = true;
      back ? a->play() : a->stop();
    }
  }
  set_volume(beeper, 0.3f * volume);

  // Hard steering at town speeds: the driver signals the turn, and it cancels a moment after.
  if (std::fabs(in.steer) > 0.55f && pace > 1.0f && pace < 30.0f)
    indicator_left_ = 1.2f;
  else
    indicator_left_ -= dt;
  const bool signalling = indicator_left_ > 0.0f;
  if (signalling != indicating_) {
    indicating_ = signalling;
    if (auto* a = indicator.get()) {
      a->loop = true;
      signalling ? a->play() : a->stop();
    }
  }
  set_volume(indicator, 0.35f * volume);

  impact_quiet_ -= dt;
  last_velocity_ = v;
}

void EngineSound::on_collision_enter(engine::GameObject&) {
  // How hard the hit was: how much the bus's velocity changed in that step.
  const engine::RigidBody* rb = body_;
  auto* a = impact.get();
  if (!rb || !rb->body || !a || impact_quiet_ > 0.0f) return;
  const float change = glm::length(rb->velocity() - last_velocity_);
  if (change < 0.8f) return;
  const float strength = std::clamp(change / 9.0f, 0.12f, 1.0f);
  a->volume = strength * volume;
  a->pitch = 1.15f - 0.35f * strength;  // heavier hits sound deeper
  a->play();
  impact_quiet_ = 0.2f;
}

}  // namespace driving
