// `busline script`: runs scenario files headless at 60 frames per second and checks expectations.
#include "frontends/headless/ScriptRunner.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <regex>
#include <set>
#include <sstream>

#include "driving/Autopilot.h"
#include "driving/Driving.h"
#include "engine/Engine.h"
#include "engine/audio/AudioSource.h"
#include "engine/data/ClassRegistry.h"
#include "engine/data/LoadContext.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Render.h"
#include "engine/store/SavedStore.h"
#include "engine/ui/Widgets.h"

namespace headless {

using engine::Component;
using engine::GameObject;
using engine::Value;

namespace {

constexpr double kFrame = 1.0 / 60.0;

// A mistake in the scenario itself (not a failed expectation): ends the file as failed.
struct ScriptError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct Token {
  std::string text;
  bool quoted = false;
};

std::vector<Token> split(const std::string& line) {
  std::vector<Token> out;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
    if (i >= line.size() || line[i] == '#') break;
    Token t;
    if (line[i] == '"') {
      t.quoted = true;
      ++i;
      bool closed = false;
      while (i < line.size()) {
        char c = line[i++];
        if (c == '\\' && i < line.size()) {
          t.text += line[i++];
        } else if (c == '"') {
          closed = true;
          break;
        } else {
          t.text += c;
        }
      }
      if (!closed) throw ScriptError("unclosed quote");
    } else {
      while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) t.text += line[i++];
    }
    out.push_back(std::move(t));
  }
  return out;
}

std::string fmt2(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", v);
  std::string s = buf;
  return s == "-0.00" ? "0.00" : s;
}

std::string show(const Value& v) {
  if (std::holds_alternative<std::string>(v)) return "\"" + std::get<std::string>(v) + "\"";
  return engine::to_text(v);
}

bool parse_number(const std::string& s, double& out) {
  if (s.empty()) return false;
  char* end = nullptr;
  out = std::strtod(s.c_str(), &end);
  return end && *end == '\0';
}

class Run {
 public:
  Run(const std::string& file, const ScriptOptions& opt) : file_(file), opt_(opt) {}

  // Returns true when every expectation held.
  bool execute() {
    std::ifstream in(file_);
    if (!in) {
      std::printf("%s: cannot open the file\n", file_.c_str());
      return false;
    }
    scratch_ = std::filesystem::temp_directory_path() /
               ("busline-script-" + std::to_string(::getpid()) + "-" + std::to_string(++counter_));
    std::filesystem::create_directories(scratch_);
    fresh_program();
    engine::EngineConfig cfg;
    cfg.data_dir = opt_.data_dir;
    cfg.store_path = opt_.save ? *opt_.save : scratch_ / "save.db";
    cfg.outbox_path = scratch_ / "analytics-outbox.jsonl";
    bool ok = true;
    try {
      eng_ = std::make_unique<engine::Engine>(cfg);
      std::string line;
      while (std::getline(in, line)) {
        ++line_no_;
        try {
          if (!command(split(line))) ok = false;
        } catch (const ScriptError& e) {
          std::printf("%s:%d: %s\n", file_.c_str(), line_no_, e.what());
          ok = false;
          break;
        } catch (const engine::LoadError& e) {
          std::printf("%s:%d: %s\n", file_.c_str(), line_no_, e.what());
          ok = false;
          break;
        }
      }
    } catch (const engine::LoadError& e) {
      std::printf("%s: %s\n", file_.c_str(), e.what());
      ok = false;
    }
    eng_.reset();
    std::error_code ec;
    std::filesystem::remove_all(scratch_, ec);
    return ok;
  }

 private:
  // Everything a program start resets: the game-state statics and the package's globals.
  static void fresh_program() {
    engine::ClassRegistry::instance().reset_statics();
    driving::Settings::control_scheme = 0;
    driving::DriveInput::keyboard = {};
    driving::DriveInput::tilt = {};
  }

  engine::Engine& eng() { return *eng_; }

  void ensure_scene() {
    if (eng().scene()) return;
    std::string first = start_scene_;
    if (first.empty()) {
      if (eng().build().scenes.empty()) throw ScriptError("the build lists no scenes");
      first = eng().build().scenes.front();
    }
    eng().load_now(first);
  }

  void frame() {
    ensure_scene();
    eng().input.pressed = pending_.pressed;
    eng().input.released = pending_.released;
    eng().input.mouse_x = pending_.mouse_x;
    if (pending_.pressed || pending_.held) eng().input.held = true;
    if (pending_.released) eng().input.held = false;
    pending_ = {};
    if (piloting_) pilot();
    eng().step(kFrame);
    ++frames_;
    eng().input.pressed = eng().input.released = false;
    eng().input.mouse_x = 0.0f;
  }

  // The autopilot's hands on the keys for the coming step; nothing while there is no bus yet.
  void pilot() {
    GameObject* v = find_vehicle();
    const auto* vc = v ? v->get<driving::VehicleController>() : nullptr;
    if (!vc) return;
    driving::BusState bus;
    bus.position = v->position();
    bus.forward = v->rotation() * glm::vec3(0.0f, 0.0f, 1.0f);
    bus.speed = vc->current_speed();
    bus.wheelbase = vc->wheelbase;
    bus.steer_limit = vc->steer_limit(std::fabs(bus.speed) / 3.6f);
    driving::DriveInput::keyboard = autopilot_.drive(bus);
  }

  static void need(const std::vector<Token>& t, std::size_t n, const char* usage) {
    if (t.size() != n) throw ScriptError(std::string("usage: ") + usage);
  }

  double number(const Token& t) {
    double v;
    if (!parse_number(t.text, v)) throw ScriptError("\"" + t.text + "\" is not a number");
    return v;
  }

  bool command(const std::vector<Token>& t) {
    if (t.empty()) return true;
    const std::string& c = t[0].text;
    if (c == "memory") {
      need(t, 2, "memory MB");
      eng().platform().memory_mb = static_cast<int>(number(t[1]));
    } else if (c == "store") {
      need(t, 4, "store int|float KEY N");
      if (t[1].text == "int")
        eng().store().set_int(t[2].text, static_cast<int>(number(t[3])));
      else if (t[1].text == "float")
        eng().store().set_float(t[2].text, static_cast<float>(number(t[3])));
      else
        throw ScriptError("usage: store int|float KEY N");
    } else if (c == "set") {
      need(t, 3, "set CLASS.FIELD N");
      set_field(t[1].text, number(t[2]));
    } else if (c == "seed") {
      need(t, 2, "seed N");
      eng().rng.seed(static_cast<unsigned>(number(t[1])));
    } else if (c == "load") {
      need(t, 2, "load SCENE");
      if (frames_ == 0) {
        start_scene_ = t[1].text;
        if (eng().scene()) eng().load_now(start_scene_);
      } else {
        eng().request_load(t[1].text);
      }
    } else if (c == "wait") {
      need(t, 2, "wait SECONDS");
      const double s = number(t[1]);
      const long n = static_cast<long>(std::ceil(s * 60.0 - 1e-6));
      for (long i = 0; i < n; ++i) frame();
    } else if (c == "frames") {
      need(t, 2, "frames N");
      const long n = static_cast<long>(number(t[1]));
      for (long i = 0; i < n; ++i) frame();
    } else if (c == "call") {
      if (t.size() != 2 && t.size() != 3) throw ScriptError("usage: call CLASS.METHOD [ARG]");
      call(t);
    } else if (c == "enter" || c == "stay" || c == "exit" || c == "collide") {
      need(t, 2, "enter|stay|exit|collide TAG");
      contact(c, t[1].text);
    } else if (c == "click") {
      need(t, 2, "click REF");
      GameObject& o = resolve_ref(t[1].text);
      auto* b = o.get<engine::Button>();
      if (!b) throw ScriptError("\"" + o.path() + "\" has no button");
      b->press();
    } else if (c == "slide") {
      need(t, 3, "slide REF X");
      GameObject& o = resolve_ref(t[1].text);
      auto* s = o.get<engine::Slider>();
      if (!s) throw ScriptError("\"" + o.path() + "\" has no slider");
      s->set_value(static_cast<float>(number(t[2])));
    } else if (c == "speed") {
      need(t, 2, "speed KMH");
      auto* v = vehicle().get<driving::VehicleController>();
      if (!v) throw ScriptError("the vehicle has no driving controller");
      v->reported_speed = static_cast<float>(number(t[1]));
    } else if (c == "drive") {
      // The player's hands on the keys from now on: gas 0..1, brake 0..1, steer -1 (left) .. 1.
      need(t, 4, "drive GAS BRAKE STEER");
      piloting_ = false;
      autopilot_.clear();
      driving::DriveInput::keyboard = {static_cast<float>(number(t[1])), static_cast<float>(number(t[2])),
                                       static_cast<float>(number(t[3]))};
    } else if (c == "drive-to") {
      // Queued after any earlier points; the point is where REF stands now.
      need(t, 3, "drive-to REF KMH");
      const glm::vec3 at = resolve_ref(t[1].text).position();
      autopilot_.add(at, static_cast<float>(number(t[2])));
      piloting_ = true;
    } else if (c == "pointer") {
      if (t.size() >= 2 && t[1].text == "down" && t.size() == 2) {
        pending_.pressed = true;
      } else if (t.size() == 3 && t[1].text == "held") {
        pending_.held = true;
        pending_.mouse_x = static_cast<float>(number(t[2]));
      } else if (t.size() == 2 && t[1].text == "up") {
        pending_.released = true;
      } else {
        throw ScriptError("usage: pointer down | pointer held DX | pointer up");
      }
    } else if (c == "expect") {
      return expect(t);
    } else if (c == "print") {
      if (t.size() < 2) throw ScriptError("usage: print QUERY");
      std::size_t at = 1;
      Value v = query(t, at);
      if (at != t.size()) throw ScriptError("unexpected \"" + t[at].text + "\" after the query");
      std::string q;
      for (std::size_t i = 1; i < t.size(); ++i) q += (i > 1 ? " " : "") + quoted(t[i]);
      std::printf("%s %s\n", q.c_str(), engine::to_text(v).c_str());
    } else {
      throw ScriptError("unknown command \"" + c + "\"");
    }
    return true;
  }

  static std::string quoted(const Token& t) { return t.quoted ? "\"" + t.text + "\"" : t.text; }

  // ---- components by class ----

  const engine::ClassInfo& class_info(const std::string& name) {
    const engine::ClassInfo* info = engine::ClassRegistry::instance().find(name);
    if (!info) throw ScriptError("no component class \"" + name + "\"");
    return *info;
  }

  // The first live component of that class; with `any`, the first one at all if none is live.
  Component* find_component(const engine::ClassInfo& info, bool any) {
    ensure_scene();
    Component* live = nullptr;
    Component* first = nullptr;
    eng().scene()->for_each_object([&](GameObject& o) {
      for (auto& c : o.components()) {
        if (c->info() != &info) continue;
        if (!first) first = c.get();
        if (!live && c->is_live()) live = c.get();
      }
    });
    return live ? live : (any ? first : nullptr);
  }

  std::pair<const engine::ClassInfo*, const engine::FieldInfo*> split_field(const std::string& text) {
    auto dot = text.find('.');
    if (dot == std::string::npos) throw ScriptError("\"" + text + "\" is not CLASS.FIELD");
    const engine::ClassInfo& info = class_info(text.substr(0, dot));
    const engine::FieldInfo* f = info.field(text.substr(dot + 1));
    if (!f) throw ScriptError("no field \"" + text.substr(dot + 1) + "\" in " + info.name);
    return {&info, f};
  }

  void set_field(const std::string& text, double v) {
    auto [info, f] = split_field(text);
    Component* c = nullptr;
    if (!f->is_static) {
      c = find_component(*info, false);
      if (!c) throw ScriptError("no live " + info->name);
    }
    if (!f->write_number || !f->write_number(c, v)) throw ScriptError(text + " is not a number field");
  }

  void call(const std::vector<Token>& t) {
    auto dot = t[1].text.find('.');
    if (dot == std::string::npos) throw ScriptError("usage: call CLASS.METHOD [ARG]");
    const engine::ClassInfo& info = class_info(t[1].text.substr(0, dot));
    const engine::MethodInfo* m = info.method(t[1].text.substr(dot + 1));
    if (!m) throw ScriptError("no public method \"" + t[1].text.substr(dot + 1) + "\" in " + info.name);
    Component* c = find_component(info, false);
    if (!c) throw ScriptError("no live " + info.name);
    engine::Arg arg;
    if (t.size() == 3) {
      double d;
      if (t[2].quoted || !parse_number(t[2].text, d))
        arg = t[2].text;
      else if (t[2].text.find_first_of(".eE") == std::string::npos)
        arg = static_cast<int>(d);
      else
        arg = d;
    }
    engine::guarded(*c, [&] { m->call(*c, arg); });
  }

  // ---- the vehicle and contacts ----

  GameObject* find_vehicle() {
    ensure_scene();
    GameObject* found = nullptr;
    eng().scene()->for_each_object([&](GameObject& o) {
      if (!found && o.tag == "Player" && o.is_live()) found = &o;
    });
    return found;
  }

  GameObject& vehicle() {
    GameObject* v = find_vehicle();
    if (!v) throw ScriptError("no live vehicle (an object tagged \"Player\")");
    return *v;
  }

  void contact(const std::string& kind, const std::string& tag) {
    GameObject& v = vehicle();
    const glm::vec3 at = v.position();
    GameObject* nearest = nullptr;
    float best = 0.0f;
    eng().scene()->for_each_object([&](GameObject& o) {
      if (o.tag != tag || !o.is_live() || &o == &v) return;
      const float d = glm::length(o.position() - at);
      if (!nearest || d < best) {
        nearest = &o;
        best = d;
      }
    });
    if (!nearest) {
      // The scenario's own zone carries no collider: the physics must not report it a second time.
      nearest = &eng().scene()->create_object("(" + tag + ")");
      nearest->tag = tag;
      nearest->local_position = at;
    }
    using engine::Contact;
    const Contact k = kind == "enter"  ? Contact::trigger_enter
                      : kind == "stay" ? Contact::trigger_stay
                      : kind == "exit" ? Contact::trigger_exit
                                       : Contact::collision_enter;
    engine::deliver_contact(v, *nearest, k);
  }

  // ---- references: CLASS.FIELD[i]/k/k ----

  struct FieldAt {
    const engine::FieldInfo* field;
    Component* component;  // null for a static
    std::optional<std::size_t> index;
  };
  // CLASS, FIELD and the optional [i] of a matched reference: the field and whose it is.
  FieldAt field_at(const std::smatch& m) {
    const engine::ClassInfo& info = class_info(m[1]);
    const engine::FieldInfo* f = info.field(m[2]);
    if (!f) throw ScriptError("no field \"" + m[2].str() + "\" in " + info.name);
    Component* c = f->is_static ? nullptr : find_component(info, true);
    if (!f->is_static && !c) throw ScriptError("no " + info.name + " in the scene");
    std::optional<std::size_t> index;
    if (m[3].matched) index = std::stoul(m[3]);
    return {f, c, index};
  }

  GameObject& resolve_ref(const std::string& text) {
    if (!text.empty() && text[0] == '/') {
      // An object by its path from the scene root: "/Canvas/Settings/Close", "#k" for child k.
      ensure_scene();
      GameObject* o = eng().scene()->find_path(text);
      if (!o) throw ScriptError("no object \"" + text + "\"");
      return *o;
    }
    static const std::regex re(R"(^([A-Za-z_]\w*)\.([A-Za-z_]\w*)(?:\[(\d+)\])?((?:/\d+)*)$)");
    std::smatch m;
    if (!std::regex_match(text, m, re)) throw ScriptError("\"" + text + "\" is not a reference CLASS.FIELD[i]/k");
    auto [f, c, index] = field_at(m);
    try {
      GameObject* o = f->target ? f->target(c, index) : nullptr;
      if (!o) throw ScriptError(text + " is not a reference");
      std::string rest = m[4];
      std::size_t pos = 0;
      while (pos < rest.size()) {
        std::size_t next = rest.find('/', pos + 1);
        std::size_t k = std::stoul(rest.substr(pos + 1, next == std::string::npos ? std::string::npos : next - pos - 1));
        o = &o->child(k);
        pos = next == std::string::npos ? rest.size() : next;
      }
      return *o;
    } catch (const engine::MissingReference& e) {
      throw ScriptError(text + ": " + e.what());
    }
  }

  // ---- queries ----

  const Token& next(const std::vector<Token>& t, std::size_t& at, const char* what) {
    if (at >= t.size()) throw ScriptError(std::string("missing ") + what);
    return t[at++];
  }

  static bool has_ref(const std::vector<Token>& t, std::size_t at) {
    static const std::set<std::string> ops{"==", "!=", "<", "<=", ">", ">="};
    return at < t.size() && !ops.count(t[at].text) &&
           (t[at].text.find('.') != std::string::npos || t[at].text.rfind('/', 0) == 0);
  }

  template <class T>
  T& component_on(GameObject& o, const char* what) {
    T* c = o.get<T>();
    if (!c) throw ScriptError("\"" + o.path() + "\" has no " + what);
    return *c;
  }

  engine::AudioSource& audio_of(GameObject& o) { return component_on<engine::AudioSource>(o, "audio source"); }

  Value query(const std::vector<Token>& t, std::size_t& at) {
    const Token& head = next(t, at, "a query");
    const std::string& q = head.text;
    auto& e = eng();
    if (q == "scene") { ensure_scene(); return e.scene()->name(); }
    if (q == "timescale") return static_cast<double>(e.clock.time_scale);
    if (q == "volume") return static_cast<double>(e.listener.volume);
    if (q == "quality") return static_cast<double>(e.platform().quality_level);
    if (q == "framerate") return static_cast<double>(e.platform().target_frame_rate);
    if (q == "sleeptimeout") return static_cast<double>(e.platform().sleep_timeout);
    if (q == "memory") return static_cast<double>(e.platform().memory_mb);
    if (q == "saved") {
      const std::string kind = next(t, at, "int or float").text;
      const std::string key = next(t, at, "a key").text;
      if (kind == "int") return static_cast<double>(e.store().get_int(key));
      if (kind == "float") return static_cast<double>(e.store().get_float(key));
      throw ScriptError("usage: saved int|float KEY");
    }
    if (q == "events") return static_cast<double>(e.analytics().count(next(t, at, "an event name").text));
    if (q == "logged") return static_cast<double>(e.platform().logged(next(t, at, "a log line").text));
    if (q == "adverts") {
      const std::string kind = next(t, at, "an advert kind").text;
      for (auto k : {engine::AdKind::hide, engine::AdKind::top_left, engine::AdKind::top_right,
                     engine::AdKind::rectangle, engine::AdKind::interstitial})
        if (kind == engine::ad_kind_name(k)) return static_cast<double>(e.adverts().count(k));
      throw ScriptError("advert kinds: hide top-left top-right rectangle interstitial");
    }
    if (q == "opened") return e.platform().last_opened;
    if (q == "quit") return e.platform().quit_requested;
    if (q == "sky") { ensure_scene(); return e.scene()->sky; }
    if (q == "ambient") {
      ensure_scene();
      auto a = e.scene()->ambient;
      return fmt2(a.r) + " " + fmt2(a.g) + " " + fmt2(a.b) + " " + fmt2(a.a);
    }
    if (q == "exists") {
      const std::string tag = next(t, at, "a tag").text;
      ensure_scene();
      int n = 0;
      e.scene()->for_each_object([&](GameObject& o) { n += o.tag == tag && o.is_live(); });
      return static_cast<double>(n);
    }
    if (q == "position" && has_ref(t, at)) return position_text(resolve_ref(next(t, at, "a reference").text));
    if (q == "position") return position_text(vehicle());
    if (q == "drag") return static_cast<double>(component_on<engine::RigidBody>(vehicle(), "rigid body").drag());
    if (q == "kinematic") return component_on<engine::RigidBody>(vehicle(), "rigid body").kinematic();
    if (q == "topspeed")
      return static_cast<double>(component_on<driving::VehicleController>(vehicle(), "driving controller").top_speed);
    if (q == "speed")
      return static_cast<double>(component_on<driving::VehicleController>(vehicle(), "driving controller").current_speed());
    if (q == "door") return door_of(vehicle());
    if (q == "arrived") return autopilot_.arrived();
    if (q == "active") return resolve_ref(next(t, at, "a reference").text).is_live();
    if (q == "enabled") return enabled_of(next(t, at, "a reference").text);
    if (q == "text") return component_on<engine::Text>(resolve_ref(next(t, at, "a reference").text), "text").text;
    if (q == "interactable")
      return component_on<engine::Button>(resolve_ref(next(t, at, "a reference").text), "button").interactable;
    if (q == "fill")
      return static_cast<double>(component_on<engine::Image>(resolve_ref(next(t, at, "a reference").text), "image").fill());
    if (q == "value")
      return static_cast<double>(component_on<engine::Slider>(resolve_ref(next(t, at, "a reference").text), "slider").value());
    if (q == "farclip")
      return static_cast<double>(component_on<engine::Camera>(resolve_ref(next(t, at, "a reference").text), "camera").far_clip);
    if (q == "played") return static_cast<double>(audio_of(resolve_ref(next(t, at, "a reference").text)).played);
    if (q == "stopped") return static_cast<double>(audio_of(resolve_ref(next(t, at, "a reference").text)).stopped);
    if (q == "paused") return static_cast<double>(audio_of(resolve_ref(next(t, at, "a reference").text)).paused);
    if (q == "offset") {
      auto& r = component_on<engine::Renderer>(resolve_ref(next(t, at, "a reference").text), "renderer");
      return fmt2(r.texture_offset.x) + " " + fmt2(r.texture_offset.y);
    }
    if (q == "param") {
      GameObject& o = resolve_ref(next(t, at, "a reference").text);
      const std::string name = next(t, at, "a parameter name").text;
      return component_on<engine::Animator>(o, "animator").get_bool(name);
    }
    if (q == "copies") {
      const std::string ref = next(t, at, "a template reference").text;
      Value name = field_value(ref);
      if (!std::holds_alternative<std::string>(name)) throw ScriptError(ref + " is not a template");
      ensure_scene();
      return static_cast<double>(e.scene()->copies(std::get<std::string>(name)));
    }
    if (q.find('.') != std::string::npos && !head.quoted) return field_value(q);
    throw ScriptError("unknown query \"" + q + "\"");
  }

  static std::string position_text(const GameObject& o) {
    auto p = o.position();
    return fmt2(p.x) + " " + fmt2(p.y) + " " + fmt2(p.z);
  }

  // The door is entry 0 of the vehicle component's "_bus_door"; its animator holds "door".
  Value door_of(GameObject& v) {
    for (auto& c : v.components()) {
      const engine::FieldInfo* f = c->info() ? c->info()->field("_bus_door") : nullptr;
      if (!f) continue;
      try {
        GameObject* d = f->target(c.get(), std::size_t{0});
        return component_on<engine::Animator>(*d, "animator").get_bool("door");
      } catch (const engine::MissingReference& e) {
        throw ScriptError(std::string("door: ") + e.what());
      }
    }
    throw ScriptError("the vehicle has no door (\"_bus_door\")");
  }

  Value enabled_of(const std::string& ref) {
    GameObject& o = resolve_ref(ref);
    if (auto* cam = o.get<engine::Camera>()) return cam->enabled();
    if (auto* an = o.get<engine::Animator>()) return an->enabled();
    if (!o.components().empty()) return o.components().front()->enabled();
    throw ScriptError("\"" + o.path() + "\" has no camera, animator or behaviour");
  }

  Value field_value(const std::string& text) {
    static const std::regex re(R"(^([A-Za-z_]\w*)\.([A-Za-z_]\w*)(?:\[(\d+)\])?$)");
    std::smatch m;
    if (!std::regex_match(text, m, re)) throw ScriptError("\"" + text + "\" is not CLASS.FIELD or CLASS.FIELD[i]");
    auto [f, c, index] = field_at(m);
    try {
      Value v = f->read ? f->read(c, index) : Value{};
      if (std::holds_alternative<std::monostate>(v)) throw ScriptError(text + " is not a number or a text");
      return v;
    } catch (const engine::MissingReference& e) {
      throw ScriptError(text + ": " + e.what());
    }
  }

  Value literal_or_query(const std::vector<Token>& t, std::size_t& at) {
    const Token& v = next(t, at, "a value");
    if (!v.quoted && v.text.size() >= 2 && v.text.front() == '(') {
      // A query in parentheses: gather the tokens up to the closing one.
      std::vector<Token> inner;
      std::string first = v.text.substr(1);
      bool closed = false;
      auto push = [&](Token tok) {
        if (!tok.quoted && !tok.text.empty() && tok.text.back() == ')') {
          tok.text.pop_back();
          closed = true;
        }
        if (!tok.text.empty() || tok.quoted) inner.push_back(tok);
      };
      push(Token{first, false});
      while (!closed && at < t.size()) push(t[at++]);
      if (!closed) throw ScriptError("unclosed parenthesis");
      std::size_t i = 0;
      Value r = query(inner, i);
      if (i != inner.size()) throw ScriptError("unexpected \"" + inner[i].text + "\" in the parenthesised query");
      return r;
    }
    if (v.text == "(") throw ScriptError("write the query right after the parenthesis: (position ...)");
    double d;
    if (!v.quoted && parse_number(v.text, d)) return d;
    if (!v.quoted && (v.text == "true" || v.text == "false")) return v.text == "true";
    return v.text;
  }

  bool expect(const std::vector<Token>& t) {
    std::size_t at = 1;
    Value got = query(t, at);
    const Token& op = next(t, at, "an operator");
    static const std::set<std::string> ops{"==", "!=", "<", "<=", ">", ">="};
    if (!ops.count(op.text)) throw ScriptError("unknown operator \"" + op.text + "\"");
    Value want = literal_or_query(t, at);
    if (at != t.size()) throw ScriptError("unexpected \"" + t[at].text + "\" after the value");
    int cmp = 0;
    bool comparable = true;
    if (std::holds_alternative<double>(got) && std::holds_alternative<double>(want)) {
      double a = std::get<double>(got), b = std::get<double>(want);
      cmp = std::fabs(a - b) <= 0.0001 ? 0 : (a < b ? -1 : 1);
    } else if (std::holds_alternative<bool>(got) && std::holds_alternative<bool>(want)) {
      cmp = std::get<bool>(got) == std::get<bool>(want) ? 0 : 1;
      if (op.text != "==" && op.text != "!=") comparable = false;
    } else if (std::holds_alternative<std::string>(got) && std::holds_alternative<std::string>(want)) {
      cmp = std::get<std::string>(got).compare(std::get<std::string>(want));
      cmp = cmp < 0 ? -1 : (cmp > 0 ? 1 : 0);
    } else {
      comparable = false;
    }
    bool pass = false;
    if (comparable) {
      const std::string& o = op.text;
      pass = o == "==" ? cmp == 0 : o == "!=" ? cmp != 0 : o == "<" ? cmp < 0 : o == "<=" ? cmp <= 0 : o == ">" ? cmp > 0 : cmp >= 0;
    }
    if (!pass) {
      std::string q;
      for (std::size_t i = 1; i < t.size(); ++i) q += (i > 1 ? " " : "") + quoted(t[i]);
      std::printf("%s:%d: expected %s got %s\n", file_.c_str(), line_no_, q.c_str(), show(got).c_str());
    }
    return pass;
  }

  struct PendingPointer {
    bool pressed = false;
    bool released = false;
    bool held = false;
    float mouse_x = 0.0f;
  };

  std::string file_;
  const ScriptOptions& opt_;
  std::filesystem::path scratch_;
  std::unique_ptr<engine::Engine> eng_;
  std::string start_scene_;
  PendingPointer pending_;
  driving::Autopilot autopilot_;
  bool piloting_ = false;
  long frames_ = 0;
  int line_no_ = 0;
  static inline int counter_ = 0;
};

}  // namespace

int run_scripts(const ScriptOptions& options) {
  // Line by line, so what was printed survives a crash of the game under test.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  int passed = 0, failed = 0;
  for (const std::string& f : options.files) {
    Run run(f, options);
    (run.execute() ? passed : failed)++;
    std::fflush(stdout);
  }
  std::printf("%d passed, %d failed\n", passed, failed);
  return failed == 0 && passed > 0 ? 0 : 1;
}

}  // namespace headless
