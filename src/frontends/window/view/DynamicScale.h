// Keeps the frame within its budget on a device slower than its tier (a phone with much memory and
// a weak GPU, or a software rasteriser): the 3D view is drawn at fewer pixels, down to 0.6 of the
// window's (the edge pass sharpens what is drawn smaller than the tier's own); past that without the
// sun's shadow map (the vehicles' soft patches stand in), then without the edge pass, then with the
// middle tier's detail (light per corner, coarser round shapes, plainer texture filtering), and only
// then at fewer pixels again, down to half the window's, and last with the low tier's detail.
// It starts near the bottom (the middle tier's detail at most) and climbs as the frames allow. Each
// step is judged on the median and the second slowest of a short run of frames, so a single slow
// frame (a texture's first use) moves nothing; a step up that had to be taken back is tried again
// only after a wait that doubles each time.
// Where the device's GPU memory is the process's own (a software rasteriser), a step up is also
// taken only when what it adds fits the room left under the game's memory budget.
#pragma once
#include <array>
#include <functional>
#include <vector>

namespace window {

class DynamicScale {
 public:
  struct Step {
    float scale;   // of the window's pixels
    int detail;    // whose tier's light, round shapes and filtering
    bool shadows;  // the sun's shadow map, where the tier draws one
    bool edges = false;  // the edge pass: smoothing, and sharpening a picture smaller than the tier's
    bool operator==(const Step&) const = default;
  };

  static constexpr int kWindow = 12;         // frames a judgement takes
  static constexpr double kHighMs = 11.0;    // a median above steps down
  // A median below gives detail back. Well under budget: a step of detail (light per pixel, the
  // shadow map) costs a software rasteriser up to half again, and what a step that does not hold
  // has built (its programs, the map) stays in the peak of the memory.
  static constexpr double kLowMs = 6.0;
  // A larger picture is tried when the median, grown by its pixels, stays under the target.
  static constexpr double kTargetMs = 10.0;  // where a step down aims
  // The same for the second slowest frame of a judgement, against the 16.7 ms of a 60 Hz display.
  static constexpr double kSlowHighMs = 16.0;
  static constexpr double kSlowLowMs = 10.0;
  static constexpr double kSlowTargetMs = 14.0;
  static constexpr int kStartDetail = 1;  // the detail the first frames draw with, at most
  // Below this a picture scaled onto the window looks soft whatever is sharpened: the view goes
  // lower, to kLastFloor, only once it has given up all else but the middle tier's detail.
  static constexpr float kFloor = 0.6f;
  static constexpr float kLastFloor = 0.5f;
  static constexpr float kStep = 0.05f;

  // What a step up adds to the peak of the memory where the GPU's memory is the process's,
  // measured on a software rasteriser: a larger picture its colour and depth and what the
  // rasteriser holds for them while the old one goes, a pixel; the shadow map with its programs;
  // the middle and the high tier's programs (the latter's light per pixel).
  // The edge pass adds its own picture (4 bytes a pixel) and its program with what the rasteriser
  // holds for a pass over the whole picture.
  static constexpr double kBytesPerPixel = 16.0;
  static constexpr double kEdgeBytesPerPixel = 4.0;
  static constexpr double kEdgesMb = 7.0;
  static constexpr double kShadowsMb = 5.0;
  static constexpr std::array<double, 3> kDetailMb = {0.0, 1.0, 4.5};

  // A tier's own step (the top): its scale, its detail, whether it draws the shadow map and whether
  // the edge pass.
  void reset(float ceiling, int detail, bool shadows, bool edges = false);
  // Weighs each step up against `room_mb()`, what the budget leaves above the memory's peak so far,
  // asked once a judgement; a larger picture is priced by the window's pixels. Unset, memory limits
  // nothing.
  void limit_memory(std::function<double()> room_mb) { room_mb_ = std::move(room_mb); }
  void set_window_pixels(double pixels);
  // What going from `from` to `to` adds to the peak, in MB: nothing for what a step drawn before
  // has already put in it (its programs and the shadow map are kept, its picture was as large).
  double cost_mb(const Step& from, const Step& to) const;
  // The cost of one drawn frame. True when the step changed.
  bool frame(double ms);
  Step step() const { return ladder_.empty() ? Step{1.0f, 0, false} : ladder_[at_]; }
  // What this step has given up of the tier's own.
  bool shadows_dropped() const { return !ladder_.empty() && ladder_[0].shadows && !ladder_[at_].shadows; }
  // No step taken for the last two judgements.
  bool settled() const { return held_ >= 2; }

 private:
  std::vector<Step> ladder_;  // the tier's own step first
  int at_ = 0;
  std::array<double, kWindow> times_{};
  int count_ = 0;
  int held_ = 0;          // judgements since the last change
  bool probing_ = false;  // the last change was a step up, not yet confirmed
  int good_ = 0;          // the step the last step up came from
  bool single_ = false;   // since a failed step up: one step at a time
  int wait_ = 0;          // judgements before the next step up may be tried
  int backoff_ = 2;       // the wait after a failed step up
  void note_built();      // the step now drawn is in the memory's peak
  std::function<double()> room_mb_;
  double window_pixels_ = 0.0;
  // The most the steps drawn so far have asked: in the peak already.
  float built_scale_ = 0.0f;
  int built_detail_ = 0;
  bool built_shadows_ = false;
  bool built_edges_ = false;
};

}  // namespace window
