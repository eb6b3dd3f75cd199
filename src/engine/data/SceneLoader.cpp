// Scene files: one JSON file per scene under data/scenes, read into objects, components and fields.
#include "engine/data/SceneLoader.h"

#include <fstream>
#include <map>
#include <sstream>

#include "engine/data/ClassRegistry.h"
#include "engine/scene/Component.h"

namespace engine {

using nlohmann::json;

namespace {

std::map<std::string, SceneLoader::Builder>& builders() {
  static std::map<std::string, SceneLoader::Builder> b;
  return b;
}

std::string read_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw LoadError(path.string() + ": cannot open the file");
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

glm::vec3 read_vec3(const json& j, LoadContext& ctx) {
  if (j.is_number()) return glm::vec3(j.get<float>());
  if (!j.is_array() || j.size() != 3 || !j[0].is_number() || !j[1].is_number() || !j[2].is_number())
    ctx.fail("expected three numbers [x, y, z]");
  return {j[0].get<float>(), j[1].get<float>(), j[2].get<float>()};
}

// Expands builders and template instances until the node is a plain object description.
json expand(const Scene& scene, json node, LoadContext& ctx) {
  if (!node.is_object()) ctx.fail("expected an object description");
  for (int depth = 0; depth < 16; ++depth) {
    if (auto b = node.find("build"); b != node.end()) {
      if (!b->is_string()) ctx.fail("\"build\" must name a builder");
      auto it = builders().find(b->get<std::string>());
      if (it == builders().end()) ctx.fail("unknown builder \"" + b->get<std::string>() + "\"");
      node = it->second(node, ctx);
      continue;
    }
    if (auto t = node.find("instance"); t != node.end()) {
      if (!t->is_string()) ctx.fail("\"instance\" must name a template");
      auto it = scene.templates.find(t->get<std::string>());
      if (it == scene.templates.end()) ctx.fail("unknown template \"" + t->get<std::string>() + "\"");
      json body = it->second.body;
      for (const char* key : {"name", "tag", "active", "position", "rotation", "scale"})
        if (node.contains(key)) body[key] = node[key];
      // An instance may add components and children after the template's own.
      for (const char* key : {"components", "children"})
        if (node.contains(key)) {
          if (!node[key].is_array()) ctx.fail(std::string("\"") + key + "\" must be an array");
          for (auto& x : node[key]) body[key].push_back(x);
        }
      if (!body.contains("name")) body["name"] = it->first;
      node = std::move(body);
      continue;
    }
    return node;
  }
  ctx.fail("builders nest too deep");
}

void build_components(GameObject& obj, const json& list, LoadContext& ctx) {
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
    Component& c = obj.add_component(info->make());
    for (auto it = cj.begin(); it != cj.end(); ++it) {
      if (it.key() == "type") continue;
      auto at_field = ctx.enter(it.key());
      if (it.key() == "enabled") {
        if (!it->is_boolean()) ctx.fail("expected true or false");
        if (!it->get<bool>()) c.set_enabled(false);
        continue;
      }
      const FieldInfo* f = info->field(it.key());
      if (!f) ctx.fail("unknown field \"" + it.key() + "\" of " + type);
      f->load(&c, *it, ctx);
    }
  }
}

GameObject& build_object(Scene& scene, const json& raw, GameObject* parent, LoadContext& ctx);

// A template instance resolves its references inside its own copy, as a spawned copy does.
GameObject& build_instance(Scene& scene, const json& node, GameObject* parent, LoadContext& outer) {
  LoadContext inner(scene, outer.file(), nullptr);
  inner.set_place(outer.place());
  inner.set_outer(&outer);
  GameObject& root = build_object(scene, node, parent, inner);
  inner.finish(&root);
  return root;
}

GameObject& build_object(Scene& scene, const json& raw, GameObject* parent, LoadContext& ctx) {
  const bool is_instance = raw.is_object() && (raw.contains("instance") || raw.contains("build"));
  json node = expand(scene, raw, ctx);
  if (is_instance && raw.contains("instance")) {
    json plain = node;
    return build_instance(scene, plain, parent, ctx);
  }
  std::string name = node.value("name", std::string("Object"));
  GameObject& obj = scene.create_object(name, parent);
  for (auto it = node.begin(); it != node.end(); ++it) {
    const std::string& key = it.key();
    auto at = ctx.enter(key);
    if (key == "name") {
      if (!it->is_string()) ctx.fail("expected a text");
    } else if (key == "tag") {
      if (!it->is_string()) ctx.fail("expected a text");
      obj.tag = it->get<std::string>();
    } else if (key == "active") {
      if (!it->is_boolean()) ctx.fail("expected true or false");
      obj.init_active(it->get<bool>());
    } else if (key == "position") {
      obj.local_position = read_vec3(*it, ctx);
    } else if (key == "rotation") {
      obj.local_rotation = glm::quat(glm::radians(read_vec3(*it, ctx)));
    } else if (key == "scale") {
      obj.local_scale = read_vec3(*it, ctx);
    } else if (key == "components") {
      build_components(obj, *it, ctx);
    } else if (key == "children") {
      if (!it->is_array()) ctx.fail("\"children\" must be an array");
      for (std::size_t i = 0; i < it->size(); ++i) {
        auto at_child = ctx.enter(i);
        build_object(scene, (*it)[i], &obj, ctx);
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
  const bool live = o.is_live();
  for (auto& c : o.components()) {
    if (live && c->enabled()) guarded(*c, [&] { c->on_enable(); });
    scene.queue_start(*c);
  }
  for (std::size_t i = 0; i < o.children().size(); ++i) wake_tree(scene, *o.children()[i]);
}

struct FileSet {
  std::vector<std::string> seen;
};

void read_scene_file(Scene& scene, const std::filesystem::path& dir, const std::filesystem::path& path,
                     std::vector<std::pair<json, std::string>>& roots, FileSet& files) {
  const std::string file = path.string();
  for (auto& s : files.seen)
    if (s == file) return;  // each file once, so includes may repeat without copies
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
        auto inc = dir / (*it)[i].get<std::string>();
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
            mat.color = {(*f)[0].get<float>(), (*f)[1].get<float>(), (*f)[2].get<float>(),
                         f->size() == 4 ? (*f)[3].get<float>() : 1.0f};
          } else if (f.key() == "texture") {
            mat.texture = f->get<std::string>();
          } else if (f.key() == "tiling") {
            if (!f->is_array() || f->size() != 2) ctx.fail("expected [u, v]");
            mat.tiling = {(*f)[0].get<float>(), (*f)[1].get<float>()};
          } else if (f.key() == "unlit") {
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
        TemplateDef def{t.key(), *t, file, ctx.place()};
        if (!def.body.contains("name")) def.body["name"] = t.key();
        scene.templates[t.key()] = std::move(def);
      }
    } else if (key == "objects") {
      if (!it->is_array()) ctx.fail("\"objects\" must be an array");
      for (std::size_t i = 0; i < it->size(); ++i) roots.emplace_back((*it)[i], file);
    } else if (key == "sky") {
      if (!it->is_string()) ctx.fail("expected a material name");
      scene.sky = it->get<std::string>();
    } else if (key == "ambient") {
      if (!it->is_array() || it->size() != 4) ctx.fail("expected [r, g, b, a]");
      scene.ambient = {(*it)[0].get<float>(), (*it)[1].get<float>(), (*it)[2].get<float>(), (*it)[3].get<float>()};
    } else if (key == "comment") {
    } else {
      ctx.fail("unknown scene key \"" + key + "\"");
    }
  }
}

std::map<std::string, std::string>& text_cache() {
  static std::map<std::string, std::string> cache;
  return cache;
}

}  // namespace

bool SceneLoader::add_builder(const std::string& name, Builder builder) {
  builders()[name] = std::move(builder);
  return true;
}

json read_json_file(const std::filesystem::path& path) {
  std::string text = read_text(path);
  text_cache()[path.string()] = text;
  try {
    return json::parse(text);
  } catch (const json::parse_error& e) {
    std::size_t upto = std::min<std::size_t>(e.byte ? e.byte - 1 : 0, text.size());
    int line = 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<long>(upto), '\n'));
    std::string what = e.what();
    if (auto p = what.find("syntax error"); p != std::string::npos) what = what.substr(p);
    throw LoadError(path.string() + ":" + std::to_string(line) + ": " + what);
  }
}

std::string located(const std::string& file, const std::vector<std::string>& place, const std::string& problem) {
  auto it = text_cache().find(file);
  if (it == text_cache().end()) {
    try {
      text_cache()[file] = read_text(file);
      it = text_cache().find(file);
    } catch (const LoadError&) {
      return file + ": " + problem;
    }
  }
  int line = line_of(it->second, place);
  return line > 0 ? file + ":" + std::to_string(line) + ": " + problem : file + ": " + problem;
}

std::unique_ptr<Scene> SceneLoader::load(const std::filesystem::path& data_dir, const std::string& name,
                                         int build_index) {
  auto scene = std::make_unique<Scene>(name, build_index);
  const auto dir = data_dir / "scenes";
  const auto path = dir / (name + ".json");
  if (!std::filesystem::exists(path)) throw LoadError(path.string() + ": no such scene file");
  std::vector<std::pair<json, std::string>> roots;
  FileSet files;
  read_scene_file(*scene, dir, path, roots, files);

  // Every template is built once into a scratch scene, so its errors surface at load, not at spawn.
  {
    Scene scratch("(templates of " + name + ")", -1);
    scratch.templates = scene->templates;
    scratch.materials = scene->materials;
    for (auto& [tname, def] : scratch.templates) {
      LoadContext ctx(scratch, def.file, nullptr);
      ctx.set_place(def.place);
      GameObject& root = build_object(scratch, def.body, nullptr, ctx);
      ctx.finish(&root);
    }
  }

  std::size_t index_in_file = 0;
  std::string last_file;
  LoadContext ctx(*scene, path.string(), nullptr);
  for (auto& [node, file] : roots) {
    if (file != last_file) index_in_file = 0;
    last_file = file;
    ctx.set_file(file);
    ctx.set_place({"objects", std::to_string(index_in_file++)});
    build_object(*scene, node, nullptr, ctx);
  }
  ctx.set_file(path.string());
  ctx.set_place({});
  ctx.finish(nullptr);
  return scene;
}

void SceneLoader::wake(Scene& scene) {
  for (GameObject* r : std::vector<GameObject*>(scene.roots())) wake_tree(scene, *r);
}

GameObject& SceneLoader::instantiate(Scene& scene, const TemplateDef& def, GameObject* parent) {
  LoadContext ctx(scene, def.file, nullptr);
  ctx.set_place(def.place);
  GameObject& root = build_object(scene, def.body, parent, ctx);
  root.template_name = def.name;
  ctx.finish(&root);
  wake_tree(scene, root);
  return root;
}

// ---- LoadContext ----

LoadContext::LoadContext(Scene& scene, std::string file, GameObject* root) : scene_(scene), file_(std::move(file)) {
  (void)root;
}

void LoadContext::object(const json& path, std::function<void(GameObject*)> assign) {
  if (path.is_null()) return;
  if (!path.is_string()) fail("expected an object path");
  deferred_.push_back(Deferred{path.get<std::string>(), file_, place_, std::move(assign)});
}

const TemplateDef* LoadContext::find_template(const std::string& name) {
  auto it = scene_.templates.find(name);
  if (it == scene_.templates.end()) fail("unknown template \"" + name + "\"");
  return &it->second;
}

void LoadContext::check_material(const std::string& name) {
  if (!scene_.materials.count(name)) fail("unknown material \"" + name + "\"");
}

void LoadContext::fail(const std::string& problem) const { throw LoadError(located(file_, place_, problem)); }

void LoadContext::finish(GameObject* root) {
  auto pending = std::move(deferred_);
  deferred_.clear();
  for (auto& d : pending) {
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
