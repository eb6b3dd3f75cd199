// ScrollUV: the texture offset is the game time times the speeds, on the renderer's own material.
#include "game/props/ScrollUV.h"

#include <glm/vec2.hpp>

#include "engine/Engine.h"
#include "engine/data/Describe.h"
#include "engine/render/Render.h"

void ScrollUV::describe(engine::Describe<ScrollUV>& d) {
  d.field("scrollSpeed_X", &ScrollUV::scrollSpeed_X).field("scrollSpeed_Y", &ScrollUV::scrollSpeed_Y);
}

void ScrollUV::update() {
  auto* renderer = object().get<engine::Renderer>();
  if (!renderer) engine::missing("ScrollUV renderer", "the object has no renderer");
  // Counted from the program's start, not the scene's, so the offset does not begin at 0.
  const auto t = static_cast<float>(engine::eng().clock.scaled);
  renderer->material_instance();
  renderer->texture_offset = glm::vec2(t * scrollSpeed_X, t * scrollSpeed_Y);
}

BUSLINE_COMPONENT(ScrollUV)
