// Runs the scene's timed sequences and delayed calls against scaled game time.
#pragma once
#include <string>
#include <vector>

#include "engine/sequence/Sequence.h"

namespace engine {

class Component;

class Scheduler {
 public:
  ~Scheduler() { clear(); }

  void start(Component& host, Sequence sequence);
  void invoke(Component& host, std::string method, double due);
  void cancel_invoke(const Component& host, const std::string& method);
  // Ends everything hosted by `host` (switched off or destroyed).
  void stop_sequences(const Component& host);
  void forget(const Component& host);  // sequences and delayed calls
  // Resumes the sequences and runs the calls that are due at `now`. What a step starts runs
  // from the next frame on.
  void run_due(double now);
  void clear();

  std::size_t running() const;

 private:
  struct Running {
    Sequence::handle h;
    Component* host;
  };
  struct Call {
    Component* host;
    std::string method;
    double due;
  };
  void resume(Running& r);
  void kill(Running& r);

  std::vector<Running> sequences_;
  std::vector<Call> calls_;
  Sequence::handle current_;  // the sequence whose step is running now
  bool current_killed_ = false;
};

}  // namespace engine
