// The bus's lamps as a driver sees them from outside: brake lights while braking, the reversing
// lamp while backing, indicators blinking into a slow, hard turn, headlights when the scene is dark.
#pragma once
#include "engine/scene/Component.h"
#include "engine/scene/Refs.h"

namespace engine {
template <class C>
class Describe;
}  // namespace engine

namespace driving {

class VehicleController;

// On the bus, beside its driving controller; each lamp is an object switched on and off (any may
// be left out). Only the lamps change: nothing the game itself switches is touched.
class BusLamps : public engine::Component {
 public:
  static void describe(engine::Describe<BusLamps>& d);
  engine::ObjRef brake, reversing, left, right, head;
  float dark_ambient = 0.45f;  // an ambient light level below this is night: headlights on

  void start() override;
  void update() override;

  int indicating() const { return side_; }  // -1 left, 1 right, 0 none

 private:
  static void show(const engine::ObjRef& lamp, bool on);
  const VehicleController* controller_ = nullptr;
  int side_ = 0;
  float hold_ = 0.0f;   // seconds the indicator stays on after the turn
  float blink_ = 0.0f;  // phase of the indicator's flash
};

}  // namespace driving
