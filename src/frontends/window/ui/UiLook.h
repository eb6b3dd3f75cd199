// A fingerprint of what the UI shows, so that a calm screen is drawn again only when it changes.
#pragma once
#include <cstdint>
#include <string>

namespace window {

class UiLayout;
class PointerInput;

// Everything of the laid-out UI that reaches the picture (rectangles, colours, images and their
// fill, texts, button states, slider values, shapes, drive buttons' looks, a cut's veil) with the
// window's size and the painter's `notice` line. Equal looks draw the same UI.
std::uint64_t ui_look(const UiLayout& layout, const PointerInput& pointer, int width, int height,
                      const std::string& notice);

}  // namespace window
