// LevelSky: sets the scene's sky, ambient light and fog while its level is on.
#include "game/core/LevelSky.h"

#include "engine/data/Describe.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "game/front_end/Mainmenu.h"

void LevelSky::describe(engine::Describe<LevelSky>& d) {
  d.field("sky", &LevelSky::sky).field("ambient", &LevelSky::ambient).field("fog", &LevelSky::fog);
  d.field("backdrop", &LevelSky::backdrop).field("lights", &LevelSky::lights);
}

void LevelSky::on_enable() {
  engine::Scene& s = scene();
  found_sky_ = s.sky;
  found_ambient_ = s.ambient;
  found_fog_ = s.fog;
  found_backdrop_ = s.backdrop;
  // The low tier keeps the scene's own sky and light, as the game leaves them there; only the
  // place's fog is ours to set.
  set_light_ = Mainmenu::camfar != 0;
  if (set_light_ && !sky.name.empty()) s.sky = sky.name;
  if (set_light_ && ambient.a > 0) s.ambient = ambient;
  if (fog.y > 0) s.fog = fog;
  // On every tier: on the low one it is what closes the short view's horizon.
  if (!backdrop.empty()) s.backdrop = backdrop;
  // On the low tier the sky stays the scene's own, often a day's: pools of lamplight would float in it.
  if (!lights.empty())
    if (engine::GameObject* pools = object().find_child(lights)) pools->set_active(set_light_);
}

void LevelSky::on_disable() {
  engine::Scene& s = scene();
  if (fog.y > 0 && s.fog == fog) s.fog = found_fog_;
  if (!backdrop.empty() && s.backdrop == backdrop) s.backdrop = found_backdrop_;
  if (set_light_ && ambient.a > 0 && s.ambient == ambient) s.ambient = found_ambient_;
  if (set_light_ && !sky.name.empty() && s.sky == sky.name) s.sky = found_sky_;
}

BUSLINE_COMPONENT(LevelSky)
