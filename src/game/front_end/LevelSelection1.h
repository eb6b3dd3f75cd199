// LevelSelection1: the track mode's level list: opens the completed levels' buttons and starts the chosen level.
#pragma once
#include "engine/scene/Component.h"
#include "engine/scene/Refs.h"

namespace engine {
template <class C>
class Describe;
class Text;
}  // namespace engine

class LevelSelection1 : public engine::Component {
 public:
  static void describe(engine::Describe<LevelSelection1>& d);

  // Game state carried across scenes for one run of the program; starts at 0, never saved.
  static int LevelNo;  // the chosen level, 0-based

  // One entry per level button; entry i opens when level i is completed. Child 0 is the lock.
  engine::Array<engine::ObjRef> LevelButton;
  engine::ObjRef Loading;  // switched on when a level is chosen
  engine::ObjRef anim;     // its animator is disabled 2 s after the scene starts
  engine::CompRef<engine::Text> totalCoins;

  void start() override;

  // Called by the level buttons (with the level each starts), by the delayed call and by back.
  void SelectLevel(int LevelS);
  void Next_Scene();
  void Back();

 private:
  engine::Sequence Delay_Anim();
};
