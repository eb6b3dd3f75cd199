// How a component class tells the registry its fields and methods:
//   void Gameplay1::describe(engine::Describe<Gameplay1>& d) { d.field("strtpos", &Gameplay1::strtpos); ... }
//   BUSLINE_COMPONENT(Gameplay1)
#pragma once
#include <cstdio>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <nlohmann/json.hpp>
#include <type_traits>

#include "engine/data/ClassRegistry.h"
#include "engine/data/LoadContext.h"

namespace engine {

// Declared without a body, so describing a field of an unsupported type fails to compile. A
// specialization supplies load and bind, and for single values also read, target and write, which
// Describe wraps into the FieldInfo functions.
template <class T>
struct FieldTraits;

template <class T>
  requires std::is_arithmetic_v<T>
struct FieldTraits<T> {
  static void load(T& v, const nlohmann::json& j, LoadContext& ctx) {
    if constexpr (std::is_same_v<T, bool>) {
      // Flags are strict: 0 and 1 are refused, although write below accepts numbers.
      if (!j.is_boolean()) ctx.fail("expected true or false");
      v = j.get<bool>();
    } else {
      v = ctx.number<T>(j);
    }
  }
  // Numbers of whatever type travel as double, so an int 3 reads as 3.0, which to_text prints as
  // "3".
  static Value read(const T& v) {
    if constexpr (std::is_same_v<T, bool>)
      return v;
    else
      return static_cast<double>(v);
  }
  static GameObject* target(const T&) { return nullptr; }
  static void bind(T&, const std::string&) {}
  // Writing 2.7 to an int field stores 2, since the cast drops the fraction; a flag becomes true
  // for anything but 0.
  static bool write(T& v, double x) {
    if constexpr (std::is_same_v<T, bool>)
      v = x != 0.0;
    else
      v = static_cast<T>(x);
    return true;
  }
};

template <>
struct FieldTraits<std::string> {
  static void load(std::string& v, const nlohmann::json& j, LoadContext& ctx) {
    if (!j.is_string()) ctx.fail("expected a text");
    const std::string& text = j.get_ref<const std::string&>();
    // Characters, not bytes: continuation bytes of UTF-8 (10xxxxxx) do not start one.
    std::size_t chars = 0;
    // The comparison adds 0 or 1 for each byte: "é" is the bytes C3 A9, and only C3 counts, so it
    // is one character.
    for (const char ch : text) chars += (static_cast<unsigned char>(ch) & 0xC0) != 0x80;
    if (chars > LoadLimits::kTextChars)
      ctx.fail("a text longer than " + std::to_string(LoadLimits::kTextChars) + " characters (" + std::to_string(chars) + ")");
    v = text;
  }
  static Value read(const std::string& v) { return v; }
  static GameObject* target(const std::string&) { return nullptr; }
  static void bind(std::string&, const std::string&) {}
  static bool write(std::string&, double) { return false; }
};

template <>
struct FieldTraits<ObjRef> {
  static void load(ObjRef& v, const nlohmann::json& j, LoadContext& ctx) {
    // The lambda keeps a reference to the field and may run only when the tree is complete, so the
    // component or array entry holding v must not move before then.
    ctx.object(j, [&v](GameObject* o) { v = o; });
  }
  static Value read(const ObjRef& v);
  // Uses * where read uses get(): a missing object is an error when it is to be acted on, but just
  // an empty text when it is shown.
  static GameObject* target(const ObjRef& v) { return &*v; }
  static void bind(ObjRef& v, const std::string& label) { v.label = label; }
  static bool write(ObjRef&, double) { return false; }
};

template <class C>
struct FieldTraits<CompRef<C>> {
  static void load(CompRef<C>& v, const nlohmann::json& j, LoadContext& ctx) {
    ctx.object(j, [&v](GameObject* o) { v = o; });
  }
  // Reads the object's name without going through the component; target below does go through it.
  static Value read(const CompRef<C>& v) { return FieldTraits<ObjRef>::read(v.object()); }
  static GameObject* target(const CompRef<C>& v) { return &v->object(); }
  static void bind(CompRef<C>& v, const std::string& label) { v.label() = label; }
  static bool write(CompRef<C>&, double) { return false; }
};

template <>
struct FieldTraits<TemplateRef> {
  static void load(TemplateRef& v, const nlohmann::json& j, LoadContext& ctx) {
    if (!j.is_string()) ctx.fail("expected a template name");
    v.name = j.get<std::string>();
    // Looked up at once, unlike object references, so the template must be known by the time this
    // field is loaded.
    v.def = ctx.find_template(v.name);
  }
  static Value read(const TemplateRef& v) { return v.name; }
  static GameObject* target(const TemplateRef&) { return nullptr; }
  static void bind(TemplateRef& v, const std::string& label) { v.label = label; }
  static bool write(TemplateRef&, double) { return false; }
};

template <>
struct FieldTraits<MaterialRef> {
  static void load(MaterialRef& v, const nlohmann::json& j, LoadContext& ctx) {
    if (!j.is_string()) ctx.fail("expected a material name");
    v.name = j.get<std::string>();
    // Only the name is stored; the check happens here so that a problem is reported at this place
    // in the file.
    ctx.check_material(v.name);
  }
  static Value read(const MaterialRef& v) { return v.name; }
  static GameObject* target(const MaterialRef&) { return nullptr; }
  static void bind(MaterialRef& v, const std::string& label) { v.label = label; }
  static bool write(MaterialRef&, double) { return false; }
};

// Vectors as [x, y], [x, y, z] or [x, y, z, w]; they read as their components joined by blanks.
template <int N>
struct FieldTraits<glm::vec<N, float, glm::defaultp>> {
  using V = glm::vec<N, float, glm::defaultp>;
  static void load(V& v, const nlohmann::json& j, LoadContext& ctx) {
    if (!j.is_array() || j.size() != static_cast<std::size_t>(N)) ctx.fail("expected " + std::to_string(N) + " numbers");
    for (int i = 0; i < N; ++i) {
      // Tested here although number would test it too, so that the message tells how many numbers
      // are wanted.
      if (!j[static_cast<std::size_t>(i)].is_number()) ctx.fail("expected " + std::to_string(N) + " numbers");
      v[i] = ctx.number<float>(j[static_cast<std::size_t>(i)]);
    }
  }
  // Two decimals each, with a blank before all but the first: (1, 2.5, 0) reads as "1.00 2.50
  // 0.00".
  static Value read(const V& v) {
    std::string out;
    for (int i = 0; i < N; ++i) {
      char buf[32];
      std::snprintf(buf, sizeof buf, "%s%.2f", i ? " " : "", static_cast<double>(v[i]));
      out += buf;
    }
    return out;
  }
  static GameObject* target(const V&) { return nullptr; }
  static void bind(V&, const std::string&) {}
  static bool write(V&, double) { return false; }
};

// Has no read on purpose of selection: hook_access takes a type without one as an array. Adding a
// read here would switch off access to single entries.
template <class T>
struct FieldTraits<Array<T>> {
  static void load(Array<T>& v, const nlohmann::json& j, LoadContext& ctx) {
    if (!j.is_array()) ctx.fail("expected an array");
    auto& items = v.items();
    // Emptied before resizing so that entries start from their defaults and keep nothing from an
    // earlier load.
    items.clear();
    items.resize(j.size());  // sized first: deferred references keep pointing at their entry
    for (std::size_t i = 0; i < j.size(); ++i) {
      auto at = ctx.enter(i);
      FieldTraits<T>::load(items[i], j[i], ctx);
    }
    // The entries are new, and make() bound labels before they existed. With the label
    // "Route.stops" the third entry gets "Route.stops[2]".
    bind(v, v.label);
  }
  static void bind(Array<T>& v, const std::string& label) {
    v.label = label;
    auto& items = v.items();
    for (std::size_t i = 0; i < items.size(); ++i)
      FieldTraits<T>::bind(items[i], label + "[" + std::to_string(i) + "]");
  }
};

// A short-lived builder that appends to one ClassInfo. The functions it stores capture member
// pointers or addresses, never the builder, so they keep working after it is gone.
template <class C>
class Describe {
 public:
  explicit Describe(ClassInfo& info) : info_(info) {}

  template <class T>
  Describe& field(const char* name, T C::*member) {
    FieldInfo f;
    f.name = name;
    std::string label = info_.name + "." + name;
    // The cast is unchecked: the component passed in must really be a C, as those made by this
    // entry's create are.
    f.load = [member](Component* c, const nlohmann::json& j, LoadContext& ctx) {
      FieldTraits<T>::load(static_cast<C*>(c)->*member, j, ctx);
    };
    f.bind_label = [member](Component* c, const std::string& l) { FieldTraits<T>::bind(static_cast<C*>(c)->*member, l); };
    hook_access<T>(f, [member](Component* c) -> T& { return static_cast<C*>(c)->*member; });
    info_.fields.push_back(std::move(f));
    return *this;
  }

  // For a variable shared by the whole class. The stored functions ignore their component
  // argument, and ptr must stay valid as long as the registry is used. No bind_label is set, so
  // make() passes the field over.
  template <class T>
  Describe& static_field(const char* name, T* ptr) {
    FieldInfo f;
    f.name = name;
    f.is_static = true;
    f.load = [ptr](Component*, const nlohmann::json& j, LoadContext& ctx) { FieldTraits<T>::load(*ptr, j, ctx); };
    f.reset_static = [ptr] { *ptr = T{}; };
    hook_access<T>(f, [ptr](Component*) -> T& { return *ptr; });
    info_.fields.push_back(std::move(f));
    return *this;
  }

  // The parameter type of the method picks the overload, and with it how the argument is
  // converted; this one drops the argument.
  Describe& method(const char* name, void (C::*m)()) {
    return add_method(name, [m](Component& c, const Arg&) { (static_cast<C&>(c).*m)(); });
  }
  Describe& method(const char* name, void (C::*m)(int)) {
    return add_method(name, [m](Component& c, const Arg& a) { (static_cast<C&>(c).*m)(arg_int(a)); });
  }
  Describe& method(const char* name, void (C::*m)(float)) {
    return add_method(name,
                      [m](Component& c, const Arg& a) { (static_cast<C&>(c).*m)(static_cast<float>(arg_number(a))); });
  }
  Describe& method(const char* name, void (C::*m)(const std::string&)) {
    return add_method(name, [m](Component& c, const Arg& a) { (static_cast<C&>(c).*m)(arg_text(a)); });
  }

 private:
  static int arg_int(const Arg& a);
  static double arg_number(const Arg& a);
  static std::string arg_text(const Arg& a);

  template <class F>
  Describe& add_method(const char* name, F&& f) {
    info_.methods.push_back(MethodInfo{name, std::forward<F>(f)});
    return *this;
  }

  // Chooses at compile time between single values and arrays, so both field and static_field get
  // the same access rules; they differ only in the get function that finds the storage.
  template <class T, class Get>
  void hook_access(FieldInfo& f, Get get) {
    if constexpr (requires(T& t) { FieldTraits<T>::read(t); }) {
      f.read = [get](Component* c, std::optional<std::size_t> i) -> Value {
        // An index on a field that is not an array yields monostate here and nullptr in target,
        // not an error.
        if (i) return {};
        return FieldTraits<T>::read(get(c));
      };
      f.write_number = [get](Component* c, double x) { return FieldTraits<T>::write(get(c), x); };
      f.target = [get](Component* c, std::optional<std::size_t> i) -> GameObject* {
        if (i) return nullptr;
        return FieldTraits<T>::target(get(c));
      };
    } else {
      // An array: entries read and point one by one; the bare field reads as its length.
      using E = std::remove_cvref_t<decltype(std::declval<T&>()[0])>;
      // For an array of four, no index gives 4.0 and index 2 gives the third entry as its own type
      // reads.
      f.read = [get](Component* c, std::optional<std::size_t> i) -> Value {
        auto& arr = get(c);
        if (!i) return static_cast<double>(arr.size());
        return FieldTraits<E>::read(arr[*i]);
      };
      f.write_number = [](Component*, double) { return false; };
      f.target = [get](Component* c, std::optional<std::size_t> i) -> GameObject* {
        if (!i) return nullptr;
        return FieldTraits<E>::target(get(c)[*i]);
      };
    }
  }

  ClassInfo& info_;
};

// Drops fractions toward zero: 3.7 gives 3, -3.7 gives -3 and 3e9 gives 2147483647. A text or no
// argument gives 0.
template <class C>
int Describe<C>::arg_int(const Arg& a) {
  if (auto* i = std::get_if<int>(&a)) return *i;
  // A number past an int's range saturates (converting it as it is would be undefined); NaN is 0.
  if (auto* d = std::get_if<double>(&a))
    return *d != *d ? 0 : *d >= 2147483647.0 ? 2147483647 : *d <= -2147483648.0 ? -2147483647 - 1 : static_cast<int>(*d);
  return 0;
}
template <class C>
double Describe<C>::arg_number(const Arg& a) {
  if (auto* i = std::get_if<int>(&a)) return *i;
  if (auto* d = std::get_if<double>(&a)) return *d;
  return 0.0;
}
// Numbers are not turned into text: an argument of 3 arrives as an empty string.
template <class C>
std::string Describe<C>::arg_text(const Arg& a) {
  if (auto* s = std::get_if<std::string>(&a)) return *s;
  return {};
}

// Creates or finds the entry, then lets the class describe itself into it. C needs a default
// constructor and a static describe. The result exists so that a static variable can be
// initialized with the call.
template <class C>
bool register_component(const char* name) {
  ClassInfo& info = ClassRegistry::instance().add(name);
  info.key = type_key<C>();
  info.create = [] { return std::make_unique<C>(); };
  Describe<C> d(info);
  C::describe(d);
  return true;
}

}  // namespace engine

// Registers the class under its own name during static initialization. The name is also pasted
// into a variable name, so C must be a plain identifier without "::". It belongs in a source file:
// in a header, each file including it would register the class again and append its fields once
// more.
#define BUSLINE_COMPONENT(C) \
  [[maybe_unused]] static const bool busline_registered_##C = ::engine::register_component<C>(#C);
