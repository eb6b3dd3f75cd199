// Timed sequences: C++20 coroutines that run a block of actions, wait in scaled game time, and go on.
#pragma once
#include "engine/sequence/CoroutineCompat.h"
#include <exception>
#include <string>
#include <utility>

namespace engine {

class Component;
class Scheduler;

// A sequence that has been created and not yet started; start it on a host component with
// Component::start_sequence. Dropping it unstarted is almost always a bug, hence [[nodiscard]].
class [[nodiscard]] Sequence {
 public:
  struct promise_type {
    double wake_at = 0.0;  // scaled game time at which the pending wait ends
    Component* host = nullptr;
    Sequence get_return_object() { return Sequence(handle::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();
  };
  using handle = std::coroutine_handle<promise_type>;

  Sequence() = default;
  Sequence(Sequence&& other) noexcept : h_(std::exchange(other.h_, {})) {}
  Sequence& operator=(Sequence&& other) noexcept {
    if (this != &other) {
      reset();
      h_ = std::exchange(other.h_, {});
    }
    return *this;
  }
  ~Sequence() { reset(); }

  handle release() { return std::exchange(h_, {}); }
  explicit operator bool() const { return static_cast<bool>(h_); }

 private:
  explicit Sequence(handle h) : h_(h) {}
  void reset() {
    if (h_) h_.destroy();
    h_ = {};
  }
  handle h_;
};

double scaled_time();

// `co_await wait(s)`: resumes on the first frame at which s seconds of scaled time have passed.
struct Wait {
  double seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Sequence::handle h) const noexcept { h.promise().wake_at = scaled_time() + seconds; }
  void await_resume() const noexcept {}
};
inline Wait wait(double seconds) { return Wait{seconds}; }

}  // namespace engine
