// Loads the OpenGL entry points through SDL and builds shader programs.
#include "frontends/window/Gl.h"

#include <SDL.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace window::gl {

namespace {

// Looks up one entry point and leaves `f` null when the lookup fails, which is how
// release_compiler() later knows whether its optional call exists.
template <class F>
bool get(F& f, const char* name) {
  f = reinterpret_cast<F>(SDL_GL_GetProcAddress(name));
  return f != nullptr;
}

// Set by load() and read by with_prelude(), so load() has to run before the first build_program().
bool g_es = false;  // the context is OpenGL ES (WebGL2): GLSL ES 3.00

// One shader source serves both: written in GLSL 1.20 after a "#version" line, which is replaced by
// the context's own version and, for GLSL ES 3.00, the few words that changed.
std::string with_prelude(GLenum kind, const char* source) {
  std::string body = source;
  // rfind with position 0 matches only at the very start of the text. The whole first line goes,
  // newline included; a source that is nothing but that line becomes empty.
  if (body.rfind("#version", 0) == 0) {
    const auto eol = body.find('\n');
    body.erase(0, eol == std::string::npos ? body.size() : eol + 1);
  }
  if (!g_es) return "#version 120\n" + body;
  // GLSL ES 3.00 gives fragment shaders no default float precision, and it dropped texture2D,
  // attribute, varying and gl_FragColor. The defines map the old words to the new, so the shader
  // bodies stay as written. `varying` is an output of the vertex stage but an input of the
  // fragment stage, hence the two branches below.
  std::string head = "#version 300 es\nprecision highp float;\nprecision mediump sampler2D;\n#define texture2D texture\n";
  if (kind == GL_VERTEX_SHADER)
    head += "#define attribute in\n#define varying out\n";
  else
    head += "#define varying in\nout vec4 busline_frag_color;\n#define gl_FragColor busline_frag_color\n";
  return head + body;
}

// Returns a shader the caller must delete, or throws with the driver's log after deleting it here.
GLuint compile(GLenum kind, const char* text) {
  const std::string full = with_prelude(kind, text);
  const char* source = full.c_str();
  GLuint s = CreateShader(kind);
  ShaderSource(s, 1, &source, nullptr);
  CompileShader(s);
  GLint ok = 0;
  GetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    GLint len = 0;
    GetShaderiv(s, GL_INFO_LOG_LENGTH, &len);
    // The vector starts zeroed and holds at least one char, so log.data() is a terminated string
    // even when the driver reports a length of 0.
    std::vector<char> log(static_cast<std::size_t>(len > 1 ? len : 1));
    GetShaderInfoLog(s, len, nullptr, log.data());
    DeleteShader(s);
    throw std::runtime_error(std::string(kind == GL_VERTEX_SHADER ? "vertex" : "fragment") +
                             " shader does not compile: " + log.data());
  }
  return s;
}

}  // namespace

// Needs a current context, since it looks up entry points and queries the driver. Returns an empty
// string on success, otherwise what is lacking; `caps` is complete only after success.
std::string load(Caps& caps) {
  std::string missing;
  // Failures are gathered rather than returned at once, so the message names each missing
  // function, separated by commas.
  auto need = [&](auto& f, const char* name) {
    if (!get(f, name)) missing += std::string(missing.empty() ? "" : ", ") + name;
  };
  need(ActiveTexture, "glActiveTexture");
  need(GenBuffers, "glGenBuffers");
  need(DeleteBuffers, "glDeleteBuffers");
  need(BindBuffer, "glBindBuffer");
  need(BufferData, "glBufferData");
  need(CreateShader, "glCreateShader");
  need(DeleteShader, "glDeleteShader");
  need(ShaderSource, "glShaderSource");
  need(CompileShader, "glCompileShader");
  need(GetShaderiv, "glGetShaderiv");
  need(GetShaderInfoLog, "glGetShaderInfoLog");
  need(CreateProgram, "glCreateProgram");
  need(DeleteProgram, "glDeleteProgram");
  need(AttachShader, "glAttachShader");
  need(BindAttribLocation, "glBindAttribLocation");
  need(LinkProgram, "glLinkProgram");
  need(GetProgramiv, "glGetProgramiv");
  need(GetProgramInfoLog, "glGetProgramInfoLog");
  need(UseProgram, "glUseProgram");
  need(GetUniformLocation, "glGetUniformLocation");
  need(Uniform1i, "glUniform1i");
  need(Uniform1f, "glUniform1f");
  need(Uniform2f, "glUniform2f");
  need(Uniform3f, "glUniform3f");
  need(Uniform4f, "glUniform4f");
  need(UniformMatrix3fv, "glUniformMatrix3fv");
  need(UniformMatrix4fv, "glUniformMatrix4fv");
  need(EnableVertexAttribArray, "glEnableVertexAttribArray");
  need(DisableVertexAttribArray, "glDisableVertexAttribArray");
  need(VertexAttribPointer, "glVertexAttribPointer");
  // Past this point the required functions exist. The lookup that follows is optional and its
  // result is ignored.
  if (!missing.empty()) return missing;
  get(ReleaseShaderCompiler, "glReleaseShaderCompiler");

  const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  const std::string r = renderer ? renderer : "";
  caps.software = r.find("llvmpipe") != std::string::npos || r.find("softpipe") != std::string::npos ||
                  r.find("Software Rasterizer") != std::string::npos || r.find("swrast") != std::string::npos;
  // "OpenGL ES 3.0 ..." in a browser (WebGL2), "3.3 ..." or "4.5 ..." on the desktop.
  g_es = version && std::strncmp(version, "OpenGL ES", 9) == 0;
  caps.es = g_es;
  // "OpenGL ES " is 10 characters long, so for "OpenGL ES 3.0" `number` points at "3.0". A desktop
  // string starts with its number already.
  const char* number = g_es ? version + 10 : version;
  const bool gl3 = number && number[0] >= '3' && number[0] <= '9';
  // A context below 3.0, say "2.1", can still offer the same functions through the extension.
  if (gl3 || SDL_GL_ExtensionSupported("GL_ARB_framebuffer_object")) {
    // The chain stops at the first function not found and leaves framebuffers false, which makes
    // load() report failure below.
    caps.framebuffers = get(GenFramebuffers, "glGenFramebuffers") && get(DeleteFramebuffers, "glDeleteFramebuffers") &&
                        get(BindFramebuffer, "glBindFramebuffer") &&
                        get(FramebufferRenderbuffer, "glFramebufferRenderbuffer") &&
                        get(FramebufferTexture2D, "glFramebufferTexture2D") &&
                        get(CheckFramebufferStatus, "glCheckFramebufferStatus") &&
                        get(GenRenderbuffers, "glGenRenderbuffers") &&
                        get(DeleteRenderbuffers, "glDeleteRenderbuffers") &&
                        get(BindRenderbuffer, "glBindRenderbuffer") &&
                        get(RenderbufferStorage, "glRenderbufferStorage") &&
                        get(RenderbufferStorageMultisample, "glRenderbufferStorageMultisample") &&
                        get(BlitFramebuffer, "glBlitFramebuffer");
    caps.mipmap_generation = get(GenerateMipmap, "glGenerateMipmap");
  }
  // The 3D view is always drawn off-screen, so the window itself has no depth buffer (see the front end).
  if (!caps.framebuffers) return "off-screen framebuffers (OpenGL 3.0 or GL_ARB_framebuffer_object)";
  {
    GLint samples = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &samples);
    caps.max_samples = samples;
  }
  // A software renderer skips this query, so load() leaves max_anisotropy as the caller had it.
  if (!caps.software && (SDL_GL_ExtensionSupported("GL_EXT_texture_filter_anisotropic") ||
                         SDL_GL_ExtensionSupported("GL_ARB_texture_filter_anisotropic"))) {
    GLfloat a = 0.0f;
    glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &a);
    caps.max_anisotropy = a;
  }
  // glGetError hands back one recorded error a call, so it is repeated until none is left;
  // otherwise an error from the queries above would show up at some later, unrelated check.
  while (glGetError() != GL_NO_ERROR) {
  }
  return {};
}

namespace {
bool g_built = false;  // a program was built since the compiler was last released
}  // namespace

// Cheap to call often: it does nothing unless build_program() has run since the last release. A
// build after a release sets the flag again.
void release_compiler() {
  if (!g_built) return;
  g_built = false;
  if (ReleaseShaderCompiler) ReleaseShaderCompiler();
}

// Binds attributes[i] to location i, so the order of the list is the order callers use with
// VertexAttribPointer: BlobShadows passes only "a_pos" and feeds it at 0. The caller owns the
// returned program. Throws when a stage does not compile or the program does not link.
GLuint build_program(const char* vertex, const char* fragment, const char* const* attributes, int attribute_count) {
  g_built = true;
  GLuint vs = compile(GL_VERTEX_SHADER, vertex);
  GLuint fs = 0;
  try {
    fs = compile(GL_FRAGMENT_SHADER, fragment);
  } catch (...) {
    // The vertex shader is a bare handle with no owner, so it has to be deleted by hand before the
    // exception goes on.
    DeleteShader(vs);
    throw;
  }
  GLuint p = CreateProgram();
  AttachShader(p, vs);
  AttachShader(p, fs);
  // Locations take effect only at the next link, so they are bound before LinkProgram.
  for (int i = 0; i < attribute_count; ++i) BindAttribLocation(p, static_cast<GLuint>(i), attributes[i]);
  LinkProgram(p);
  // Deleting an attached shader only marks it; GL frees it together with the program. Doing it
  // before the status check covers both outcomes.
  DeleteShader(vs);
  DeleteShader(fs);
  GLint ok = 0;
  GetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    GLint len = 0;
    GetProgramiv(p, GL_INFO_LOG_LENGTH, &len);
    std::vector<char> log(static_cast<std::size_t>(len > 1 ? len : 1));
    GetProgramInfoLog(p, len, nullptr, log.data());
    DeleteProgram(p);
    throw std::runtime_error(std::string("shader program does not link: ") + log.data());
  }
  return p;
}

}  // namespace window::gl
