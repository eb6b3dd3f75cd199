// The component registry: one entry per class, filled in by the classes themselves.
#include "engine/data/ClassRegistry.h"

#include <cmath>
#include <cstdio>

#include "engine/data/Describe.h"

namespace engine {

void register_builtin_components();  // Builtins.cpp

// An empty reference reads as an empty text, not as monostate, which would mean that the field has
// no readable value.
Value FieldTraits<ObjRef>::read(const ObjRef& v) {
  GameObject* o = v.get();
  return o ? Value(o->name()) : Value(std::string());
}

// The text form of a value: 3.0 gives "3", 2.5 gives "2.5", 1e15 gives "1e+15", and monostate
// gives "(none)".
std::string to_text(const Value& v) {
  if (auto* d = std::get_if<double>(&v)) {
    char buf[64];
    // Whole numbers print without a point; the range test comes first, since converting a value
    // beyond long long (a stored 1e30, an infinity) is undefined.
    if (std::isfinite(*d) && std::abs(*d) < 1e15 && std::trunc(*d) == *d)
      std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(*d));
    else
      std::snprintf(buf, sizeof buf, "%.6g", *d);
    return buf;
  }
  if (auto* s = std::get_if<std::string>(&v)) return *s;
  if (auto* b = std::get_if<bool>(&v)) return *b ? "true" : "false";
  return "(none)";
}

// The pointer leads into the fields vector, so it holds only until another field is added.
const FieldInfo* ClassInfo::field(const std::string& n) const {
  for (auto& f : fields)
    if (f.name == n) return &f;
  return nullptr;
}

const MethodInfo* ClassInfo::method(const std::string& n) const {
  for (auto& m : methods)
    if (m.name == n) return &m;
  return nullptr;
}

// Builds a component ready for loading. Labels are class and field name, such as "Slider.value";
// static fields have no bind_label and are skipped.
std::unique_ptr<Component> ClassInfo::make() const {
  std::unique_ptr<Component> c = create();
  c->info_ = this;
  for (auto& f : fields)
    if (f.bind_label) f.bind_label(c.get(), name + "." + f.name);
  return c;
}

ClassRegistry& ClassRegistry::instance() {
  static ClassRegistry registry;
  static bool builtins = false;
  if (!builtins) {
    // Set before registering, because register_component calls instance() again; set afterwards,
    // the two would call each other without end.
    builtins = true;
    register_builtin_components();
  }
  return registry;
}

// A name already present gives back its existing entry. References to entries stay valid as more
// are added, since a map does not move its nodes.
ClassInfo& ClassRegistry::add(std::string name) {
  ClassInfo& info = classes_[name];
  info.name = std::move(name);
  return info;
}

const ClassInfo* ClassRegistry::find(const std::string& name) const {
  auto it = classes_.find(name);
  return it == classes_.end() ? nullptr : &it->second;
}

// A linear search by the class's type key, for callers that know the type but not the name.
const ClassInfo* ClassRegistry::find_by_key(const void* key) const {
  for (auto& [n, info] : classes_)
    if (info.key == key) return &info;
  return nullptr;
}

// Instance fields leave reset_static empty, so only static ones are touched.
void ClassRegistry::reset_statics() const {
  for (auto& [n, info] : classes_)
    for (auto& f : info.fields)
      if (f.reset_static) f.reset_static();
}

}  // namespace engine
