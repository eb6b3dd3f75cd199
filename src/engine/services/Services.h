// The platform surface the game reaches through the engine: adverts, analytics, the device and its
// settings, the pointer. Headless implementations record every call; front ends replace them.
#pragma once
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace engine {

enum class AdKind { hide, top_left, top_right, rectangle, interstitial };
const char* ad_kind_name(AdKind k);

// A mobile advertising service. This one records the calls; an SDK can sit behind the same calls.
class Adverts {
 public:
  virtual ~Adverts() = default;
  virtual void hide_banners() { record(AdKind::hide); }
  virtual void show_top_left() { record(AdKind::top_left); }
  virtual void show_top_right() { record(AdKind::top_right); }
  virtual void show_rectangle() { record(AdKind::rectangle); }
  virtual void show_interstitial() { record(AdKind::interstitial); }

  int count(AdKind k) const;
  const std::vector<AdKind>& calls() const { return calls_; }
  // What a window front end shows: which banner places are on now.
  bool top_left = false, top_right = false, rectangle = false;

 protected:
  void record(AdKind k);
  std::vector<AdKind> calls_;
};

// Named events, kept in order and appended one line each to a local outbox file that survives a kill.
class Analytics {
 public:
  explicit Analytics(std::filesystem::path outbox = {});
  virtual ~Analytics() = default;
  virtual void log_event(const std::string& name);
  int count(const std::string& name) const;
  const std::vector<std::string>& events() const { return events_; }

 private:
  std::filesystem::path outbox_;
  std::vector<std::string> events_;
};

// The device and the engine-wide settings that outlive a scene change.
class Platform {
 public:
  virtual ~Platform() = default;
  int memory_mb = 4096;
  int quality_level = 2;
  int sleep_timeout = -2;  // the platform default until a scene sets one
  int target_frame_rate = -1;
  bool quit_requested = false;
  std::string last_opened;

  virtual void set_quality_level(int level) { quality_level = level; }
  // Only http: and https: addresses; nothing goes through a shell.
  bool open_url(const std::string& url);
  virtual void quit() { quit_requested = true; }
  void debug_log(const std::string& line);
  int logged(const std::string& line) const;

 protected:
  virtual void launch_url(const std::string& url) {}

 private:
  std::map<std::string, int> log_counts_;
};

bool is_web_address(const std::string& url);

// The primary pointer and the horizontal pointer axis, as the front end saw them this frame.
struct Input {
  bool held = false;
  bool pressed = false;   // went down this frame
  bool released = false;  // went up this frame
  float mouse_x = 0.0f;   // the "Mouse X" axis
  float x = 0.0f, y = 0.0f;
  float axis(const std::string& name) const { return name == "Mouse X" ? mouse_x : 0.0f; }
};

// Global audio listener.
struct Listener {
  float volume = 1.0f;
  bool paused = false;
};

}  // namespace engine
