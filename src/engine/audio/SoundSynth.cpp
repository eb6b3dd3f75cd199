// The book of clips made in code: who makes which name, and the beep for the rest.
#include "engine/audio/SoundSynth.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "engine/audio/SynthParts.h"

namespace engine {

namespace {

struct Entry {
  int need;
  std::size_t order;  // when it was added, so equal needs keep the order they came in
  std::string name;
  SoundMaker make;
};

// Filled before the first clip is made; read from the clip bank's worker thread, hence the lock.
struct Book {
  std::mutex mutex;
  std::vector<Entry> entries;
};

Book& book() {
  static Book b;
  return b;
}

std::vector<float> beep(int rate) {
  std::vector<float> out(static_cast<std::size_t>(0.15 * rate));
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = static_cast<double>(i) / rate;
    out[i] = static_cast<float>(std::sin(synth::kTwoPi * 880.0 * t) * std::min(1.0, (0.15 - t) * 60.0) * 0.35);
  }
  return out;
}

}  // namespace

bool add_sounds(int need, std::vector<std::string_view> names, SoundMaker make) {
  Book& b = book();
  std::lock_guard lock(b.mutex);
  for (std::string_view n : names) {
    const bool known = std::any_of(b.entries.begin(), b.entries.end(), [&](const Entry& e) { return e.name == n; });
    if (!known) b.entries.push_back({need, b.entries.size(), std::string(n), make});
  }
  return true;
}

std::vector<float> synthesize(std::string_view name, int rate) {
  SoundMaker make = nullptr;
  {
    Book& b = book();
    std::lock_guard lock(b.mutex);
    for (const Entry& e : b.entries)
      if (e.name == name) make = e.make;
  }
  std::vector<float> s = make ? make(name, rate) : beep(rate);
  for (float& x : s) x = std::clamp(x, -1.0f, 1.0f);
  return s;
}

std::vector<std::string> known_clips() {
  Book& b = book();
  std::vector<Entry> sorted;
  {
    std::lock_guard lock(b.mutex);
    sorted = b.entries;
  }
  std::sort(sorted.begin(), sorted.end(),
            [](const Entry& x, const Entry& y) { return x.need != y.need ? x.need < y.need : x.order < y.order; });
  std::vector<std::string> out;
  for (const Entry& e : sorted) out.push_back(e.name);
  out.push_back("beep");
  return out;
}

}  // namespace engine
