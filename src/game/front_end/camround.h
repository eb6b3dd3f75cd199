// camround: the garage turntable; dragging sideways spins its object, which coasts after release.
#pragma once
#include "engine/scene/Component.h"
#include "engine/scene/Refs.h"

namespace engine {
template <class C>
class Describe;
}

class camround : public engine::Component {
 public:
  static void describe(engine::Describe<camround>& d);
  void start() override;
  void update() override;

  // The garage's dialogs: while one is open the pointer is the dialog's, and the table stands still.
  engine::Array<engine::ObjRef> dialogs;

 private:
  void turn(float degrees);

  float f_lastX = 0.0f;  // the previous held frame's axis value, sign flipped
  float f_difX = 0.0f;   // 0 when still; 0.1 while coasting
  int i_direction = 1;   // the way of the last rotation
};
