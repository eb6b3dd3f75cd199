#include "frontends/window/view/DynamicScale.h"

#include <algorithm>
#include <cmath>

namespace window {

void DynamicScale::reset(float ceiling, int detail, bool shadows, bool edges) {
  ladder_.clear();
  ladder_.push_back({ceiling, detail, shadows, edges});
  // Whole steps from the floor up, so the same sizes come back whatever the ceiling.
  for (int i = static_cast<int>(std::ceil((ceiling - kFloor) / kStep - 1e-4f)) - 1; i >= 0; --i)
    ladder_.push_back({kFloor + static_cast<float>(i) * kStep, detail, shadows, edges});
  const float floor = ladder_.back().scale;
  if (shadows) ladder_.push_back({floor, detail, false, edges});
  // The edge pass before the light's detail: its reads of nine pixels for each one cost a software
  // rasteriser about as much as the rest of the view, a GPU next to nothing.
  if (edges) ladder_.push_back({floor, detail, false, false});
  // Below the floor only with the middle tier's detail at most, and the low tier's last.
  const int least = std::min(detail, kStartDetail);
  for (int d = detail - 1; d >= least; --d) ladder_.push_back({floor, d, false, false});
  for (int i = static_cast<int>(std::lround((floor - kLastFloor) / kStep)) - 1; i >= 0; --i)
    ladder_.push_back({kLastFloor + static_cast<float>(i) * kStep, least, false, false});
  const float bottom = ladder_.back().scale;
  for (int d = least - 1; d >= 0; --d) ladder_.push_back({bottom, d, false, false});
  // From near the bottom up: a slow device's first frames would crawl at the top, and what they
  // made (the larger picture, the shadow map, the per-pixel programs) would stay in its memory's
  // peak. A fast one climbs to the top in a few judgements. It starts with the middle tier's detail,
  // which costs next to nothing more than the low tier's: starting lower, a middle-tier device
  // would build the programs of both for good.
  at_ = static_cast<int>(ladder_.size()) - 1 - least;
  good_ = at_;
  count_ = held_ = wait_ = 0;
  probing_ = single_ = false;
  backoff_ = 2;
  note_built();
}

void DynamicScale::note_built() {
  built_scale_ = std::max(built_scale_, ladder_[at_].scale);
  built_detail_ = std::max(built_detail_, ladder_[at_].detail);
  built_shadows_ = built_shadows_ || ladder_[at_].shadows;
  built_edges_ = built_edges_ || ladder_[at_].edges;
}

void DynamicScale::set_window_pixels(double pixels) {
  if (pixels > window_pixels_) built_scale_ = 0.0f;  // a larger window: its pictures are new
  window_pixels_ = pixels;
}

double DynamicScale::cost_mb(const Step& from, const Step& to) const {
  double mb = 0.0;
  const double mb_a_pixel = window_pixels_ / (1024.0 * 1024.0);
  const float paid = std::max(from.scale, built_scale_);
  if (to.scale > paid)
    mb += (to.scale * to.scale - paid * paid) * mb_a_pixel * (kBytesPerPixel + (to.edges ? kEdgeBytesPerPixel : 0.0));
  if (to.edges && !from.edges && !built_edges_) mb += kEdgesMb + to.scale * to.scale * mb_a_pixel * kEdgeBytesPerPixel;
  if (to.shadows && !from.shadows && !built_shadows_) mb += kShadowsMb;
  for (int d = std::max(from.detail, built_detail_) + 1; d <= to.detail && d < static_cast<int>(kDetailMb.size()); ++d)
    mb += kDetailMb[static_cast<std::size_t>(d)];
  return mb;
}

bool DynamicScale::frame(double ms) {
  if (ladder_.empty()) return false;
  times_[static_cast<std::size_t>(count_++)] = ms;
  if (count_ < kWindow) return false;
  count_ = 0;
  std::array<double, kWindow> sorted = times_;
  std::sort(sorted.begin(), sorted.end());
  const double median = sorted[kWindow / 2];
  // The second slowest: two slow frames in twelve are a stutter a player sees, one is a hitch.
  const double slow = sorted[kWindow - 2];
  const int last = static_cast<int>(ladder_.size()) - 1;
  auto grows = [&](int i) { return i > 0 && ladder_[i - 1].scale > ladder_[i].scale; };
  // A larger picture is judged by what its pixels would cost (most of a frame is per pixel); detail
  // is given back at the same size only once the frames are well under budget.
  const double growth = grows(at_) ? std::pow(ladder_[at_ - 1].scale / ladder_[at_].scale, 2.0f) : 1.0;
  const double room_mb = room_mb_ ? room_mb_() : 0.0;
  auto fits = [&](int i) { return !room_mb_ || cost_mb(ladder_[at_], ladder_[i]) <= room_mb; };
  const bool room = at_ > 0 && fits(at_ - 1) &&
                    (grows(at_) ? median * growth < kTargetMs && slow * growth < kSlowTargetMs
                                : median < kLowMs && slow < kSlowLowMs);
  int to = at_;
  if ((median > kHighMs || slow > kSlowHighMs) && at_ < last) {
    if (probing_) {
      // The step up did not hold: back to the last that did, and wait longer before the next try,
      // which is then one step at a time.
      to = good_;
      wait_ = backoff_;
      backoff_ = std::min(backoff_ * 2, 64);
      single_ = true;
    } else {
      // Aim by the square root, at least one step; detail goes only once the scale is at the floor,
      // and one step of it at a time.
      const float aim = ladder_[at_].scale * static_cast<float>(std::sqrt(std::min(kTargetMs / median, kSlowTargetMs / slow)));
      to = at_ + 1;
      if (ladder_[to].scale < ladder_[at_].scale)
        while (to < last && ladder_[to + 1].scale < ladder_[to].scale && ladder_[to].scale > aim + 1e-4f) ++to;
    }
  } else if (room) {
    if (wait_ > 0) {
      --wait_;
    } else {
      to = at_ - 1;
      if (grows(at_) && !single_) {
        // As far up as the pixels' cost allows.
        const float aim =
            ladder_[at_].scale * static_cast<float>(std::sqrt(std::min(kTargetMs / median, kSlowTargetMs / slow)));
        while (grows(to) && ladder_[to - 1].scale <= aim + 1e-4f && fits(to - 1)) --to;
      }
    }
  } else if (probing_ && held_ >= 1) {
    backoff_ = 2;  // the step up held
    single_ = false;
  }
  if (to == at_) {
    ++held_;
    if (held_ >= 2) probing_ = false;
    return false;
  }
  probing_ = to < at_;
  if (probing_) good_ = at_;  // it went up from here, so this step held
  at_ = to;
  held_ = 0;
  note_built();
  return true;
}

}  // namespace window
