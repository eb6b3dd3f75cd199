// What the window's frame loop tells an observer of each frame (the render bench), and what the
// observer may ask of it: the bench measures the game's own loop rather than a copy of it.
#pragma once

namespace engine {
class Engine;
}

namespace window {

class SceneRenderer;
class UiLayout;

// One frame of the loop, its phases in milliseconds (each waited for when the hook asks).
struct FrameRecord {
  int steps = 0;          // engine steps taken
  bool drawn = false;     // a picture was drawn and presented (a calm screen leaves some out)
  bool covered = false;   // the UI covered the whole window: the 3D view was not drawn
  double step_ms = 0.0;   // events, the engine's steps and the UI's layout
  double view_ms = 0.0;   // the 3D view, scaled onto the window
  double ui_ms = 0.0;     // the UI over it
  double swap_ms = 0.0;   // presenting, and the rest of the frame
  double work_ms = 0.0;   // the whole frame, without its wait for the next
};

class FrameHook {
 public:
  virtual ~FrameHook() = default;
  enum class Take {
    seen,    // as the game takes it
    unseen,  // one engine step, nothing drawn, no wait: a stretch the observer does not measure
    stop,    // the run ends
  };
  // Asked before each frame, with the window's size in pixels.
  virtual Take next_frame(engine::Engine& eng, int width, int height) = 0;
  // After each frame taken as seen; false ends the run.
  virtual bool frame_done(const FrameRecord& f, engine::Engine& eng, const SceneRenderer& view,
                          const UiLayout& layout) = 0;
  // Asked before drawing: this frame is the last, drawn as the last step left it, and shot.
  virtual bool shoot() const = 0;
  // Each pass waited for (glFinish), so that its own cost shows.
  virtual bool wait_for_passes() const = 0;
  // Called once the loop has ended: the observer's report.
  virtual void finish(engine::Engine& eng, const SceneRenderer& view) = 0;
  // The run's exit status as the observer sees it (not 0 when what it was to measure never came).
  virtual int status() const = 0;
};

}  // namespace window
