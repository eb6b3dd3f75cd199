// One registry entry per component class: how to make it, its fields (for the scene loader and the
// scenario runner) and its public methods (for buttons, delayed calls and the runner).
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

#include "engine/data/Value.h"
#include "engine/scene/Component.h"

namespace engine {

class LoadContext;

struct FieldInfo {
  std::string name;
  bool is_static = false;
  // Scene data fills the field in; deferred object references resolve once the tree is built.
  std::function<void(Component*, const nlohmann::json&, LoadContext&)> load;
  // A number, text or flag (an entry when `index` is set); monostate when the field is not one.
  std::function<Value(Component*, std::optional<std::size_t> index)> read;
  // Writes a number field; false when the field is not a number.
  std::function<bool(Component*, double)> write_number;
  // The object a reference field points at (an entry when `index` is set); throws
  // MissingReference when missing; nullptr when the field is not a reference.
  std::function<GameObject*(Component*, std::optional<std::size_t> index)> target;
  std::function<void(Component*, const std::string& label)> bind_label;
  std::function<void()> reset_static;
};

struct MethodInfo {
  std::string name;
  std::function<void(Component&, const Arg&)> call;
};

struct ClassInfo {
  std::string name;
  const void* key = nullptr;
  std::function<std::unique_ptr<Component>()> create;
  std::vector<FieldInfo> fields;
  std::vector<MethodInfo> methods;

  const FieldInfo* field(const std::string& n) const;
  const MethodInfo* method(const std::string& n) const;
  std::unique_ptr<Component> make() const;  // labels bound, info set
};

class ClassRegistry {
 public:
  static ClassRegistry& instance();
  ClassInfo& add(std::string name);
  const ClassInfo* find(const std::string& name) const;
  const ClassInfo* find_by_key(const void* key) const;
  void reset_statics() const;  // every static back to 0, as at program start
  const std::map<std::string, ClassInfo>& all() const { return classes_; }

 private:
  std::map<std::string, ClassInfo> classes_;
};

}  // namespace engine
