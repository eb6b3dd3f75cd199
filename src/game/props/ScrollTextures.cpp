// ScrollTextures: accumulates a horizontal offset from frame time and puts it on the main texture.
#include "game/props/ScrollTextures.h"

#include <glm/vec2.hpp>

#include "engine/Engine.h"
#include "engine/data/Describe.h"

void ScrollTextures::describe(engine::Describe<ScrollTextures>& d) {
  d.field("scrollSpeed", &ScrollTextures::scrollSpeed).field("offset", &ScrollTextures::offset);
}

void ScrollTextures::start() {
  mesh = &object();
  mesh.label() = "ScrollTextures.mesh";
}

void ScrollTextures::update() {
  offset += static_cast<float>(engine::delta_time()) * scrollSpeed / 10.0f;
  mesh->material_instance();
  mesh->texture_offset = glm::vec2(offset, 0.0f);
}

BUSLINE_COMPONENT(ScrollTextures)
