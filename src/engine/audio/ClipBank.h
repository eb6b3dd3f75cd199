// The synthesized clips by name, made on a worker thread so that no frame waits for them.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace engine {

// Mono 16-bit samples at the bank's rate: half the memory of floats, and all a device plays anyway.
using Clip = std::vector<std::int16_t>;
using ClipPtr = std::shared_ptr<const Clip>;
constexpr float kClipScale = 1.0f / 32767.0f;
// A clip from samples in -1..1.
ClipPtr make_clip(const std::vector<float>& samples);

// In the background, every known clip is made in the order a run needs them, and a clip asked for
// jumps the queue: on a worker thread, or, where threads cannot start (a browser build without
// them), one clip per `make_next` call, once a frame. Otherwise (offline rendering, tests) a clip is
// made when asked.
class ClipBank {
 public:
  ClipBank(int rate, bool background);
  ~ClipBank();
  ClipBank(const ClipBank&) = delete;
  ClipBank& operator=(const ClipBank&) = delete;

  // The clip if it is made; otherwise null, and it is made next (at once without a worker).
  ClipPtr find(const std::string& name);
  // Waits until every clip asked for so far is made (tests, offline rendering).
  void wait_idle();
  // Without a worker thread, makes the next clip of the background queue.
  void make_next();
  int rate() const { return rate_; }

 private:
  void work();
  void make(std::unique_lock<std::mutex>& lock);

  const int rate_;
  std::mutex mutex_;
  std::condition_variable wake_, idle_;
  std::map<std::string, ClipPtr> made_;
  std::deque<std::string> queue_;
  bool background_ = false;
  bool busy_ = false;
  bool quit_ = false;
  std::thread worker_;
};

}  // namespace engine
