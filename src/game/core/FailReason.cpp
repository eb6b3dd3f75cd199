// FailReason: the cause's tag and looks as a sentence, shown when the failure panel comes on.
#include "game/core/FailReason.h"

#include <algorithm>

#include "engine/data/Describe.h"
#include "engine/render/Render.h"
#include "engine/ui/Widgets.h"

namespace {
// The live FailReasons, entered by the constructor and taken out by the destructor, so the static
// note() can reach them without holding a panel.
std::vector<FailReason*> g_all;
}

FailReason::FailReason() { g_all.push_back(this); }
FailReason::~FailReason() { std::erase(g_all, this); }

void FailReason::describe(engine::Describe<FailReason>& d) {
  d.field("suffix", &FailReason::suffix).field("reason", &FailReason::reason);
}

std::string FailReason::reason_for(const engine::GameObject& cause) {
  // rfind with position 0 is a starts-with test: "Works3" gives the road works, while "RoadWorks"
  // gives the barrier.
  if (cause.tag == "Fail_Drive")
    return cause.name().rfind("Works", 0) == 0 ? "You drove into the road works." : "You hit the barrier.";
  if (cause.tag != "Fail") return "";
  // A failure zone's look says what it is; the level's edges have none.
  std::string look;
  if (const engine::GameObject* l = cause.find_child("Look"))
    if (const auto* r = l->get<engine::Renderer>()) look = r->material.name;
  const std::string& name = cause.name();
  // A word counts anywhere in the name and with its case, so "BigLake2" is water and "biglake" is
  // not.
  auto named = [&](std::initializer_list<const char*> words) {
    return std::any_of(words.begin(), words.end(), [&](const char* w) { return name.find(w) != std::string::npos; });
  };
  if (look == "Water" || named({"River", "Lake", "Pond", "Water"})) return "You drove into the water.";
  if (look == "Pit" || named({"Pit", "Quarry"})) return "You fell into the pit.";
  return "You left the road.";
}

void FailReason::note(const engine::GameObject& cause) {
  // A cause without a sentence changes nothing, so a reason told earlier stays.
  const std::string why = reason_for(cause);
  if (why.empty()) return;
  for (FailReason* f : g_all)
    if (&f->scene() == &cause.scene()) f->reason = why;
}

void FailReason::on_enable() {
  auto* t = object().get<engine::Text>();
  if (!t) return;
  // The panel's text is kept once, before the first overwrite; taken again later it could be an
  // earlier reason.
  if (!have_own_) {
    own_text_ = t->text;
    have_own_ = true;
  }
  t->text = reason.empty() ? own_text_ : reason + suffix;
}

BUSLINE_COMPONENT(FailReason)
