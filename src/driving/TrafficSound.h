// The traffic's sound: a car's engine heard as it passes the bus, and its horn when the bus holds it up.
#pragma once
#include "engine/scene/Component.h"
#include "engine/scene/Refs.h"

namespace engine {
template <class C>
class Describe;
class AudioSource;
}  // namespace engine

namespace driving {

// Sits on a car with a TrafficDriver. It makes its own two sources when it starts (children "Hum"
// and "Horn"): the engine's hum, louder and higher the faster the car goes and the nearer it is to
// the bus, and the horn, sounded once each time the car stands held up behind the bus for
// `horn_after` seconds.
class TrafficSound : public engine::Component {
 public:
  static void describe(engine::Describe<TrafficSound>& d);
  float loudness = 0.35f;   // the hum's volume right beside the bus, at speed
  float hearing = 40.0f;    // m beyond which the hum is not heard
  float horn_after = 3.0f;  // s held up by the bus before the horn

  void start() override;
  void on_enable() override;  // back on (a car come round): its engine runs again
  void update() override;

 private:
  engine::AudioSource* source(const char* name, const char* clip, bool loop);

  engine::ObjRef hum_, horn_;
  float held_ = 0.0f;
  bool sounded_ = false;
};

}  // namespace driving
