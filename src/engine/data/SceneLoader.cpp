// Scene files: one JSON file per scene under data/scenes, read into objects, components and fields.
#include "engine/data/SceneLoader.h"

#include <algorithm>
#include <array>
#include <map>
#include <optional>

#include "engine/core/RegularFile.h"
#include "engine/data/ClassRegistry.h"
#include "engine/render/Model.h"
#include "engine/scene/Component.h"

namespace engine {

using nlohmann::json;

namespace {

// A function-local static is constructed on first use, so a builder registered while other globals
// are still being initialised finds the map ready.
std::map<std::string, SceneLoader::Builder>& builders() {
  static std::map<std::string, SceneLoader::Builder> b;
  return b;
}

std::string read_text(const std::filesystem::path& path) {
  std::string error;
  std::optional<std::string> text = read_regular_file(path, LoadLimits::kFileBytes, error);
  if (!text) throw LoadError(path.string() + ": " + error);
  return std::move(*text);
}

int line_at(const std::string& text, std::size_t byte) {
  const std::size_t upto = std::min(byte, text.size());
  return 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<long>(upto), '\n'));
}

// The byte where brackets first nest deeper than the limit (the parser only says that they do).
std::size_t too_deep_at(const std::string& text) {
  int depth = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      // Skipping the character after a backslash keeps an escaped quote from ending the string,
      // which would make brackets inside the text count as nesting.
      if (c == '\\')
        ++i;
      else if (c == '"')
        in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      // The depth is counted before the test, so with a limit of 2 the text "[[[" gives offset 2,
      // the third bracket.
      if (++depth > LoadLimits::kJsonDepth) return i;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return text.size();
}

// The library's document builder, with two additions: every parse error (syntax, and numbers
// too large for a double) keeps its position, and nesting stops at a stated depth before the
// loader's recursion could run out of stack.
class BoundedParser : public nlohmann::detail::json_sax_dom_parser<json> {
 public:
  // The parser keeps references to the path and the text, so both must outlive the parse.
  BoundedParser(json& root, const std::filesystem::path& path, const std::string& text)
      : json_sax_dom_parser(root, true), path_(path), text_(text) {}

  // These methods hide the base's rather than override them. That works because sax_parse is a
  // template that calls the handler by its own type, so it must be handed a BoundedParser.
  bool start_object(std::size_t n) { return deeper() && json_sax_dom_parser::start_object(n); }
  bool end_object() { return --depth_, json_sax_dom_parser::end_object(); }
  bool start_array(std::size_t n) { return deeper() && json_sax_dom_parser::start_array(n); }
  bool end_array() { return --depth_, json_sax_dom_parser::end_array(); }
  template <class Exception>
  bool parse_error(std::size_t position, const std::string&, const Exception& e) {
    std::string what = e.what();
    // The library puts its exception id and position in front of the message; cutting up to these
    // words leaves just the problem, as file and line are added below.
    if (auto p = what.find("syntax error"); p != std::string::npos) what = what.substr(p);
    if (auto p = what.find("number overflow"); p != std::string::npos) what = what.substr(p);
    // The library's position counts the bytes read so far, so the offending byte is one before it.
    // Zero stays zero, because the unsigned subtraction would wrap around.
    throw LoadError(path_.string() + ":" + std::to_string(line_at(text_, position ? position - 1 : 0)) + ": " + what);
  }

 private:
  bool deeper() {
    if (++depth_ <= LoadLimits::kJsonDepth) return true;
    // The start events carry no position, so the text is scanned again to find the bracket. That
    // costs one more pass, and only on failure.
    throw LoadError(path_.string() + ":" + std::to_string(line_at(text_, too_deep_at(text_))) +
                    ": arrays and objects nest deeper than " + std::to_string(LoadLimits::kJsonDepth) + " levels");
  }
  const std::filesystem::path& path_;
  const std::string& text_;
  int depth_ = 0;
};

// A single number fills all three axes, so a scale of 2 reads as (2, 2, 2). An array must hold
// exactly three numbers.
glm::vec3 read_vec3(const json& j, LoadContext& ctx) {
  if (j.is_number()) return glm::vec3(ctx.number<float>(j));
  if (!j.is_array() || j.size() != 3 || !j[0].is_number() || !j[1].is_number() || !j[2].is_number())
    ctx.fail("expected three numbers [x, y, z]");
  return {ctx.number<float>(j[0]), ctx.number<float>(j[1]), ctx.number<float>(j[2])};
}

// One load or one spawn: the templates being expanded, the nesting and what was made, so a
// template cycle, runaway nesting or a flood of copies ends in a load error, not out of memory.
// A load counts everything it makes, its templates' trial builds included, however they nest.
struct Build {
  // Acts as a stack: the names from the outermost expansion down to the current one, which is how
  // a template that reaches itself through its children is found.
  std::vector<std::string> templates;  // outermost first
  int depth = 0;
  std::size_t objects = 0;
  std::size_t bodies = 0;
  std::size_t copied = 0;  // the weight (see weight()) of the template bodies copied in
};

// What copying a description costs: one a value, and a text one more for every 16 characters, so
// components, long texts and big arrays that templates multiply are bounded as objects are.
std::size_t weight(const json& j) {
  std::size_t w = 1;
  if (j.is_string()) w += j.get_ref<const std::string&>().size() / 16;
  if (j.is_structured())
    for (const auto& v : j) w += weight(v);
  return w;
}

// What `raw` describes once builders have run and templates are copied in. `raw` itself when it
// is already plain, so nested objects are never copied; otherwise the result lives in `storage`.
// Each template expanded is pushed on `build.templates` (`pushed` counts them for the caller).
const json& expand(const Scene& scene, const json& raw, json& storage, LoadContext& ctx, Build& build,
                   std::size_t& pushed) {
  if (!raw.is_object()) ctx.fail("expected an object description");
  const json* node = &raw;
  // Each round runs one builder or copies one template, and the result is examined again, since
  // either may name another. The round that finds a plain node counts too, so at most fifteen
  // expansions succeed.
  for (int depth = 0; depth < 16; ++depth) {
    if (auto b = node->find("build"); b != node->end()) {
      auto it = builders().end();
      {
        // The narrower place lasts just for these checks; once the block closes, errors are
        // reported against the object again.
        auto at = ctx.enter("build");
        if (!b->is_string()) ctx.fail("\"build\" must name a builder");
        it = builders().find(b->get<std::string>());
        if (it == builders().end()) ctx.fail("unknown builder \"" + b->get<std::string>() + "\"");
      }
      // The result goes into a local first, because after an earlier round `*node` is `storage`
      // itself and the builder is still reading it.
      json out = ctx.checked([&] { return it->second(*node, ctx); });
      storage = std::move(out);
      node = &storage;
      if (!node->is_object()) ctx.fail("the builder made no object description");
      continue;
    }
    if (auto t = node->find("instance"); t != node->end()) {
      auto it = scene.templates.end();
      {
        auto at = ctx.enter("instance");
        if (!t->is_string()) ctx.fail("\"instance\" must name a template");
        it = scene.templates.find(t->get<std::string>());
        if (it == scene.templates.end()) ctx.fail("unknown template \"" + t->get<std::string>() + "\"");
        // With A and B on the stack, an instance of A inside B is refused with the chain "A -> B
        // -> A". Two instances of A side by side are fine, because the first is popped before the
        // second begins.
        if (auto first = std::find(build.templates.begin(), build.templates.end(), it->first);
            first != build.templates.end()) {
          std::string chain;
          for (auto n = first; n != build.templates.end(); ++n) chain += *n + " -> ";
          ctx.fail("template \"" + it->first + "\" contains itself (" + chain + it->first + ")");
        }
      }
      build.templates.push_back(it->first);
      // Must stay right behind the push: the caller's Nest pops exactly this many names, even when
      // one of the checks below throws.
      ++pushed;
      // The weight is charged before the body is copied, so a copy that would pass the limit is
      // never made.
      build.copied += weight(it->second.body);
      if (build.copied > LoadLimits::kCopiedValues)
        ctx.fail("templates copy more than " + std::to_string(LoadLimits::kCopiedValues) +
                 " values into one scene (components, fields and texts counted)");
      json body = it->second.body;
      // These keys replace the template's value whole: an instance's position takes the place of
      // the template's, it is not added to it.
      for (const char* key : {"name", "tag", "active", "position", "rotation", "scale"})
        if (auto v = node->find(key); v != node->end()) body[key] = *v;
      // An instance may add components and children after the template's own.
      for (const char* key : {"components", "children"})
        if (auto v = node->find(key); v != node->end()) {
          if (!v->is_array()) ctx.fail(std::string("\"") + key + "\" must be an array");
          if (body.contains(key) && !body[key].is_array()) ctx.fail(std::string("the template's \"") + key + "\" is not an array");
          // If the template lacks the key, body[key] starts as null and push_back turns it into an
          // array. Adding at the end keeps the numbers of the template's own children, so "#k"
          // paths written in the template still hold.
          for (auto& x : *v) body[key].push_back(x);
        }
      if (!body.contains("name")) body["name"] = it->first;
      // Done last, since `node` may point into `storage` and is read until here.
      storage = std::move(body);
      node = &storage;
      continue;
    }
    return *node;
  }
  ctx.fail("builders and templates nest too deep");
}

// Adds the components in list order. Each is attached to its object before its fields are loaded,
// and any key that is neither "type", "enabled" nor a registered field is an error, so
// misspellings surface at load.
void build_components(GameObject& obj, const json& list, LoadContext& ctx, Build& build) {
  if (!list.is_array()) ctx.fail("\"components\" must be an array");
  for (std::size_t i = 0; i < list.size(); ++i) {
    auto at = ctx.enter(i);
    const json& cj = list[i];
    if (!cj.is_object() || !cj.contains("type") || !cj["type"].is_string())
      ctx.fail("a component needs a \"type\"");
    const std::string type = cj["type"].get<std::string>();
    const ClassInfo* info = ClassRegistry::instance().find(type);
    if (!info) {
      auto at_type = ctx.enter("type");
      ctx.fail("unknown component type \"" + type + "\"");
    }
    // Bodies that overlap cost Bullet memory by the pair: their number is held well below what that can reach.
    if (type == "RigidBody" && ++build.bodies > LoadLimits::kBodies) {
      auto at_type = ctx.enter("type");
      ctx.fail("more than " + std::to_string(LoadLimits::kBodies) + " rigid bodies in one scene, its templates and their copies counted");
    }
    Component& c = obj.add_component(info->make());
    for (auto it = cj.begin(); it != cj.end(); ++it) {
      if (it.key() == "type") continue;
      auto at_field = ctx.enter(it.key());
      if (it.key() == "enabled") {
        if (!it->is_boolean()) ctx.fail("expected true or false");
        // Only false needs a call; true leaves the new component as it was made.
        if (!it->get<bool>()) c.set_enabled(false);
        continue;
      }
      const FieldInfo* f = info->field(it.key());
      if (!f) ctx.fail("unknown field \"" + it.key() + "\" of " + type);
      // A field that refers to another object does not get it here: LoadContext::object queues the
      // reference until finish().
      ctx.checked([&] { f->load(&c, *it, ctx); });
    }
  }
}

GameObject& build_object(Scene& scene, const json& raw, GameObject* parent, LoadContext& ctx, Build& build);

// A template instance resolves its references inside its own copy, as a spawned copy does.
GameObject& build_instance(Scene& scene, const json& node, GameObject* parent, LoadContext& outer, Build& build) {
  // The separate context has its own queue of references, so names inside this copy are looked up
  // from its root and two copies of one template do not find each other's objects. File and place
  // carry over so errors still point at the instance.
  LoadContext inner(scene, outer.file(), nullptr);
  inner.set_place(outer.place());
  inner.set_outer(&outer);
  GameObject& root = build_object(scene, node, parent, inner, build);
  // Runs once the whole copy exists, so a reference may name a child built later than its user.
  // Paths that begin with "/" move to the outer context instead.
  inner.finish(&root);
  return root;
}

GameObject& build_object(Scene& scene, const json& raw, GameObject* parent, LoadContext& ctx, Build& build) {
  // Undoes the depth and the pushed template names on every way out, exceptions included. The
  // names must stay until the children are built, or a cycle through a child would go unseen.
  struct Nest {
    Build& b;
    std::size_t pushed = 0;
    explicit Nest(Build& build) : b(build) { ++b.depth; }
    ~Nest() {
      --b.depth;
      b.templates.resize(b.templates.size() - pushed);
    }
  } nest(build);
  if (build.depth > LoadLimits::kObjectDepth)
    ctx.fail("objects nest deeper than " + std::to_string(LoadLimits::kObjectDepth) + " levels");
  json storage;
  const json& node = expand(scene, raw, storage, ctx, build, nest.pushed);
  // The expanded node no longer has "instance", so the nested build_object call takes the ordinary
  // path and does not come back here. Returning before the count below means an instance counts as
  // one object, though it uses two levels of depth.
  if (raw.contains("instance")) return build_instance(scene, node, parent, ctx, build);
  if (++build.objects > LoadLimits::kObjects)
    ctx.fail("more than " + std::to_string(LoadLimits::kObjects) + " objects in one scene, its templates and their copies counted");
  // The name is read ahead of the loop because create_object needs it.
  std::string name = "Object";
  if (auto n = node.find("name"); n != node.end()) {
    auto at = ctx.enter("name");
    if (!n->is_string()) ctx.fail("expected a text");
    name = n->get<std::string>();
  }
  GameObject& obj = scene.create_object(std::move(name), parent);
  // The library's json keeps object keys sorted, so the order in the file does not matter:
  // "children" comes before "components", and an object's children are therefore built before its
  // own components load.
  for (auto it = node.begin(); it != node.end(); ++it) {
    const std::string& key = it.key();
    auto at = ctx.enter(key);
    if (key == "name") {
    } else if (key == "tag") {
      if (!it->is_string()) ctx.fail("expected a text");
      obj.tag = it->get<std::string>();
    } else if (key == "active") {
      if (!it->is_boolean()) ctx.fail("expected true or false");
      obj.init_active(it->get<bool>());
    } else if (key == "position") {
      obj.set_local_position(read_vec3(*it, ctx));
    } else if (key == "rotation") {
      // Files give Euler angles in degrees and glm takes radians: 90 becomes about 1.571.
      obj.set_local_rotation(glm::quat(glm::radians(read_vec3(*it, ctx))));
    } else if (key == "scale") {
      obj.set_local_scale(read_vec3(*it, ctx));
    } else if (key == "components") {
      build_components(obj, *it, ctx, build);
    } else if (key == "children") {
      if (!it->is_array()) ctx.fail("\"children\" must be an array");
      for (std::size_t i = 0; i < it->size(); ++i) {
        auto at_child = ctx.enter(i);
        build_object(scene, (*it)[i], &obj, ctx, build);
      }
    } else if (key == "comment") {
    } else {
      ctx.fail("unknown object key \"" + key + "\"");
    }
  }
  return obj;
}

// Live components hear on_enable and wait for their start, as at a scene's first frame.
void wake_tree(Scene& scene, GameObject& o) {
  // Read once, before any on_enable runs, so all of this object's components are judged by the
  // same state.
  const bool live = o.is_live();
  for (auto& c : o.components()) {
    if (live && c->enabled()) guarded(*c, [&] { c->on_enable(); });
    // Disabled components are queued as well; only the on_enable call depends on being live and
    // enabled.
    scene.queue_start(*c);
  }
  // Parents wake before their children. The size is read again at each step, so a child added by
  // an on_enable above does not upset the loop.
  for (std::size_t i = 0; i < o.children().size(); ++i) wake_tree(scene, *o.children()[i]);
}

struct FileSet {
  std::filesystem::path root;  // the data folder, canonical
  std::vector<std::string> seen;
};

// An included file, which must be a relative name that stays inside the data folder once
// symbolic links are followed: scene data never reads anything else on the machine.
std::filesystem::path inside_data(const std::filesystem::path& dir, const std::filesystem::path& root,
                                  const std::string& name, LoadContext& ctx) {
  const std::filesystem::path rel(name);
  if (name.empty() || rel.has_root_path() || rel.has_root_name()) ctx.fail("an included file is a name relative to the scenes folder");
  std::error_code ec;
  // The weak form accepts a path whose last parts do not exist, so a missing file gets past here
  // and gets its own message from the caller. Symbolic links and ".." in the existing part are
  // resolved before the comparison.
  const auto real = std::filesystem::weakly_canonical(dir / rel, ec);
  if (ec) ctx.fail("included file " + (dir / rel).string() + " cannot be read: " + ec.message());
  const auto up = real.lexically_relative(root);
  // With root /d, /d/scenes/a.json becomes "scenes/a.json" and passes, while /e/a.json becomes
  // "../e/a.json" and is refused. "../" in a name is allowed as long as the result stays under the
  // root.
  if (up.empty() || *up.begin() == "..") ctx.fail("included file \"" + name + "\" is outside the data folder");
  return dir / rel;
}

// Up to N numbers from an array already checked for its size; missing ones are `fill`.
template <std::size_t N>
std::array<float, N> numbers(const json& list, LoadContext& ctx, const char* expected, float fill) {
  std::array<float, N> out;
  out.fill(fill);
  for (std::size_t i = 0; i < list.size() && i < N; ++i) {
    auto at = ctx.enter(i);
    if (!list[i].is_number()) ctx.fail(expected);
    out[i] = ctx.number<float>(list[i]);
  }
  return out;
}

// Fills the scene's materials and templates but only collects the objects in `roots`, because an
// object may use a template from any file. Keys come sorted, so "include" is handled before
// "materials", "objects" and "templates": a file's own entries replace included ones of the same
// name, and included objects come first.
void read_scene_file(Scene& scene, const std::filesystem::path& dir, const std::filesystem::path& path,
                     std::vector<std::pair<json, std::string>>& roots, FileSet& files) {
  const std::string file = path.string();
  for (auto& s : files.seen)
    if (s == file) return;  // each file once, so includes may repeat without copies
  // Marked before its includes are read, so two files that include each other end here instead of
  // recursing forever.
  files.seen.push_back(file);
  json doc = read_json_file(path);
  LoadContext ctx(scene, file, nullptr);
  if (!doc.is_object()) ctx.fail("a scene file is one JSON object");
  for (auto it = doc.begin(); it != doc.end(); ++it) {
    const std::string& key = it.key();
    auto at = ctx.enter(key);
    if (key == "include") {
      if (!it->is_array()) ctx.fail("\"include\" lists files");
      for (std::size_t i = 0; i < it->size(); ++i) {
        auto at_i = ctx.enter(i);
        if (!(*it)[i].is_string()) ctx.fail("expected a file name");
        // Names are taken relative to the scenes folder, even when the including file lies in a
        // subfolder.
        const auto inc = inside_data(dir, files.root, (*it)[i].get<std::string>(), ctx);
        if (!std::filesystem::exists(inc)) ctx.fail("included file " + inc.string() + " does not exist");
        read_scene_file(scene, dir, inc, roots, files);
      }
    } else if (key == "materials") {
      if (!it->is_object()) ctx.fail("\"materials\" maps names to materials");
      for (auto m = it->begin(); m != it->end(); ++m) {
        auto at_m = ctx.enter(m.key());
        Material mat;
        mat.name = m.key();
        const json& mj = *m;
        if (!mj.is_object()) ctx.fail("a material is an object");
        for (auto f = mj.begin(); f != mj.end(); ++f) {
          auto at_f = ctx.enter(f.key());
          if (f.key() == "color") {
            if (!f->is_array() || (f->size() != 3 && f->size() != 4)) ctx.fail("expected [r, g, b] or [r, g, b, a]");
            const auto rgba = numbers<4>(*f, ctx, "expected [r, g, b] or [r, g, b, a]", 1.0f);
            mat.color = {rgba[0], rgba[1], rgba[2], rgba[3]};
          } else if (f.key() == "texture") {
            if (!f->is_string()) ctx.fail("expected a texture name");
            mat.texture = f->get<std::string>();
          } else if (f.key() == "tiling") {
            if (!f->is_array() || f->size() != 2) ctx.fail("expected [u, v]");
            const auto uv = numbers<2>(*f, ctx, "expected [u, v]", 0.0f);
            mat.tiling = {uv[0], uv[1]};
          } else if (f.key() == "horizon") {
            if (!f->is_array() || f->size() != 3) ctx.fail("expected [r, g, b]");
            const auto rgb = numbers<4>(*f, ctx, "expected [r, g, b]", 1.0f);
            mat.horizon = {rgb[0], rgb[1], rgb[2], 1.0f};
          } else if (f.key() == "unlit") {
            if (!f->is_boolean()) ctx.fail("expected true or false");
            mat.unlit = f->get<bool>();
          } else {
            ctx.fail("unknown material key \"" + f.key() + "\"");
          }
        }
        scene.materials[m.key()] = mat;
      }
    } else if (key == "templates") {
      if (!it->is_object()) ctx.fail("\"templates\" maps names to objects");
      for (auto t = it->begin(); t != it->end(); ++t) {
        auto at_t = ctx.enter(t.key());
        if (!t->is_object()) ctx.fail("a template is an object description");
        // File and place are stored with the body, so an error in a later build or spawn can still
        // name the template's own line.
        TemplateDef def{t.key(), *t, file, ctx.place()};
        if (!def.body.contains("name")) def.body["name"] = t.key();
        scene.templates[t.key()] = std::move(def);
      }
    } else if (key == "objects") {
      if (!it->is_array()) ctx.fail("\"objects\" must be an array");
      // Each object carries its file's name, since load_scene rebuilds its place in that file for
      // error messages.
      for (std::size_t i = 0; i < it->size(); ++i) roots.emplace_back((*it)[i], file);
    } else if (key == "sky") {
      if (!it->is_string()) ctx.fail("expected a material name");
      scene.sky = it->get<std::string>();
    } else if (key == "ambient") {
      if (!it->is_array() || it->size() != 4) ctx.fail("expected [r, g, b, a]");
      const auto rgba = numbers<4>(*it, ctx, "expected [r, g, b, a]", 1.0f);
      scene.ambient = {rgba[0], rgba[1], rgba[2], rgba[3]};
    } else if (key == "comment") {
    } else {
      ctx.fail("unknown scene key \"" + key + "\"");
    }
  }
}

// Texts by file path, filled by read_json_file and by located() when needed, so naming a line does
// not require reading the file again.
std::map<std::string, std::string>& text_cache() {
  static std::map<std::string, std::string> cache;
  return cache;
}

}  // namespace

bool SceneLoader::add_builder(const std::string& name, Builder builder) {
  // Registering a name again replaces the earlier builder. The constant result lets a registration
  // be written as a variable's initialiser.
  builders()[name] = std::move(builder);
  return true;
}

json read_json_file(const std::filesystem::path& path) {
  // The reference stays valid because a std::map does not move its elements. The text is stored
  // before parsing, so the parser and later errors count lines in the same content.
  std::string& text = text_cache()[path.string()];
  text = read_text(path);
  json doc;
  BoundedParser parser(doc, path, text);
  json::sax_parse(text, &parser);
  return doc;
}

std::string located(const std::string& file, const std::vector<std::string>& place, const std::string& problem) {
  auto it = text_cache().find(file);
  if (it == text_cache().end()) {
    try {
      text_cache()[file] = read_text(file);
      it = text_cache().find(file);
    } catch (const LoadError&) {
      // If the file cannot be read now, the problem is still reported, just without a line.
      return file + ": " + problem;
    }
  }
  int line = line_of(it->second, place);
  return line > 0 ? file + ":" + std::to_string(line) + ": " + problem : file + ": " + problem;
}

namespace {
std::unique_ptr<Scene> load_scene(const std::filesystem::path& data_dir, const std::filesystem::path& dir,
                                  const std::filesystem::path& path, const std::string& name, int build_index);
}

std::unique_ptr<Scene> SceneLoader::load(const std::filesystem::path& data_dir, const std::string& name,
                                         int build_index) {
  ModelLibrary::instance().set_root(data_dir);
  const auto dir = data_dir / "scenes";
  const auto path = dir / (name + ".json");
  try {
    return load_scene(data_dir, dir, path, name, build_index);
  } catch (const LoadError&) {
    throw;
  } catch (const std::exception& e) {
    // Every check names its place; this is the last guard, so the caller only ever sees LoadError.
    throw LoadError(path.string() + ": " + e.what());
  }
}

namespace {

// Works in a fixed order: read all files, try each template, build the root objects, then resolve
// their references. Templates and materials are therefore complete before the first object is
// built.
std::unique_ptr<Scene> load_scene(const std::filesystem::path& data_dir, const std::filesystem::path& dir,
                                  const std::filesystem::path& path, const std::string& name, int build_index) {
  auto scene = std::make_unique<Scene>(name, build_index);
  if (!std::filesystem::exists(path)) throw LoadError(path.string() + ": no such scene file");
  std::vector<std::pair<json, std::string>> roots;
  FileSet files;
  std::error_code ec;
  files.root = std::filesystem::weakly_canonical(data_dir.empty() ? "." : data_dir, ec);
  read_scene_file(*scene, dir, path, roots, files);

  // Every template is built once into a scratch scene, so its errors surface at load, not at spawn.
  Build build;
  {
    // The scratch scene gets its own copies of the templates and materials and is destroyed at the
    // end of this block. It is never woken, so no on_enable is called from here.
    Scene scratch("(templates of " + name + ")", -1);
    scratch.templates = scene->templates;
    scratch.materials = scene->materials;
    for (auto& [tname, def] : scratch.templates) {
      LoadContext ctx(scratch, def.file, nullptr);
      ctx.set_place(def.place);
      // The template's own name goes on the stack first, so a body that contains an instance of
      // itself is reported as a cycle at once.
      build.templates.assign({tname});
      GameObject& root = build_object(scratch, def.body, nullptr, ctx, build);
      ctx.finish(&root);
    }
    // Without this, the last template tried would still count as being expanded, and a scene
    // object that uses it would be refused as a cycle. The counters are kept.
    build.templates.clear();
  }

  std::size_t index_in_file = 0;
  std::string last_file;
  LoadContext ctx(*scene, path.string(), nullptr);
  for (auto& [node, file] : roots) {
    // A file's objects are contiguous in `roots`, so the index restarts when the file changes: two
    // included objects followed by three of the scene's own get 0, 1, 0, 1, 2.
    if (file != last_file) index_in_file = 0;
    last_file = file;
    ctx.set_file(file);
    ctx.set_place({"objects", std::to_string(index_in_file++)});
    build_object(*scene, node, nullptr, ctx, build);
  }
  ctx.set_file(path.string());
  ctx.set_place({});
  // Waits until all roots exist, so an object may refer to one listed after it. Each queued
  // reference kept its own file and place, so resetting the context's does not blur their errors.
  ctx.finish(nullptr);
  // The files' texts were kept to name the line of an error while loading; a later error (a
  // template spawned in play) reads its file again.
  text_cache().clear();
  return scene;
}

}  // namespace

void SceneLoader::wake(Scene& scene) {
  // Walks a copy of the list, because an on_enable may spawn a new root and so change the
  // original. instantiate() wakes what it spawns, so new roots are not missed.
  for (GameObject* r : std::vector<GameObject*>(scene.roots())) wake_tree(scene, *r);
}

GameObject& SceneLoader::instantiate(Scene& scene, const TemplateDef& def, GameObject* parent) {
  LoadContext ctx(scene, def.file, nullptr);
  ctx.set_place(def.place);
  // A fresh Build gives each spawn its own limits, apart from those of the load.
  Build build;
  build.templates.push_back(def.name);
  GameObject& root = build_object(scene, def.body, parent, ctx, build);
  root.template_name = def.name;
  // References must be resolved before waking, so that on_enable already finds them set.
  ctx.finish(&root);
  wake_tree(scene, root);
  return root;
}

// ---- LoadContext ----

LoadContext::LoadContext(Scene& scene, std::string file, GameObject* root) : scene_(scene), file_(std::move(file)) {
  (void)root;
}

// Queues the reference instead of looking it up, as the target may not be built yet. Null means no
// reference: `assign` is then not called and the field keeps its value.
void LoadContext::object(const json& path, std::function<void(GameObject*)> assign) {
  if (path.is_null()) return;
  if (!path.is_string()) fail("expected an object path");
  // "#k" steps to child k: anything else after "#" could never name an object.
  const std::string& p = path.get_ref<const std::string&>();
  // Jumps from one path segment to the next. In "a/#2/b", i is 0, 2 and 5, and only the segment at
  // 2 is checked as a child number.
  for (std::size_t i = 0; i < p.size(); i = p.find('/', i) == std::string::npos ? p.size() : p.find('/', i) + 1) {
    if (p[i] != '#') continue;
    const std::size_t end = std::min(p.find('/', i), p.size());
    // Refuses a bare "#" and more than nine digits; nine digits at most keep the number within a
    // 32-bit int.
    if (end == i + 1 || end - i - 1 > 9 ||
        !std::all_of(p.begin() + static_cast<long>(i) + 1, p.begin() + static_cast<long>(end),
                     [](char c) { return c >= '0' && c <= '9'; }))
      fail("\"" + p.substr(i, end - i) + "\" is not a child number (#0 to #999999999)");
  }
  deferred_.push_back(Deferred{path.get<std::string>(), file_, place_, std::move(assign)});
}

const TemplateDef* LoadContext::find_template(const std::string& name) {
  auto it = scene_.templates.find(name);
  if (it == scene_.templates.end()) fail("unknown template \"" + name + "\"");
  // Points into the scene's template map, so it is good only while that scene and entry exist.
  return &it->second;
}

void LoadContext::check_material(const std::string& name) {
  // Can be checked at once, unlike object paths, because all materials are read before any object
  // is built.
  if (!scene_.materials.count(name)) fail("unknown material \"" + name + "\"");
}

// Always throws, and callers rely on it: the code after a failed check uses the value without
// testing it again.
void LoadContext::fail(const std::string& problem) const { throw LoadError(located(file_, place_, problem)); }

void LoadContext::finish(GameObject* root) {
  // The queue is moved out first, so an `assign` that queues another reference does not disturb
  // the loop.
  auto pending = std::move(deferred_);
  deferred_.clear();
  for (auto& d : pending) {
    // In a template instance "/Door" is meant for the whole scene, which may not be complete yet,
    // so it waits for the outer context; "Door" is looked up from the copy's root now. With nested
    // instances it moves out one context at a time.
    if (outer_ && !d.path.empty() && d.path[0] == '/') {
      outer_->deferred_.push_back(std::move(d));
      continue;
    }
    GameObject* o = scene_.find_path(d.path, root);
    if (!o) throw LoadError(located(d.file, d.place, "no object \"" + d.path + "\""));
    d.assign(o);
  }
}

}  // namespace engine
