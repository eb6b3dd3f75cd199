// Runs the scene's timed sequences and delayed calls against scaled game time.
#include "engine/sequence/Scheduler.h"

#include <algorithm>

#include "engine/Engine.h"
#include "engine/data/ClassRegistry.h"
#include "engine/scene/Component.h"

namespace engine {

namespace {
// Waits count in doubles summed frame by frame; this keeps a 3 s wait from missing its frame.
constexpr double kEpsilon = 1e-7;
}  // namespace

double scaled_time() { return Engine::current().clock.scaled; }

void Sequence::promise_type::unhandled_exception() {
  try {
    throw;
  } catch (const MissingReference& e) {
    if (host) host->report(e);
  }
}

void Scheduler::start(Component& host, Sequence sequence) {
  Sequence::handle h = sequence.release();
  h.promise().host = &host;
  sequences_.push_back(Running{h, &host});
  // Step 0 runs at once; the vector may grow while it runs, so resume by index.
  const std::size_t index = sequences_.size() - 1;
  resume(sequences_[index]);
}

void Scheduler::resume(Running& r) {
  Sequence::handle h = r.h;
  Sequence::handle outer = current_;
  bool outer_killed = current_killed_;
  current_ = h;
  current_killed_ = false;
  h.resume();
  const bool finished = current_killed_ || h.done();
  current_ = outer;
  current_killed_ = outer_killed;
  if (finished) {
    // Find it again: the step may have started others and moved the vector.
    for (auto& s : sequences_)
      if (s.h == h) s.h = {};
    h.destroy();
  }
}

void Scheduler::kill(Running& s) {
  // A step that switches off its own host must not free the frame it is running in.
  if (s.h == current_)
    current_killed_ = true;
  else
    s.h.destroy();
  s.h = {};
}

void Scheduler::invoke(Component& host, std::string method, double due) {
  calls_.push_back(Call{&host, std::move(method), scaled_time() + due});
}

void Scheduler::cancel_invoke(const Component& host, const std::string& method) {
  for (auto& c : calls_)
    if (c.host == &host && c.method == method) c.host = nullptr;
}

void Scheduler::stop_sequences(const Component& host) {
  for (auto& s : sequences_)
    if (s.h && s.host == &host) kill(s);
}

void Scheduler::forget(const Component& host) {
  stop_sequences(host);
  for (auto& c : calls_)
    if (c.host == &host) c.host = nullptr;
}

void Scheduler::run_due(double now) {
  const std::size_t n = sequences_.size();
  for (std::size_t i = 0; i < n; ++i) {
    Running& r = sequences_[i];
    if (!r.h || r.h.promise().wake_at > now + kEpsilon) continue;
    Running copy = r;
    resume(copy);
  }
  std::erase_if(sequences_, [](const Running& r) { return !r.h; });

  const std::size_t m = calls_.size();
  for (std::size_t i = 0; i < m; ++i) {
    if (!calls_[i].host || calls_[i].due > now + kEpsilon) continue;
    Component* host = calls_[i].host;
    const std::string method = calls_[i].method;
    calls_[i].host = nullptr;
    if (const MethodInfo* mi = host->info() ? host->info()->method(method) : nullptr)
      guarded(*host, [&] { mi->call(*host, Arg{}); });
    else
      warn(std::string(host->class_name()) + ": no method \"" + method + "\" to call");
  }
  std::erase_if(calls_, [](const Call& c) { return !c.host; });
}

void Scheduler::clear() {
  for (auto& s : sequences_)
    if (s.h) kill(s);
  sequences_.clear();
  calls_.clear();
}

std::size_t Scheduler::running() const {
  return std::count_if(sequences_.begin(), sequences_.end(), [](const Running& r) { return bool(r.h); });
}

}  // namespace engine
