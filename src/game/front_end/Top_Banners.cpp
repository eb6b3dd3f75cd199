// Top_Banners: empty switch-on and switch-off handlers; the adverts service places the banners itself.
#include "game/front_end/Top_Banners.h"

#include "engine/data/Describe.h"

void Top_Banners::describe(engine::Describe<Top_Banners>&) {}

void Top_Banners::on_enable() {}

void Top_Banners::on_disable() {}

BUSLINE_COMPONENT(Top_Banners)
