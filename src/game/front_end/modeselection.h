// modeselection: the mode screen between the garage and the two level lists.
#pragma once
#include <string>

#include "engine/scene/Component.h"
#include "engine/scene/Refs.h"

namespace engine {
template <class C>
class Describe;
class Text;
}  // namespace engine

class modeselection : public engine::Component {
 public:
  static void describe(engine::Describe<modeselection>& d);

  engine::ObjRef Loading;  // on for the first 3 s
  engine::ObjRef Mode;     // the panel with the mode buttons, on after the 3 s
  engine::CompRef<engine::Text> TotalCoins;

  void start() override;

  // Called by the screen's buttons.
  void play();
  void play_PIck();
  void Back();
  void Ad(const std::string& link);

 private:
  engine::Sequence Delay_Loaing();
};
