// The scene fuzz targets' shared part: a data folder holding the game's shared kit, and a mutator
// that changes scene files as JSON (values swapped for other types, numbers pushed to extremes,
// keys dropped or doubled, includes, templates and instances made into cycles).
#pragma once
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

#include "engine/data/ClassRegistry.h"

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t max_size);

namespace scene_fuzz {

namespace fs = std::filesystem;
using nlohmann::json;

// A data folder of our own holding the game's shared kit, so inputs can include real files, and
// a build list naming the input's scene, so an engine can run it.
struct Setup {
  fs::path data;
  std::vector<std::string> types;   // registered component classes
  std::vector<std::string> fields;  // their fields
  Setup() {
    data = fs::temp_directory_path() / ("busline-scene-fuzz-" + std::to_string(::getpid()));
    fs::remove_all(data);
    fs::create_directories(data / "scenes");
    fs::copy(fs::path(BUSLINE_DATA_DIR) / "scenes" / "shared", data / "scenes" / "shared", fs::copy_options::recursive);
    std::ofstream(data / "build.json") << R"({"scenes": ["Fuzz"]})";
    for (auto& [name, info] : engine::ClassRegistry::instance().all()) {
      types.push_back(name);
      for (auto& f : info.fields) fields.push_back(f.name);
    }
  }
  ~Setup() {
    std::error_code ec;
    fs::remove_all(data, ec);
  }
};

inline Setup& setup() {
  static Setup s;
  return s;
}

// Writes the input as the scene file "Fuzz".
inline void write_input(const uint8_t* data, size_t size) {
  std::ofstream f(setup().data / "scenes" / "Fuzz.json", std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

inline const char* const kKeys[] = {"objects", "templates", "materials", "include", "sky", "ambient", "comment",
                             "name", "tag", "active", "position", "rotation", "scale", "components", "children",
                             "instance", "build", "type", "enabled", "color", "texture", "tiling", "unlit",
                             "target", "method", "arg", "road", "roads", "points", "width", "pavement", "kerb",
                             "buildings", "trees", "count", "spacing", "height", "depth", "stops", "zones", "size",
                             "barriers", "starts", "spots", "instances", "s", "at", "seed", "ground", "margin",
                             "bounds", "bends", "radius", "lane", "waypoints", "clear", "walk", "object", "look"};
inline const char* const kTexts[] = {"#", "#x", "#0", "#1/#0", "#99999999999999999999", "/", ".", "..", "", "level",
                              "Canvas", "/Canvas/#0", "A/B", "Fail", "Pick", "right", "water", "box", "Road"};
inline const char* const kIncludes[] = {"shared/level_kit.json", "shared/buses.json", "shared/gameplay_ui.json",
                                 "shared/props.json", "shared/menu_ui.json", "Fuzz.json", "../build.json",
                                 "/etc/passwd", "shared", "shared/../Fuzz.json", "../../../etc/hostname", "none.json"};
inline const double kExtremes[] = {1e308, -1e308, 3.5e38, -3.5e38, 2147483648.0, -2147483649.0, 4294967296.0,
                            9.3e18, 1.9e19, 1e15, -1, 0, -0.0, 1e-320, 0.5, 1e6, -1e6, 65536, 1e9};

using Rng = std::minstd_rand;
inline std::size_t pick(Rng& rng, std::size_t n) { return n ? rng() % n : 0; }
template <class T, std::size_t N>
inline const T& pick(Rng& rng, const T (&list)[N]) {
  return list[pick(rng, N)];
}

inline void collect(json& j, std::vector<json*>& out, int depth) {
  out.push_back(&j);
  if (depth > 64) return;
  if (j.is_structured())
    for (auto it = j.begin(); it != j.end(); ++it) collect(*it, out, depth + 1);
}

inline json any_value(Rng& rng) {
  auto& s = setup();
  switch (rng() % 9) {
    case 0: return pick(rng, kExtremes);
    case 1: return static_cast<std::int64_t>(rng() % 7) - 2;
    case 2: return rng() % 2 == 0;
    case 3: return nullptr;
    case 4: return json::array({pick(rng, kTexts), 0, 0});
    case 5: return json::object();
    case 6: return s.types.empty() ? json("Text") : json(s.types[pick(rng, s.types.size())]);
    case 7: return json::array({pick(rng, kExtremes), pick(rng, kExtremes), pick(rng, kExtremes)});
    default: return pick(rng, kTexts);
  }
}

inline std::vector<std::string> template_names(const json& doc) {
  std::vector<std::string> names;
  if (doc.is_object() && doc.contains("templates") && doc["templates"].is_object())
    for (auto it = doc["templates"].begin(); it != doc["templates"].end(); ++it) names.push_back(it.key());
  return names;
}

// One change to the document, aimed at what the loader reads.
inline void mutate(json& doc, Rng& rng) {
  std::vector<json*> nodes;
  collect(doc, nodes, 0);
  json& v = *nodes[pick(rng, nodes.size())];
  auto& s = setup();
  switch (rng() % 14) {
    case 0: v = any_value(rng); break;
    case 1: v = pick(rng, kExtremes); break;
    case 2:
      if (v.is_object() && !v.empty()) {
        auto it = v.begin();
        std::advance(it, static_cast<long>(pick(rng, v.size())));
        v.erase(it);
      }
      break;
    case 3:
      if (v.is_object()) v[pick(rng, kKeys)] = any_value(rng);
      break;
    case 4: {  // a copy of another part of the file, perhaps of the node's own ancestor
      json copy = *nodes[pick(rng, nodes.size())];
      v = std::move(copy);
      break;
    }
    case 5: v = rng() % 2 ? json{{"name", "W"}, {"children", json::array({v})}} : json::array({v}); break;
    case 6: {  // instances of templates, from inside templates too: cycles
      auto names = template_names(doc);
      const std::string t = names.empty() ? std::string("T") : names[pick(rng, names.size())];
      // `v` may lie inside the templates: it is changed, the list it is in never replaced.
      if (v.is_object())
        v["instance"] = t;
      else if (v.is_array())
        v.push_back(json{{"instance", t}});
      else if (doc.is_object() && doc["templates"].is_object() && doc["templates"][t].is_object())
        doc["templates"][t]["children"] = json::array({json{{"instance", names.empty() ? t : names[pick(rng, names.size())]}}});
      break;
    }
    case 7:
      if (doc.is_object()) doc["include"] = json::array({pick(rng, kIncludes)});
      break;
    case 8: v = pick(rng, kTexts); break;
    case 9:
      if (v.is_array()) {
        if (!v.empty() && rng() % 2)
          v.erase(v.begin() + static_cast<long>(pick(rng, v.size())));
        else
          v.push_back(v.empty() ? any_value(rng) : json(v[pick(rng, v.size())]));
      }
      break;
    case 10:
      if (v.is_object() && !s.types.empty()) {
        json c = {{"type", s.types[pick(rng, s.types.size())]}};
        if (!s.fields.empty()) c[s.fields[pick(rng, s.fields.size())]] = any_value(rng);
        v["components"] = json::array({c});
      }
      break;
    case 11:
      if (v.is_object() && !v.empty() && !s.fields.empty()) {
        auto it = v.begin();
        std::advance(it, static_cast<long>(pick(rng, v.size())));
        if (it->is_object()) (*it)[s.fields[pick(rng, s.fields.size())]] = any_value(rng);
      }
      break;
    case 12:
      if (v.is_object()) v = json{{"build", "level"}, {"road", {{"points", json::array({json::array({0, 0}), json::array({0, pick(rng, kExtremes)})})}}},
                                  {"buildings", json::object()}, {"trees", {{"count", pick(rng, kExtremes)}}}};
      break;
    default:
      if (v.is_number()) v = v.get<double>() * (rng() % 2 ? -1e10 : 1e-10);
      break;
  }
}

// Our own writer: random line breaks (so errors land on many lines), keys now and then written
// twice, and numbers the library cannot hold (1e400) that no parsed document can carry.
inline void write(const json& j, std::string& out, Rng& rng, int depth) {
  auto gap = [&] {
    if (rng() % 4 == 0) out += '\n';
  };
  if (depth > 300) {
    out += "null";
    return;
  }
  if (j.is_object()) {
    out += '{';
    bool first = true;
    for (auto it = j.begin(); it != j.end(); ++it) {
      for (int twice = rng() % 40 == 0 ? 2 : 1; twice > 0; --twice) {
        if (!first) out += ',';
        first = false;
        gap();
        out += json(it.key()).dump() + ':';
        write(*it, out, rng, depth + 1);
      }
    }
    out += '}';
  } else if (j.is_array()) {
    out += '[';
    for (std::size_t i = 0; i < j.size(); ++i) {
      if (i) out += ',';
      gap();
      write(j[i], out, rng, depth + 1);
    }
    out += ']';
  } else if (j.is_number() && rng() % 64 == 0) {
    out += rng() % 2 ? "1e400" : "-123456789012345678901234567890";
  } else {
    out += j.dump();
  }
}

// The structure-aware mutation: the input read as JSON and changed by mutate(), else libFuzzer's own.
inline size_t custom_mutate(uint8_t* data, size_t size, size_t max_size, unsigned int seed) {
  Rng rng(seed);
  json doc = json::parse(data, data + size, nullptr, false);
  if (doc.is_discarded() || rng() % 10 == 0) return LLVMFuzzerMutate(data, size, max_size);
  try {
    for (int n = 1 + static_cast<int>(rng() % 3); n > 0; --n) mutate(doc, rng);
  } catch (const json::exception&) {
    return LLVMFuzzerMutate(data, size, max_size);  // a change that did not fit this document
  }
  std::string out;
  write(doc, out, rng, 0);
  if (out.size() > max_size) return LLVMFuzzerMutate(data, size, max_size);
  std::memcpy(data, out.data(), out.size());
  return out.size();
}

}  // namespace scene_fuzz
