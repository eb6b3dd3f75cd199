// OwnedBadge: follows the price text, which the garage changes on every step through the buses.
#include "game/front_end/OwnedBadge.h"

#include "engine/data/Describe.h"

void OwnedBadge::describe(engine::Describe<OwnedBadge>& d) {
  d.field("price", &OwnedBadge::price).field("caption", &OwnedBadge::caption).field("badge", &OwnedBadge::badge);
}

void OwnedBadge::start() { update(); }

void OwnedBadge::update() {
  const engine::Text* t = price.get();
  show(t && t->text == "Owned");
}

void OwnedBadge::show(bool owned) {
  if (shown_ == static_cast<int>(owned)) return;
  shown_ = static_cast<int>(owned);
  if (caption) caption->set_active(!owned);
  if (badge) badge->set_active(owned);
}

BUSLINE_COMPONENT(OwnedBadge)
