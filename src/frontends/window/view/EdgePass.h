// The view's edge pass, run on its off-screen picture before that is scaled onto the window: it
// smooths the stair steps along edges where the picture has no multisampling (a cheap filter that
// blends across an edge only where the brightness jumps), and sharpens a picture that the dynamic
// scale draws smaller than its tier's own, so a view that gives up pixels stays crisp.
#pragma once
#include "frontends/window/gl/Gl.h"

namespace window {

// The vertex shader of a pass over the whole picture: the unit square's corners (`a_pos`) to the
// window's, with `v_uv` the picture's texture position there.
extern const char* const kWholePictureVertex;

class EdgePass {
 public:
  // `es`: OpenGL ES (a browser), whose textures take RGBA only; elsewhere the window's own layout,
  // which a software rasteriser scales onto the window on its fast path.
  explicit EdgePass(bool es) : es_(es) {}
  ~EdgePass();
  EdgePass(const EdgePass&) = delete;
  EdgePass& operator=(const EdgePass&) = delete;

  // How much a picture drawn at `scale` of the window, where its tier draws `own`, is sharpened:
  // nothing at the tier's own size, more the smaller it is drawn.
  static float sharpness(float scale, float own);

  // Builds the program if it is not yet built (`apply` would build it).
  void prepare();
  // Filters `source` (w x h; its filter is set to linear) into the pass's own texture of that size
  // and returns it (its filter is the caller's to set), leaving the window's framebuffer bound; 0,
  // with nothing drawn, when the driver cannot make the texture's framebuffer (the source is then
  // shown as it is). `smooth`: the edge filter; `sharpen`: from 0 (none) to 1. `corners`: a buffer
  // of the unit square's four corners.
  GLuint apply(GLuint source, int w, int h, bool smooth, float sharpen, GLuint corners);
  // Lets the texture go (the picture's size changed, or the pass is no longer drawn).
  void release_target();

 private:
  bool es_;
  bool failed_ = false;  // the driver made no framebuffer for the texture: not tried again
  GLuint program_ = 0;
  GLint texel_ = -1, smooth_ = -1, sharpen_ = -1;
  GLuint fbo_ = 0, tex_ = 0;
  int w_ = 0, h_ = 0;
};

}  // namespace window
