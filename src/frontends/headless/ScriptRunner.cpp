// `busline script`: runs scenario files headless at 60 frames per second and checks expectations.
// One long file because every command and query of the scenario language is a method of one run,
// listed in one table, and all of them share the run's engine, file, line and tally.
#include "frontends/headless/ScriptRunner.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <sstream>

#include "driving/Autopilot.h"
#include "driving/LevelPilot.h"
#include "driving/TiltSensor.h"
#include "driving/Driving.h"
#include "engine/Engine.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/MixerBackend.h"
#include "engine/core/RegularFile.h"
#include "engine/data/ClassRegistry.h"
#include "engine/data/LoadContext.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Render.h"
#include "engine/store/SavedStore.h"
#include "engine/ui/BackKey.h"
#include "engine/ui/Widgets.h"
#include "frontends/headless/ScenarioParser.h"

namespace headless {

using engine::Component;
using engine::GameObject;
using engine::Value;

namespace {

// The length of every step. `wait` counts its frames at the same rate.
constexpr double kFrame = 1.0 / 60.0;

// A mistake found while running (an unknown class, a missing object): ends the file as failed.
struct ScriptError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A tiny negative value such as -0.004 would print as "-0.00"; it is turned into "0.00" so that
// texts compared by a scenario do not depend on the sign of a rounding error.
std::string fmt2(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", v);
  std::string s = buf;
  return s == "-0.00" ? "0.00" : s;
}

// Texts get quotes here so that a failed expectation shows whether it got the text "5" or the
// number 5.
std::string show(const Value& v) {
  if (std::holds_alternative<std::string>(v)) return "\"" + std::get<std::string>(v) + "\"";
  return engine::to_text(v);
}

// Puts back the quotes that the tokenizer took off.
std::string quoted(const ScenarioToken& t) { return t.quoted ? "\"" + t.text + "\"" : t.text; }

// The command's words after its name, as written.
std::string written(const ScenarioCommand& c) {
  std::string q;
  for (std::size_t i = 1; i < c.tokens.size(); ++i) {
    if (i > 1) q += ' ';
    q += quoted(c.tokens[i]);
  }
  return q;
}

class Run {
 public:
  // The options are kept by reference and must outlive the run.
  Run(const std::string& file, const ScriptOptions& opt) : file_(file), opt_(opt) {}

  // Returns true when every expectation held.
  bool execute() {
    std::string error;
    const std::optional<std::string> text = engine::read_regular_file(file_, kMaxFileBytes, error);
    if (!text) {
      std::printf("%s: %s\n", file_.c_str(), error.c_str());
      return false;
    }
    std::vector<ScenarioCommand> commands;
    try {
      commands = ScenarioParser::parse(*text);
    } catch (const ScenarioError& e) {
      std::printf("%s:%d: %s\n", file_.c_str(), e.line, e.what());
      return false;
    }
    make_scratch();
    fresh_program();
    engine::EngineConfig cfg;
    cfg.data_dir = opt_.data_dir;
    // Without a scratch folder (no usable temp folder) the run keeps its store and events in memory.
    cfg.store_path = opt_.save ? *opt_.save : scratch_.empty() ? std::filesystem::path() : scratch_ / "save.db";
    cfg.outbox_path = scratch_.empty() ? std::filesystem::path() : scratch_ / "analytics-outbox.jsonl";
    bool ok = true;
    try {
      eng_ = std::make_unique<engine::Engine>(cfg);
      for (const ScenarioCommand& c : commands) {
        line_no_ = c.line;
        try {
          if (!(this->*handlers().at(c.name))(c)) ok = false;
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
    if (!scratch_.empty()) std::filesystem::remove_all(scratch_, ec);
    return ok;
  }

 private:
  // Everything a program start resets: the game-state statics and the package's globals.
  static void fresh_program() {
    engine::ClassRegistry::instance().reset_statics();
    driving::Settings::control_scheme = 0;
    driving::DriveInput::keyboard = {};
    driving::TiltSensor::reset();
    driving::DriveKeys::held = {};
  }

  // A folder of this run's own under the temp folder; none (empty) when that cannot be had.
  void make_scratch() {
    std::error_code ec;
    const std::filesystem::path tmp = std::filesystem::temp_directory_path(ec);
    scratch_.clear();
    if (ec) return;
    std::filesystem::path dir = tmp / ("busline-script-" + std::to_string(::getpid()) + "-" + std::to_string(++counter_));
    // A run killed before it tidied up may have left this folder to a later process of the same id.
    std::filesystem::remove_all(dir, ec);
    if (std::filesystem::create_directories(dir, ec); !ec && std::filesystem::is_directory(dir, ec))
      scratch_ = std::move(dir);
  }

  engine::Engine& eng() { return *eng_; }

  // The first scene is loaded as late as possible, when something needs it. Commands such as
  // `memory`, `store` and `seed` can therefore set the stage before it loads. The scene named by
  // an early `load` is preferred to the first one of the build.
  void ensure_scene() {
    if (eng().scene()) return;
    std::string first = start_scene_;
    if (first.empty()) {
      if (eng().build().scenes.empty()) throw ScriptError("the build lists no scenes");
      first = eng().build().scenes.front();
    }
    eng().load_now(first);
  }

  // Runs one step: the pointer input gathered since the last frame is handed over, the active
  // pilot sets the controls, the engine steps, and the sound of that step is mixed. The pilots
  // must come before step(), or their controls would take effect one frame late.
  void frame() {
    ensure_scene();
    eng().input.pressed = pending_.pressed;
    eng().input.released = pending_.released;
    eng().input.mouse_x = pending_.mouse_x;
    // `held` carries over from frame to frame until a release. The release is tested second, so it
    // wins when a press and a release fall into the same frame.
    if (pending_.pressed || pending_.held) eng().input.held = true;
    if (pending_.released) eng().input.held = false;
    // Each gathered input serves exactly one frame.
    pending_ = {};
    if (piloting_) pilot();
    if (level_pilot_) level_pilot_->before_step(*eng().scene(), static_cast<float>(kFrame));
    eng().step(kFrame);
    if (mix_) hear_frame();
    ++frames_;
    // Press, release and movement last for one step and are cleared; `held` is deliberately not
    // among them.
    eng().input.pressed = eng().input.released = false;
    eng().input.mouse_x = 0.0f;
  }

  // The autopilot's hands on the keys for the coming step; nothing while there is no bus yet.
  void pilot() {
    // Looked up anew each frame, as the scene and with it the vehicle may have changed since the
    // last one.
    GameObject* v = find_vehicle();
    const auto* vc = v ? v->get<driving::VehicleController>() : nullptr;
    if (!vc) return;
    driving::BusState bus;
    bus.position = v->position();
    // The object's local +z axis, turned into world space.
    bus.forward = v->rotation() * glm::vec3(0.0f, 0.0f, 1.0f);
    bus.speed = vc->current_speed();
    bus.wheelbase = vc->wheelbase;
    // The speed is in km/h, and dividing by 3.6 gives m/s: 36 becomes 10. The absolute value makes
    // reversing count like driving forwards.
    bus.steer_limit = vc->steer_limit(std::fabs(bus.speed) / 3.6f);
    driving::DriveInput::keyboard = autopilot_.drive(bus);
  }

  // ---- commands: one handler per command the parser knows; each returns whether it passed ----

  using Handler = bool (Run::*)(const ScenarioCommand&);
  static const std::map<std::string, Handler, std::less<>>& handlers() {
    static const std::map<std::string, Handler, std::less<>> table{
        {"memory", &Run::memory},   {"store", &Run::store},     {"set", &Run::set},
        {"seed", &Run::seed},       {"load", &Run::load},       {"wait", &Run::wait},
        {"frames", &Run::frames},   {"call", &Run::call},       {"enter", &Run::deliver},
        {"stay", &Run::deliver},    {"exit", &Run::deliver},    {"collide", &Run::deliver},
        {"click", &Run::click},     {"slide", &Run::slide},     {"speed", &Run::speed},
        {"drive", &Run::drive},     {"drive-to", &Run::drive_to}, {"pointer", &Run::pointer},
        {"back", &Run::back}, {"away", &Run::away},       {"audio", &Run::audio},
        {"autopilot", &Run::autopilot},
        {"expect", &Run::expect},   {"print", &Run::print},
    };
    return table;
  }

  bool memory(const ScenarioCommand& c) {
    // The parser has limited the number to 0 up to the largest int, so the cast is defined.
    eng().platform().memory_mb = static_cast<int>(c.numbers[0]);
    return true;
  }

  bool store(const ScenarioCommand& c) {
    if (c.words[0] == "int")
      eng().store().set_int(c.words[1], static_cast<int>(c.numbers[0]));
    else
      eng().store().set_float(c.words[1], static_cast<float>(c.numbers[0]));
    return true;
  }

  bool set(const ScenarioCommand& c) {
    set_field(c.words[0], c.numbers[0]);
    return true;
  }

  bool seed(const ScenarioCommand& c) {
    eng().rng.seed(static_cast<unsigned>(c.numbers[0]));
    seed_ = static_cast<std::uint32_t>(c.numbers[0]);
    return true;
  }

  bool load(const ScenarioCommand& c) {
    // Before the first frame this picks the start scene. If an earlier command has already caused
    // a scene to load, it is replaced at once. Once frames have run, the change goes through the
    // engine's request_load.
    if (frames_ == 0) {
      start_scene_ = c.words[0];
      if (eng().scene()) eng().load_now(start_scene_);
    } else {
      eng().request_load(c.words[0]);
    }
    return true;
  }

  bool wait(const ScenarioCommand& c) {
    const long n = static_cast<long>(std::ceil(c.numbers[0] * 60.0 - 1e-6));
    if (!c.words.empty() && c.words[0] == "until") {
      // Whole frames until the expectation holds, checked before each; it fails once the time is up.
      Value got;
      for (long i = 0;; ++i) {
        if (holds(c, got)) return true;
        if (i >= n) break;
        frame();
      }
      std::printf("%s:%d: waited %s s for %s got %s\n", file_.c_str(), line_no_, c.tokens.back().text.c_str(),
                  expectation(c).c_str(), show(got).c_str());
      return false;
    }
    for (long i = 0; i < n; ++i) frame();
    return true;
  }

  bool frames(const ScenarioCommand& c) {
    // A fraction is cut off, so 2.9 runs 2 frames.
    const long n = static_cast<long>(c.numbers[0]);
    for (long i = 0; i < n; ++i) frame();
    return true;
  }

  bool deliver(const ScenarioCommand& c) {
    if (c.ref)
      contact(c.name, resolve_ref(*c.ref));
    else
      contact(c.name, c.words[0]);
    return true;
  }

  bool click(const ScenarioCommand& c) {
    GameObject& o = resolve_ref(*c.ref);
    auto* b = o.get<engine::Button>();
    if (!b) throw ScriptError("\"" + o.path() + "\" has no button");
    // The button is pressed directly, without pointer input and without running a frame.
    b->press();
    return true;
  }

  bool slide(const ScenarioCommand& c) {
    GameObject& o = resolve_ref(*c.ref);
    auto* s = o.get<engine::Slider>();
    if (!s) throw ScriptError("\"" + o.path() + "\" has no slider");
    s->set_value(static_cast<float>(c.numbers[0]));
    return true;
  }

  // The device's back key, between frames, as the window front end delivers it.
  // The run's sound mixed offline, as the window's device would pull it, for `loudness`.
  bool audio(const ScenarioCommand&) {
    // The frame count alone is not enough: commands such as `set` or `click` load a scene without
    // running a frame.
    if (frames_ > 0 || eng().scene()) throw ScriptError("audio on must come before the first frame");
    auto backend = std::make_unique<engine::MixerBackend>(kAudioRate, false);
    // The plain pointer has to be taken before the backend is moved into the engine. It stays
    // usable as long as the engine keeps that backend.
    mix_ = backend.get();
    eng().set_audio(std::move(backend));
    return true;
  }

  // Loudness (RMS) of the last second of the mix; 0 when the run has no sound.
  double loudness() const {
    // The root of the mean square ignores the sign of the samples: a signal switching between 0.5
    // and -0.5 has a loudness of 0.5, where a plain mean would give 0.
    double sum = 0.0;
    for (float s : heard_) sum += static_cast<double>(s) * s;
    return heard_.empty() ? 0.0 : std::sqrt(sum / static_cast<double>(heard_.size()));
  }

  void hear_frame() {
    // 44100 / 60 is exactly 735, so 60 frames make one second with no remainder to carry over.
    constexpr std::size_t per_frame = kAudioRate / 60;
    const std::size_t at = heard_.size();
    heard_.resize(at + per_frame);
    // The address is taken after the resize, which may have moved the buffer; `at` is the offset
    // where the new samples begin.
    mix_->mixer().render(heard_.data() + at, static_cast<int>(per_frame), 1);
    // Drops the oldest samples beyond one second. After the 61st frame there are 44835, and the
    // first 735 go.
    if (heard_.size() > kAudioRate) heard_.erase(heard_.begin(), heard_.begin() + static_cast<std::ptrdiff_t>(heard_.size() - kAudioRate));
  }

  bool back(const ScenarioCommand&) {
    ensure_scene();
    engine::press_back(*eng().scene());
    return true;
  }

  // The game put away between frames (hidden, minimised, its window's focus lost), as the window does.
  bool away(const ScenarioCommand&) {
    ensure_scene();
    engine::press_pause(*eng().scene());
    return true;
  }

  bool speed(const ScenarioCommand& c) {
    auto* v = vehicle().get<driving::VehicleController>();
    if (!v) throw ScriptError("the vehicle has no driving controller");
    // Sets reported_speed, whereas the `speed` query reads current_speed().
    v->reported_speed = static_cast<float>(c.numbers[0]);
    return true;
  }

  // The player's hands on the keys from now on: gas 0..1, brake 0..1, steer -1 (left) .. 1.
  bool drive(const ScenarioCommand& c) {
    // Both pilots are dropped before the keys are set. With piloting_ still on, the next frame
    // would overwrite these values in pilot().
    stop_level_pilot();
    piloting_ = false;
    autopilot_.clear();
    driving::DriveInput::keyboard = {static_cast<float>(c.numbers[0]), static_cast<float>(c.numbers[1]),
                                     static_cast<float>(c.numbers[2])};
    return true;
  }

  // Queued after any earlier points; the point is where REF stands now.
  bool drive_to(const ScenarioCommand& c) {
    // Resolved before anything is changed, so an unknown reference leaves the pilots as they were.
    // The point is a copy and does not follow the object if it moves later.
    const glm::vec3 at = resolve_ref(*c.ref).position();
    autopilot_.add(at, static_cast<float>(c.numbers[0]));
    piloting_ = true;
    stop_level_pilot();
    return true;
  }

  // The level played from its own route as a player would: on the analog keys, or on the four
  // digital keys (`keys`); `off` lets go.
  bool autopilot(const ScenarioCommand& c) {
    stop_level_pilot();
    if (c.words[0] == "off") return true;
    piloting_ = false;
    autopilot_.clear();
    // A human's wander is seeded from the run's `seed`, so a scenario plays the same each time.
    level_pilot_.emplace(c.words[0] == "keys", c.words[0] == "human", seed_);
    return true;
  }

  void stop_level_pilot() {
    // Does nothing without a level pilot, so callers need not check. let_go() has to come before
    // reset(), which destroys the pilot.
    if (!level_pilot_) return;
    level_pilot_->let_go();
    level_pilot_.reset();
  }

  // Only notes the input; the next frame() delivers it. `down` and `up` with no frame between them
  // therefore reach the engine in the same step, and of several `held` movements the last one
  // counts.
  bool pointer(const ScenarioCommand& c) {
    if (c.words[0] == "down") {
      pending_.pressed = true;
    } else if (c.words[0] == "up") {
      pending_.released = true;
    } else {
      pending_.held = true;
      pending_.mouse_x = static_cast<float>(c.numbers[0]);
    }
    return true;
  }

  bool print(const ScenarioCommand& c) {
    // The query is evaluated before anything is printed, so one that throws leaves just the error
    // message.
    Value v = query(*c.query);
    std::printf("%s %s\n", written(c).c_str(), engine::to_text(v).c_str());
    return true;
  }

  // ---- components by class ----

  const engine::ClassInfo& class_info(const std::string& name) {
    // Returns the registry's own entry and not a copy; find_component compares its address with
    // that of each component's class.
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
        // Classes are matched by identity, so a component of a derived class with its own entry
        // does not count.
        if (c->info() != &info) continue;
        if (!first) first = c.get();
        if (!live && c->is_live()) live = c.get();
      }
    });
    // The walk does not stop early: a dormant component met first gives way to a live one found
    // later.
    return live ? live : (any ? first : nullptr);
  }

  std::pair<const engine::ClassInfo*, const engine::FieldInfo*> split_field(const std::string& text) {
    // The parser does not check the form of the name given to `set`, so a missing dot is caught
    // here.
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
    // A static field belongs to no object, so it can be set with no component in the scene; c then
    // stays null. Any other field needs a live component.
    if (!f->is_static) {
      c = find_component(*info, false);
      if (!c) throw ScriptError("no live " + info->name);
    }
    // A field without a number writer and a writer that refuses the value are reported alike.
    if (!f->write_number || !f->write_number(c, v)) throw ScriptError(text + " is not a number field");
  }

  bool call(const ScenarioCommand& cmd) {
    const std::string& name = cmd.words[0];
    auto dot = name.find('.');
    if (dot == std::string::npos) throw ScriptError("usage: call CLASS.METHOD [ARG]");
    const engine::ClassInfo& info = class_info(name.substr(0, dot));
    const engine::MethodInfo* m = info.method(name.substr(dot + 1));
    if (!m) throw ScriptError("no public method \"" + name.substr(dot + 1) + "\" in " + info.name);
    // Methods run on the first live component of the class; a dormant one is not accepted,
    // although its fields can be read.
    Component* c = find_component(info, false);
    if (!c) throw ScriptError("no live " + info.name);
    // Without an argument in the file, cmd.arg is still as the parser constructed it.
    engine::guarded(*c, [&] { m->call(*c, cmd.arg); });
    return true;
  }

  // ---- the vehicle and contacts ----

  GameObject* find_vehicle() {
    ensure_scene();
    GameObject* found = nullptr;
    eng().scene()->for_each_object([&](GameObject& o) {
      // The first live object with the tag wins. With none the result is null, which pilot()
      // accepts by doing nothing, while vehicle() turns it into an error.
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
      nearest->set_local_position(at);
    }
    contact(kind, *nearest);
  }

  // The contact between the vehicle and `other`, delivered to both as the physics would.
  void contact(const std::string& kind, GameObject& other) {
    GameObject& v = vehicle();
    using engine::Contact;
    const Contact k = kind == "enter"  ? Contact::trigger_enter
                      : kind == "stay" ? Contact::trigger_stay
                      : kind == "exit" ? Contact::trigger_exit
                                       : Contact::collision_enter;
    engine::deliver_contact(v, other, k);
  }

  // ---- references: CLASS.FIELD[i]/k/k ----

  struct FieldAt {
    const engine::FieldInfo* field;
    Component* component;  // null for a static
  };
  // The field a reference names and whose it is.
  FieldAt field_at(const ScenarioRef& ref) {
    const engine::ClassInfo& info = class_info(ref.class_name);
    const engine::FieldInfo* f = info.field(ref.field);
    if (!f) throw ScriptError("no field \"" + ref.field + "\" in " + info.name);
    // Reading accepts a dormant component if no live one exists, so a scenario can look into
    // objects that are switched off; set_field is stricter.
    Component* c = f->is_static ? nullptr : find_component(info, true);
    if (!f->is_static && !c) throw ScriptError("no " + info.name + " in the scene");
    return {f, c};
  }

  // For a path that names nothing: how far it does lead, and what is there, so a QA writer can
  // find the right name (", but \"/Levels\" has: L0, L1, ...").
  std::string nearest_path(const std::string& path) {
    std::string known;
    GameObject* at = nullptr;
    for (std::size_t cut = path.find('/', 1); ; cut = path.find('/', cut + 1)) {
      const std::string head = path.substr(0, cut);
      GameObject* o = eng().scene()->find_path(head);
      if (!o) break;
      at = o;
      known = head;
      if (cut == std::string::npos) break;
    }
    std::string names;
    std::size_t listed = 0;
    auto add = [&](const GameObject& o) {
      if (listed++ < 24) names += (names.empty() ? "" : ", ") + (o.name().empty() ? std::string("(unnamed)") : o.name());
    };
    if (at)
      for (const GameObject* c : at->children()) add(*c);
    else
      eng().scene()->for_each_object([&](GameObject& o) {
        if (!o.parent()) add(o);
      });
    if (listed > 24) names += ", ...";
    return ", but " + (at ? "\"" + known + "\"" : std::string("the scene root")) + " has: " + names;
  }

  GameObject& resolve_ref(const ScenarioRef& ref) {
    if (ref.is_path) {
      ensure_scene();
      GameObject* o = eng().scene()->find_path(ref.text);
      if (!o) throw ScriptError("no object \"" + ref.text + "\"" + nearest_path(ref.text));
      return *o;
    }
    auto [f, c] = field_at(ref);
    try {
      GameObject* o = f->target ? f->target(c, ref.index) : nullptr;
      if (!o) throw ScriptError(ref.text + " is not a reference");
      for (std::size_t k : ref.children) o = &o->child(k);
      return *o;
    } catch (const engine::MissingReference& e) {
      throw ScriptError(ref.text + ": " + e.what());
    }
  }

  // ---- queries ----

  template <class T>
  T& component_on(GameObject& o, const char* what) {
    T* c = o.get<T>();
    if (!c) throw ScriptError("\"" + o.path() + "\" has no " + what);
    return *c;
  }

  engine::AudioSource& audio_of(GameObject& o) { return component_on<engine::AudioSource>(o, "audio source"); }

  Value query(const ScenarioQuery& query) {
    const std::string& q = query.name;
    auto& e = eng();
    auto ref = [&]() -> GameObject& { return resolve_ref(*query.ref); };
    if (q == "scene") { ensure_scene(); return e.scene()->name(); }
    if (q == "timescale") return static_cast<double>(e.clock.time_scale);
    if (q == "volume") return static_cast<double>(e.listener.volume);
    if (q == "quality") return static_cast<double>(e.platform().quality_level);
    if (q == "framerate") return static_cast<double>(e.platform().target_frame_rate);
    if (q == "sleeptimeout") return static_cast<double>(e.platform().sleep_timeout);
    if (q == "memory") return static_cast<double>(e.platform().memory_mb);
    if (q == "saved") {
      const std::string& key = query.words[1];
      if (query.words[0] == "int") return static_cast<double>(e.store().get_int(key));
      return static_cast<double>(e.store().get_float(key));
    }
    if (q == "events") return static_cast<double>(e.analytics().count(query.words[0]));
    if (q == "logged") return static_cast<double>(e.platform().logged(query.words[0]));
    if (q == "adverts") {
      for (auto k : {engine::AdKind::hide, engine::AdKind::top_left, engine::AdKind::top_right,
                     engine::AdKind::rectangle, engine::AdKind::interstitial})
        if (query.words[0] == engine::ad_kind_name(k)) return static_cast<double>(e.adverts().count(k));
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
      ensure_scene();
      int n = 0;
      e.scene()->for_each_object([&](GameObject& o) { n += o.tag == query.words[0] && o.is_live(); });
      return static_cast<double>(n);
    }
    if (q == "position") return position_text(query.ref ? ref() : vehicle());
    if (q == "drag") return static_cast<double>(component_on<engine::RigidBody>(vehicle(), "rigid body").drag());
    if (q == "kinematic") return component_on<engine::RigidBody>(query.ref ? ref() : vehicle(), "rigid body").kinematic();
    if (q == "centerofmass") {
      const glm::vec3 c = component_on<engine::RigidBody>(query.ref ? ref() : vehicle(), "rigid body").center_of_mass;
      return fmt2(c.x) + " " + fmt2(c.y) + " " + fmt2(c.z);
    }
    if (q == "rotation") return rotation_text(query.ref ? ref() : vehicle());
    if (q == "topspeed")
      return static_cast<double>(component_on<driving::VehicleController>(vehicle(), "driving controller").top_speed);
    if (q == "speed" && query.ref) {
      // Another vehicle's, forward positive, or any body's speed.
      GameObject& o = ref();
      if (auto* vc = o.get<driving::VehicleController>()) return static_cast<double>(vc->current_speed());
      return static_cast<double>(glm::length(component_on<engine::RigidBody>(o, "rigid body").velocity()) * 3.6f);
    }
    if (q == "speed")
      return static_cast<double>(component_on<driving::VehicleController>(vehicle(), "driving controller").current_speed());
    if (q == "door") return door_of(vehicle());
    if (q == "arrived") return autopilot_.arrived();
    if (q == "loudness") return loudness();
    if (q == "autopilot") return level_pilot_ ? level_pilot_->doing() : std::string("off");
    if (q == "active") return ref().is_live();
    if (q == "enabled") return enabled_of(ref());
    if (q == "text") return component_on<engine::Text>(ref(), "text").text;
    if (q == "interactable") return component_on<engine::Button>(ref(), "button").interactable;
    if (q == "fill") return static_cast<double>(component_on<engine::Image>(ref(), "image").fill());
    if (q == "value") return static_cast<double>(component_on<engine::Slider>(ref(), "slider").value());
    if (q == "farclip") return static_cast<double>(component_on<engine::Camera>(ref(), "camera").far_clip);
    if (q == "played") return static_cast<double>(audio_of(ref()).played);
    if (q == "stopped") return static_cast<double>(audio_of(ref()).stopped);
    if (q == "paused") return static_cast<double>(audio_of(ref()).paused);
    if (q == "offset") {
      auto& r = component_on<engine::Renderer>(ref(), "renderer");
      return fmt2(r.texture_offset.x) + " " + fmt2(r.texture_offset.y);
    }
    if (q == "param") return component_on<engine::Animator>(ref(), "animator").get_bool(query.words[0]);
    if (q == "copies") {
      Value name = field_value(*query.ref);
      if (!std::holds_alternative<std::string>(name)) throw ScriptError(query.ref->text + " is not a template");
      ensure_scene();
      return static_cast<double>(e.scene()->copies(std::get<std::string>(name)));
    }
    if (q == "field") return field_value(*query.ref);
    throw ScriptError("unknown query \"" + q + "\"");  // the parser knows every query
  }

  // The world rotation as a scene file writes one, "x y z" in degrees: the heading about y first
  // (-180 to 180, 0 along +z, 90 along +x), then the pitch about x (nose down positive), then the roll.
  static std::string rotation_text(const GameObject& o) {
    const glm::quat q = o.rotation();
    const glm::vec3 f = q * glm::vec3(0.0f, 0.0f, 1.0f), r = q * glm::vec3(1.0f, 0.0f, 0.0f),
                    u = q * glm::vec3(0.0f, 1.0f, 0.0f);
    auto degrees = [](float a) {
      const float d = glm::degrees(a);
      if (d <= -179.995f) return 180.0f;  // half a turn either way reads as 180
      return std::fabs(d) < 0.005f ? 0.0f : d;  // no "-0.00"
    };
    const float yaw = std::atan2(f.x, f.z), pitch = std::asin(std::clamp(-f.y, -1.0f, 1.0f)), roll = std::atan2(r.y, u.y);
    return fmt2(degrees(pitch)) + " " + fmt2(degrees(yaw)) + " " + fmt2(degrees(roll));
  }

  static std::string position_text(const GameObject& o) {
    auto p = o.position();
    return fmt2(p.x) + " " + fmt2(p.y) + " " + fmt2(p.z);
  }

  // The door is entry 0 of the vehicle component's "_bus_door"; its animator holds "door".
  Value door_of(GameObject& v) {
    for (auto& c : v.components()) {
      // The first component whose class has the field decides; classes without it, and components
      // without class information, are passed over.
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

  Value enabled_of(GameObject& o) {
    // The order matters on an object that has several of these: the camera answers first, then the
    // animator, and the first behaviour only if neither exists.
    if (auto* cam = o.get<engine::Camera>()) return cam->enabled();
    if (auto* an = o.get<engine::Animator>()) return an->enabled();
    if (!o.components().empty()) return o.components().front()->enabled();
    throw ScriptError("\"" + o.path() + "\" has no camera, animator or behaviour");
  }

  Value field_value(const ScenarioRef& ref) {
    auto [f, c] = field_at(ref);
    try {
      // A field that cannot be read as a value yields the empty alternative, which is refused here
      // so that it never reaches a comparison.
      Value v = f->read ? f->read(c, ref.index) : Value{};
      if (std::holds_alternative<std::monostate>(v)) throw ScriptError(ref.text + " is not a number or a text");
      return v;
    } catch (const engine::MissingReference& e) {
      throw ScriptError(ref.text + ": " + e.what());
    }
  }

  bool expect(const ScenarioCommand& c) {
    Value got;
    const bool pass = holds(c, got);
    if (!pass) std::printf("%s:%d: expected %s got %s\n", file_.c_str(), line_no_, written(c).c_str(), show(got).c_str());
    return pass;
  }

  // The expectation as written: QUERY OP VALUE (for `wait until`, without its name and time).
  static std::string expectation(const ScenarioCommand& c) {
    std::string q;
    const std::size_t first = c.name == "wait" ? 2 : 1, end = c.name == "wait" ? c.tokens.size() - 1 : c.tokens.size();
    for (std::size_t i = first; i < end; ++i) {
      if (i > first) q += ' ';
      q += quoted(c.tokens[i]);
    }
    return q;
  }

  // Whether the command's expectation holds now; `got` is what the query gave.
  bool holds(const ScenarioCommand& c, Value& got) {
    got = query(*c.query);
    Value want = c.value_query ? query(*c.value_query) : c.value;
    int cmp = 0;
    bool comparable = true;
    if (std::holds_alternative<double>(got) && std::holds_alternative<double>(want)) {
      double a = std::get<double>(got), b = std::get<double>(want);
      cmp = std::fabs(a - b) <= 0.0001 ? 0 : (a < b ? -1 : 1);
    } else if (std::holds_alternative<bool>(got) && std::holds_alternative<bool>(want)) {
      cmp = std::get<bool>(got) == std::get<bool>(want) ? 0 : 1;
      if (c.op != "==" && c.op != "!=") comparable = false;
    } else if (std::holds_alternative<std::string>(got) && std::holds_alternative<std::string>(want)) {
      cmp = std::get<std::string>(got).compare(std::get<std::string>(want));
      cmp = cmp < 0 ? -1 : (cmp > 0 ? 1 : 0);
    } else {
      comparable = false;
    }
    bool pass = false;
    if (comparable) {
      const std::string& o = c.op;
      pass = o == "==" ? cmp == 0 : o == "!=" ? cmp != 0 : o == "<" ? cmp < 0 : o == "<=" ? cmp <= 0 : o == ">" ? cmp > 0 : cmp >= 0;
    }
    return pass;
  }

  // What `pointer` has gathered for the next frame; frame() hands it over and clears it.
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
  static constexpr std::size_t kAudioRate = 44100;
  engine::MixerBackend* mix_ = nullptr;  // after `audio on`; owned by the engine
  std::vector<float> heard_;             // the last second of the mix
  std::string start_scene_;
  PendingPointer pending_;
  driving::Autopilot autopilot_;
  bool piloting_ = false;
  std::optional<driving::LevelPilot> level_pilot_;
  std::uint32_t seed_ = 1;  // the last `seed`, for a human pilot's wander
  // Frames run so far; `load` and `audio` behave differently once it is above 0.
  long frames_ = 0;
  int line_no_ = 0;
  // Shared by all runs of the process, so each file gets a scratch folder name of its own.
  static inline int counter_ = 0;
};

}  // namespace

int run_scripts(const ScriptOptions& options) {
  // Line by line, so what was printed survives a crash of the game under test.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  int passed = 0, failed = 0;
  for (const std::string& f : options.files) {
    // A new Run for each file, so no pilot, pending input or frame count passes from one to the
    // next. A failed file does not keep the others from running.
    Run run(f, options);
    (run.execute() ? passed : failed)++;
    std::fflush(stdout);
  }
  std::printf("%d passed, %d failed\n", passed, failed);
  // With no files at all nothing has passed, and the result is 1 and not success.
  return failed == 0 && passed > 0 ? 0 : 1;
}

}  // namespace headless
