// Music: plays the current track at scene start and steps, plays and pauses it on the buttons.
#include "game/front_end/Music.h"

#include "engine/data/Describe.h"
#include "engine/ui/Widgets.h"

// Plays one source of a track list, picked by the static _index. As the index outlives the scene,
// start() takes up the track last chosen. Forward and Previous move it within the list and restart
// playback, while PlayMusic and PauseMusic act on the current source and swap their two buttons.
int Music::_index;

void Music::describe(engine::Describe<Music>& d) {
  d.static_field("_index", &Music::_index);
  d.field("AllMusics", &Music::AllMusics)
      .field("previousBtn", &Music::previousBtn)
      .field("forwardBtn", &Music::forwardBtn)
      .field("playBtn", &Music::playBtn)
      .field("pauseBtn", &Music::pauseBtn);
  d.method("Forward", &Music::Forward)
      .method("Previous", &Music::Previous)
      .method("PlayMusic", &Music::PlayMusic)
      .method("PauseMusic", &Music::PauseMusic);
}

// Needs at least one source, as _index starts at 0.
void Music::start() { AllMusics[static_cast<std::size_t>(_index)]->play(); }

void Music::set_pressable(engine::ObjRef& button, bool on) {
  auto* b = button->get<engine::Button>();
  if (!b) engine::missing(button.label, "the object has no button");
  b->interactable = on;
}

// At either end of the list the current track still stops and starts again.
void Music::restart_current() {
  // Stops every source because _index may already have moved on, and the track that was playing is
  // no longer known here.
  for (auto& source : AllMusics) source->stop();
  AllMusics[static_cast<std::size_t>(_index)]->play();
}

void Music::Forward() {
  if (_index < AllMusics.length() - 1) {
    ++_index;
    // A step forward means there is a track behind. With three tracks, going from 1 to 2 opens
    // previous and closes forward.
    set_pressable(previousBtn, true);
    if (_index == AllMusics.length() - 1) set_pressable(forwardBtn, false);
  }
  restart_current();
}

void Music::Previous() {
  // At track 0 the index and both buttons stay as they are.
  if (_index > 0) {
    --_index;
    set_pressable(forwardBtn, true);
    if (_index == 0) set_pressable(previousBtn, false);
  }
  restart_current();
}

void Music::PlayMusic() {
  AllMusics[static_cast<std::size_t>(_index)]->play();
  playBtn->set_active(false);
  pauseBtn->set_active(true);
}

void Music::PauseMusic() {
  AllMusics[static_cast<std::size_t>(_index)]->pause();
  playBtn->set_active(true);
  pauseBtn->set_active(false);
}

BUSLINE_COMPONENT(Music)
