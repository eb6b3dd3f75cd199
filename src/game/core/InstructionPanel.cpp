// InstructionPanel: full panel, then the banner; the panel's own on/off state is the game's.
#include "game/core/InstructionPanel.h"

#include "engine/Engine.h"
#include "engine/data/Describe.h"

// Switches one panel between its authored layout and a one-line banner by rewriting the size,
// offset, text, font and alignment of the same widgets. on_enable opens it in full and restarts
// the timer; update adds up unscaled time and then calls shrink, which Dismiss calls at once. Both
// forms start with remember, which must copy the authored layout before anything overwrites it.
// Being drawn is kept apart from the form: draw_as follows covered_ and banner.
void InstructionPanel::describe(engine::Describe<InstructionPanel>& d) {
  d.field("text", &InstructionPanel::text)
      .field("ok", &InstructionPanel::ok)
      .field("seconds", &InstructionPanel::seconds)
      .field("banner_size", &InstructionPanel::banner_size)
      .field("banner_offset", &InstructionPanel::banner_offset)
      .field("banner_font", &InstructionPanel::banner_font)
      .field("banner", &InstructionPanel::banner);
  d.method("Dismiss", &InstructionPanel::Dismiss);
}

std::string InstructionPanel::one_line(const std::string& message, std::size_t most) {
  std::string line = message;
  // Each pass works on the line the pass before has cut, so the earliest of the three sentence
  // ends wins: "Stop! Wait here. Go" becomes "Stop! Wait here." and then "Stop!".
  for (const char* end : {". ", "! ", "? "})
    if (auto at = line.find(end); at != std::string::npos) line = line.substr(0, at + 1);
  if (line.size() <= most) return line;
  // Leaves room for the three dots: with 56 the cut falls at 53 or before, on a space if there is
  // one.
  std::size_t cut = line.rfind(' ', most - 3);
  if (cut == std::string::npos || cut == 0) cut = most - 3;
  return line.substr(0, cut) + "...";
}

void InstructionPanel::remember() {
  if (remembered_) return;
  remembered_ = true;
  if (auto* r = object().get<engine::UiRect>()) {
    size_ = r->size;
    offset_ = r->offset;
  }
  if (auto* t = text.get()) {
    message_ = t->text;
    font_ = t->font_size;
    align_ = t->align;
    if (auto* r = t->object().get<engine::UiRect>()) {
      text_size_ = r->size;
      text_offset_ = r->offset;
    }
  }
}

void InstructionPanel::full() {
  remember();
  banner = false;
  if (auto* r = object().get<engine::UiRect>()) {
    r->size = size_;
    r->offset = offset_;
  }
  if (auto* t = text.get()) {
    t->text = message_;
    t->font_size = font_;
    t->align = align_;
    if (auto* r = t->object().get<engine::UiRect>()) {
      r->size = text_size_;
      r->offset = text_offset_;
    }
  }
  if (ok.get()) ok->set_active(true);
  draw_as(true);
}

void InstructionPanel::shrink() {
  remember();
  banner = true;
  if (auto* r = object().get<engine::UiRect>()) {
    r->size = banner_size;
    r->offset = banner_offset;
  }
  if (auto* t = text.get()) {
    t->text = one_line(message_);
    t->font_size = banner_font;
    t->align = "center";
    if (auto* r = t->object().get<engine::UiRect>()) {
      r->size = banner_size - glm::vec2(20.0f, 4.0f);
      r->offset = glm::vec2(0.0f);
    }
  }
  if (ok.get()) ok->set_active(false);
  draw_as(!covered_);
}

void InstructionPanel::set_covered(bool covered) {
  covered_ = covered;
  // A full panel stays drawn while covered; covering hides the banner.
  draw_as(!(covered_ && banner));
}

void InstructionPanel::draw_as(bool drawn) {
  if (drawn_ == drawn) return;
  drawn_ = drawn;
  // Only its looks go: the panel object and its rectangle stay as the game left them.
  if (auto* im = object().get<engine::Image>()) im->set_enabled(drawn);
  if (auto* t = text.get()) t->set_enabled(drawn);
}

void InstructionPanel::on_enable() {
  shown_for_ = 0.0;
  full();
}

void InstructionPanel::on_shown_again() { on_enable(); }

void InstructionPanel::update() {
  if (banner) return;
  shown_for_ += engine::eng().clock.unscaled_delta;
  // The tiny allowance lets a sum of frame times that ends a rounding error short of `seconds`
  // still count.
  if (shown_for_ + 1e-9 >= seconds) shrink();
}

void InstructionPanel::Dismiss() { shrink(); }

BUSLINE_COMPONENT(InstructionPanel)
