// Bottom_Banner: empty switch-on and switch-off handlers; the adverts service places the banners itself.
#include "game/front_end/Bottom_Banner.h"

#include "engine/data/Describe.h"

void Bottom_Banner::describe(engine::Describe<Bottom_Banner>&) {}

void Bottom_Banner::on_enable() {}

void Bottom_Banner::on_disable() {}

BUSLINE_COMPONENT(Bottom_Banner)
