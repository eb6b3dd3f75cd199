// OpenGL entry points beyond 1.1, loaded through SDL at start, and small shader helpers.
#pragma once
#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#include <GLES2/gl2ext.h>
// Desktop-only names the code still mentions on paths ES never takes.
#ifndef GL_GENERATE_MIPMAP
#define GL_GENERATE_MIPMAP 0x8191
#endif
#ifndef GL_BGRA
#define GL_BGRA 0x80E1
#endif
#else
#include <GL/gl.h>
#include <GL/glext.h>
#endif

#include <string>

namespace window::gl {

// Shaders, buffers and multitexture (GL 2.0); the renderer cannot run without them.
inline PFNGLACTIVETEXTUREPROC ActiveTexture;
inline PFNGLGENBUFFERSPROC GenBuffers;
inline PFNGLDELETEBUFFERSPROC DeleteBuffers;
inline PFNGLBINDBUFFERPROC BindBuffer;
inline PFNGLBUFFERDATAPROC BufferData;
inline PFNGLCREATESHADERPROC CreateShader;
inline PFNGLDELETESHADERPROC DeleteShader;
inline PFNGLSHADERSOURCEPROC ShaderSource;
inline PFNGLCOMPILESHADERPROC CompileShader;
inline PFNGLGETSHADERIVPROC GetShaderiv;
inline PFNGLGETSHADERINFOLOGPROC GetShaderInfoLog;
inline PFNGLCREATEPROGRAMPROC CreateProgram;
inline PFNGLDELETEPROGRAMPROC DeleteProgram;
inline PFNGLATTACHSHADERPROC AttachShader;
inline PFNGLBINDATTRIBLOCATIONPROC BindAttribLocation;
inline PFNGLLINKPROGRAMPROC LinkProgram;
inline PFNGLGETPROGRAMIVPROC GetProgramiv;
inline PFNGLGETPROGRAMINFOLOGPROC GetProgramInfoLog;
inline PFNGLUSEPROGRAMPROC UseProgram;
inline PFNGLGETUNIFORMLOCATIONPROC GetUniformLocation;
inline PFNGLUNIFORM1IPROC Uniform1i;
inline PFNGLUNIFORM1FPROC Uniform1f;
inline PFNGLUNIFORM2FPROC Uniform2f;
inline PFNGLUNIFORM3FPROC Uniform3f;
inline PFNGLUNIFORM4FPROC Uniform4f;
inline PFNGLUNIFORMMATRIX3FVPROC UniformMatrix3fv;
inline PFNGLUNIFORMMATRIX4FVPROC UniformMatrix4fv;
inline PFNGLENABLEVERTEXATTRIBARRAYPROC EnableVertexAttribArray;
inline PFNGLDISABLEVERTEXATTRIBARRAYPROC DisableVertexAttribArray;
inline PFNGLVERTEXATTRIBPOINTERPROC VertexAttribPointer;

// Off-screen targets (GL 3.0 or ARB_framebuffer_object): render scale and multisampling. Null
// when the driver lacks them; the renderer then draws straight to the window.
inline PFNGLGENFRAMEBUFFERSPROC GenFramebuffers;
inline PFNGLDELETEFRAMEBUFFERSPROC DeleteFramebuffers;
inline PFNGLBINDFRAMEBUFFERPROC BindFramebuffer;
inline PFNGLFRAMEBUFFERRENDERBUFFERPROC FramebufferRenderbuffer;
inline PFNGLFRAMEBUFFERTEXTURE2DPROC FramebufferTexture2D;
inline PFNGLCHECKFRAMEBUFFERSTATUSPROC CheckFramebufferStatus;
inline PFNGLGENRENDERBUFFERSPROC GenRenderbuffers;
inline PFNGLDELETERENDERBUFFERSPROC DeleteRenderbuffers;
inline PFNGLBINDRENDERBUFFERPROC BindRenderbuffer;
inline PFNGLRENDERBUFFERSTORAGEPROC RenderbufferStorage;
inline PFNGLRENDERBUFFERSTORAGEMULTISAMPLEPROC RenderbufferStorageMultisample;
inline PFNGLBLITFRAMEBUFFERPROC BlitFramebuffer;
inline PFNGLGENERATEMIPMAPPROC GenerateMipmap;
inline PFNGLRELEASESHADERCOMPILERPROC ReleaseShaderCompiler;  // null where the driver has none
#ifndef __EMSCRIPTEN__
// Linked programs kept between runs (null where the driver has none, and in a browser).
inline PFNGLGETPROGRAMBINARYPROC GetProgramBinary;
inline PFNGLPROGRAMBINARYPROC ProgramBinary;
#endif

struct Caps {
  bool framebuffers = false;  // off-screen targets and blits
  bool mipmap_generation = false;
  int max_samples = 0;
  float max_anisotropy = 0.0f;  // 0 when anisotropic filtering is absent
  // A CPU rasteriser (Mesa's llvmpipe under Xvfb): multisampling and anisotropic filtering cost it
  // several times the rest of a frame, so the presets leave them out there.
  bool software = false;
  bool es = false;  // OpenGL ES 3.0 (WebGL2 in a browser); shaders get the GLSL ES 3.00 prelude
};

// Loads every entry point from the current context. Returns an empty text on success, else what is
// missing (the renderer cannot start).
std::string load(Caps& caps);

// Compiles and links a program from GLSL 1.20 sources, which may open with "#version 120": the
// context's own version goes there (GLSL ES 3.00 in a browser); attribute k is bound to names[k].
// Throws std::runtime_error with the driver's log. Where the driver has program binaries (not in a
// browser), a program linked once is kept in $XDG_CACHE_HOME/busline/programs (~/.cache/...) and
// loaded from there in later runs without compiling (and without the compiler's memory: Mesa's
// makes its built-in functions, some 6 MB, for the first shader it compiles); a kept program the
// driver no longer takes (a new driver) is compiled again and kept anew.
GLuint build_program(const char* vertex, const char* fragment, const char* const* attributes, int attribute_count);

// Once programs were built: lets the driver free its shader compiler (Mesa's keeps its built-in
// functions, about 5 MB, until asked), made again only by the next build. Called before the draws
// of a frame that built programs, so that their memory is what the draws reuse.
void release_compiler();

// Draws the unit square as a strip from `corners`, a buffer of its four corners, fed to attribute 0
// alone: a pass over the whole picture.
void draw_unit_square(GLuint corners);

}  // namespace window::gl
