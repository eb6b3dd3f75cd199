// LevelSky: sets the scene's sky, ambient light and fog while its level is on.
#include "game/core/LevelSky.h"

#include "engine/data/Describe.h"
#include "engine/scene/Scene.h"

void LevelSky::describe(engine::Describe<LevelSky>& d) {
  d.field("sky", &LevelSky::sky).field("ambient", &LevelSky::ambient).field("fog", &LevelSky::fog);
}

void LevelSky::on_enable() {
  engine::Scene& s = scene();
  // All three are saved before any is written, so on_disable can give back the earlier values.
  found_sky_ = s.sky;
  found_ambient_ = s.ambient;
  found_fog_ = s.fog;
  if (!sky.name.empty()) s.sky = sky.name;
  if (ambient.a > 0) s.ambient = ambient;
  // Only the end distance decides: (0, 80) applies despite its start of 0.
  if (fog.y > 0) s.fog = fog;
}

void LevelSky::on_disable() {
  engine::Scene& s = scene();
  // The test from on_enable is repeated, so fog this level never set is left alone.
  if (fog.y > 0 && s.fog == fog) s.fog = found_fog_;
  if (ambient.a > 0 && s.ambient == ambient) s.ambient = found_ambient_;
  if (!sky.name.empty() && s.sky == sky.name) s.sky = found_sky_;
}

BUSLINE_COMPONENT(LevelSky)
