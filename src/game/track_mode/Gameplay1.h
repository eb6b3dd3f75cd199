// Gameplay1: the level controller of the track-mode scene "Gameplay".
#pragma once
#include "engine/audio/AudioSource.h"
#include "engine/render/Render.h"
#include "engine/scene/Component.h"
#include "engine/scene/Refs.h"
#include "engine/ui/Widgets.h"

namespace engine {
template <class C>
class Describe;
}

// Shows the loading panel, builds the chosen level 3 s after the scene starts (the chosen bus at the
// level's start point, the level's pieces) and owns the panels' flows: fail, pause, resume, complete,
// restart, next level, home and back to the level list. The bus's Player1 reads its fields and calls
// `fail` and `complete`; this controller never calls the bus.
class Gameplay1 : public engine::Component {
 public:
  static void describe(engine::Describe<Gameplay1>& d);

  engine::Array<engine::ObjRef> strtpos;         // start point per level
  engine::Array<engine::TemplateRef> Players;    // bus template per garage vehicle
  engine::Array<engine::ObjRef> Levels;          // level object per level; its length is the level count
  engine::Array<engine::ObjRef> dmmy_Pos;        // placement spots of the staged scenes
  engine::Array<engine::TemplateRef> prefab_Lvl;  // level dressing spawned at the build
  engine::Array<engine::ObjRef> Passengers;      // waiting (2k) and boarding (2k + 1) figures, and 14
  engine::ObjRef MyPlayer;                       // the spawned bus
  engine::ObjRef InstructionPannels;             // child k is instruction panel k
  engine::ObjRef allconttrol;                    // the on-screen driving controls
  engine::ObjRef drv_cam;                        // driving camera rig; children 0 and 1 hold effects
  engine::ObjRef advertisementpannel;
  engine::ObjRef loose;
  engine::ObjRef black_panel;
  engine::ObjRef start_Loading;
  engine::ObjRef failp;
  engine::ObjRef pausep;
  engine::ObjRef victory;
  engine::ObjRef completep;
  engine::TemplateRef Env;
  engine::TemplateRef Traffic;
  engine::ObjRef manage_Sound;  // holds the crash sounds; switched off to cut them short
  engine::CompRef<engine::Text> TotalCoins;
  engine::CompRef<engine::AudioSource> Horn;
  engine::CompRef<engine::AudioSource> Door;
  engine::CompRef<engine::Camera> myCamera;
  engine::Array<engine::CompRef<engine::AudioSource>> Sound;  // crash sounds, indexed by Audio
  int Audio = 0;

  void start() override;
  void Levelss();
  void fail();
  void pause();
  void resume();
  void restart();
  void next();
  void Home();
  void Levelbtn();
  void adsshow();
  // The completion flow, not started: the caller starts it on its own component.
  [[nodiscard]] engine::Sequence complete();

  // Levels[LevelSelection1.LevelNo], and the camera component of drv_cam: what the staged scenes
  // call "the level object" and "the camera".
  engine::GameObject& level_object();
  engine::Camera& drive_camera();

 private:
  engine::Sequence Start_L9();
  engine::Sequence delayfail();
  engine::Sequence delayp();
  engine::Sequence delayC();

  void spawn_traffic();  // only the middle and high device tiers carry traffic
};
