// The quiet bed of sound of a place, chosen by the scene's sky.
#pragma once
#include <string>

#include "engine/scene/Component.h"
#include "engine/scene/Refs.h"

namespace engine {

template <class C>
class Describe;
class AudioSource;

// Sits beside an audio source and sets its clip to the bed of the sky now shown: `beds[i]` under
// the sky material `skies[i]`, else `bed`. A level that changes the sky changes the bed with it.
class AmbientSound : public Component {
 public:
  static void describe(Describe<AmbientSound>& d);
  Array<std::string> skies;
  Array<std::string> beds;
  std::string bed;

  void start() override;
  void update() override;
  // The bed for this sky.
  std::string bed_for(const std::string& sky) const;

 private:
  AudioSource* source_ = nullptr;  // on this object, found at start
  std::string sky_;                // the sky the bed was last chosen for
};

}  // namespace engine
