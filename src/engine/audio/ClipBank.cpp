// The clip bank: synthesis off the main thread, in need order, with asked-for clips first.
#include "engine/audio/ClipBank.h"

#include <algorithm>
#include <cmath>
#include <system_error>

#if defined(__linux__)
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

#include "engine/audio/SoundSynth.h"

namespace engine {

ClipPtr make_clip(const std::vector<float>& samples) {
  auto clip = std::make_shared<Clip>(samples.size());
  for (std::size_t i = 0; i < samples.size(); ++i)
    (*clip)[i] = static_cast<std::int16_t>(std::lround(std::clamp(samples[i], -1.0f, 1.0f) * 32767.0f));
  return clip;
}

ClipBank::ClipBank(int rate, bool background) : rate_(rate), background_(background) {
  if (!background) return;
  for (std::string& name : known_clips()) queue_.push_back(std::move(name));
#if !defined(__EMSCRIPTEN__) || defined(__EMSCRIPTEN_PTHREADS__)
  try {
    worker_ = std::thread([this] { work(); });
  } catch (const std::system_error&) {
    // No thread to be had: make_next spreads the work over the frames instead.
  }
#endif
}

ClipBank::~ClipBank() {
  {
    std::lock_guard lock(mutex_);
    quit_ = true;
  }
  wake_.notify_all();
  if (worker_.joinable()) worker_.join();
}

ClipPtr ClipBank::find(const std::string& name) {
  {
    std::lock_guard lock(mutex_);
    if (auto it = made_.find(name); it != made_.end()) return it->second;
    if (background_) {
      // Asked for now: to the front of the queue.
      queue_.erase(std::remove(queue_.begin(), queue_.end(), name), queue_.end());
      queue_.push_front(name);
      wake_.notify_all();
      return nullptr;
    }
  }
  ClipPtr clip = make_clip(synthesize(name, rate_));
  std::lock_guard lock(mutex_);
  return made_.emplace(name, std::move(clip)).first->second;
}

void ClipBank::wait_idle() {
  std::unique_lock lock(mutex_);
  if (!worker_.joinable()) {
    while (!queue_.empty()) make(lock);
    return;
  }
  idle_.wait(lock, [this] { return queue_.empty() && !busy_; });
}

void ClipBank::make_next() {
  std::unique_lock lock(mutex_);
  if (!worker_.joinable() && !queue_.empty()) make(lock);
}

// Makes the clip at the front of the queue, unlocked meanwhile so that finds go on.
void ClipBank::make(std::unique_lock<std::mutex>& lock) {
  const std::string name = queue_.front();
  queue_.pop_front();
  if (made_.count(name)) return;
  busy_ = true;
  lock.unlock();
  ClipPtr clip = make_clip(synthesize(name, rate_));
  lock.lock();
  made_.emplace(name, std::move(clip));
  busy_ = false;
}

void ClipBank::work() {
#if defined(__linux__)
  // Below the main thread: on a phone's few cores the first frames come first.
  setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), 10);
#endif
  std::unique_lock lock(mutex_);
  for (;;) {
    if (queue_.empty()) idle_.notify_all();
    wake_.wait(lock, [this] { return quit_ || !queue_.empty(); });
    if (quit_) return;
    make(lock);
  }
}

}  // namespace engine
