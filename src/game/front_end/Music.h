// Music: the menu music player with previous, next, play and pause; the track carries across scenes.
#pragma once
#include "engine/audio/AudioSource.h"
#include "engine/scene/Component.h"
#include "engine/scene/Refs.h"

namespace engine {
template <class C>
class Describe;
}

class Music : public engine::Component {
 public:
  static void describe(engine::Describe<Music>& d);

  // Game state carried across scenes for one run of the program; starts at 0, never saved.
  static int _index;  // the current track in AllMusics

  engine::Array<engine::CompRef<engine::AudioSource>> AllMusics;  // one source per track
  engine::ObjRef previousBtn;  // its button is made pressable or not by Forward and Previous
  engine::ObjRef forwardBtn;
  engine::ObjRef playBtn;   // shown while the music is paused
  engine::ObjRef pauseBtn;  // shown while the music plays

  void start() override;

  // Called by the music player's buttons.
  void Forward();
  void Previous();
  void PlayMusic();
  void PauseMusic();

 private:
  void set_pressable(engine::ObjRef& button, bool on);
  void restart_current();
};
