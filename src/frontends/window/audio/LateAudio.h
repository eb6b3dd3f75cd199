// The sound device opens on a thread of its own once the game is on screen, since opening it can
// take as long as the rest of a start-up (a device that is not there is given up only after SDL's
// device watcher has slept out its 100 ms). Until it is open this back end stands in: it remembers
// what plays and hands that over to the opened one.
#pragma once
#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "engine/audio/AudioSource.h"

namespace window {

class LateAudio : public engine::AudioBackend {
 public:
  using Opener = std::function<std::unique_ptr<engine::AudioBackend>()>;
  explicit LateAudio(Opener open) : open_(std::move(open)) {}
  ~LateAudio() override;
  LateAudio(const LateAudio&) = delete;
  LateAudio& operator=(const LateAudio&) = delete;

  // Starts opening the device: on a thread where threads can start (not in the browser, whose
  // audio lives on its main thread), else at once.
  void start();
  // The opened back end with what plays here handed over to it, once it is open (at once with
  // `wait`); null while it is still opening or when it was never started.
  std::unique_ptr<engine::AudioBackend> take(bool wait = false);

  void play(engine::AudioSource& source) override;
  void stop(engine::AudioSource& source) override { drop(source); }
  void pause(engine::AudioSource& source) override;
  void forget(engine::AudioSource& source) override { drop(source); }
  bool is_playing(const engine::AudioSource& source) const override;

 private:
  struct Pending {
    engine::AudioSource* source;
    bool paused;
  };
  void drop(const engine::AudioSource& source);

  Opener open_;
  std::thread thread_;
  std::atomic<bool> opened_{false};
  std::unique_ptr<engine::AudioBackend> backend_;  // written by the opening, read once it is done
  std::vector<Pending> pending_;                   // in the order they began
};

}  // namespace window
