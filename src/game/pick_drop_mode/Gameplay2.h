// Gameplay2: the level controller of the pick-and-drop scene "Gameplay_Pick_Drop".
#pragma once
#include "engine/audio/AudioSource.h"
#include "engine/render/Render.h"
#include "engine/scene/Component.h"
#include "engine/ui/Widgets.h"

namespace engine {
template <class C>
class Describe;
}

// Builds the chosen level after the loading screen, runs the opening cutscenes of levels 2, 4
// and 6, and answers the on-screen buttons. The vehicle (Player2) calls `fail` and starts
// `complete`; the passenger sequences switch the objects held here.
class Gameplay2 : public engine::Component {
 public:
  static void describe(engine::Describe<Gameplay2>& d);

  engine::Array<engine::ObjRef> strtpos;
  engine::Array<engine::TemplateRef> Players;
  engine::Array<engine::ObjRef> Levels;
  engine::Array<engine::ObjRef> dmmy_Pos;
  engine::Array<engine::TemplateRef> prefab_Lvl;
  engine::Array<engine::ObjRef> Passengers;
  engine::Array<engine::TemplateRef> Traffic;
  engine::ObjRef MyPlayer;  // the spawned vehicle, set by Levelss
  engine::ObjRef InstructionPannels;
  engine::ObjRef allconttrol;
  engine::ObjRef drv_cam;
  engine::ObjRef advertisementpannel;
  engine::ObjRef loose;
  engine::ObjRef black_panel;
  engine::ObjRef start_Loading;
  engine::ObjRef failp;
  engine::ObjRef pausep;
  engine::ObjRef victory;
  engine::ObjRef completep;
  engine::TemplateRef l10;
  engine::ObjRef manage_Sound;
  engine::CompRef<engine::Text> TotalCoins;
  engine::CompRef<engine::Text> LevelNO;
  engine::CompRef<engine::AudioSource> Horn;
  engine::CompRef<engine::AudioSource> Door;
  engine::CompRef<engine::Camera> myCamera;
  engine::MaterialRef sky_Desert;
  engine::MaterialRef sky_Snow;
  engine::Array<engine::CompRef<engine::Animator>> Anim;
  engine::Array<engine::CompRef<engine::AudioSource>> Sound;
  int Audio = 0;  // index into Sound of the next crash sound, 0..4

  void start() override;
  void Levelss();
  void one_speed();
  void two_speed();
  void three_speed();
  void fail();
  void pause();
  void resume();
  void restart();
  void Home();
  void Levelbtn();
  void next();
  [[nodiscard]] engine::Sequence complete();
  void adsshow();

  // The camera component of the driving camera rig, which cutscenes and staged scenes switch.
  engine::Camera& drv_camera();
  // Levels[LevelSelection.LevelNo].
  engine::GameObject& level_root();

 private:
  engine::Sequence delayfail();
  engine::Sequence delayp();
  engine::Sequence delayC();
  // Opening cutscenes: level 2's, then the two that the game calls Cutscene_L3, of levels 4 and 6.
  engine::Sequence Cutscene_L4();
  engine::Sequence Cutscene_L3_Level4();
  engine::Sequence Cutscene_L3_Level6();
  void set_top_speed(float kmh);
  static bool traffic_tier();
};
