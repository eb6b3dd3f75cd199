// How scene files name a model: "model": "Bus0" reads data/models/Bus0.glb at load, so a missing
// or damaged model is a load error with the scene file's line, like any other bad value.
#pragma once
#include "engine/data/Describe.h"
#include "engine/render/Model.h"
#include "engine/render/Render.h"

namespace engine {

template <>
struct FieldTraits<ModelRef> {
  static void load(ModelRef& v, const nlohmann::json& j, LoadContext& ctx) {
    if (!j.is_string()) ctx.fail("expected a model name");
    v.name = j.get<std::string>();
    try {
      v.model = ModelLibrary::instance().get(v.name);
    } catch (const ModelError& e) {
      ctx.fail(e.what());
    }
  }
  static Value read(const ModelRef& v) { return v.name; }
  static GameObject* target(const ModelRef&) { return nullptr; }
  static void bind(ModelRef&, const std::string&) {}
  static bool write(ModelRef&, double) { return false; }
};

}  // namespace engine
