// The clip bank: synthesis off the main thread, in need order, with asked-for clips first.
#include "engine/audio/ClipBank.h"

#include <algorithm>

#include "engine/audio/SoundSynth.h"

namespace engine {

ClipBank::ClipBank(int rate, bool worker) : rate_(rate) {
  if (!worker) return;
  for (int i = 0; i < kKnownClipCount; ++i) queue_.emplace_back(kKnownClips[i]);
  worker_ = std::thread([this] { work(); });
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
    if (worker_.joinable()) {
      // Asked for now: to the front of the queue.
      queue_.erase(std::remove(queue_.begin(), queue_.end(), name), queue_.end());
      queue_.push_front(name);
      wake_.notify_all();
      return nullptr;
    }
  }
  auto clip = std::make_shared<const Clip>(synthesize(name, rate_));
  std::lock_guard lock(mutex_);
  return made_.emplace(name, std::move(clip)).first->second;
}

void ClipBank::wait_idle() {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [this] { return !worker_.joinable() || (queue_.empty() && !busy_); });
}

void ClipBank::work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    if (queue_.empty()) idle_.notify_all();
    wake_.wait(lock, [this] { return quit_ || !queue_.empty(); });
    if (quit_) return;
    const std::string name = queue_.front();
    queue_.pop_front();
    if (made_.count(name)) continue;
    busy_ = true;
    lock.unlock();
    auto clip = std::make_shared<const Clip>(synthesize(name, rate_));
    lock.lock();
    made_.emplace(name, std::move(clip));
    busy_ = false;
  }
}

}  // namespace engine
