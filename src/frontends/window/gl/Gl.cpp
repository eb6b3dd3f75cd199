// Loads the OpenGL entry points through SDL and builds shader programs.
#include "frontends/window/gl/Gl.h"

#include <SDL.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/RegularFile.h"
#include "engine/core/UserFolder.h"

namespace window::gl {

namespace {

// Resolves OpenGL functions at run time, then builds shader programs from source or from binaries
// kept on disk. load() must run first, with a context current: it fills the function pointers and
// sets the shared ES flag and cache folder that later builds read. build_program() hashes the
// driver's texts, the final sources and the attribute names into a file name, tries the binary
// stored there, and otherwise compiles, links and stores the result. A build that reaches the
// compiler raises a flag, which release_compiler() clears when it lets the driver drop the
// compiler.
template <class F>
bool get(F& f, const char* name) {
  f = reinterpret_cast<F>(SDL_GL_GetProcAddress(name));
  return f != nullptr;
}

bool g_es = false;  // the context is OpenGL ES (WebGL2): GLSL ES 3.00
#ifndef __EMSCRIPTEN__
// Where linked programs are kept between runs (see build_program); empty keeps none.
std::filesystem::path g_cache;
#endif

// One shader source serves both: written in GLSL 1.20 after a "#version" line, which is replaced by
// the context's own version and, for GLSL ES 3.00, the few words that changed.
std::string with_prelude(GLenum kind, const char* source) {
  std::string body = source;
  // Only a #version at the very first character is taken out. One after a blank line or a comment
  // would stay in the body, behind the new version line, where GLSL does not allow it.
  if (body.rfind("#version", 0) == 0) {
    const auto eol = body.find('\n');
    // A source that is nothing but a #version line without a newline becomes empty.
    body.erase(0, eol == std::string::npos ? body.size() : eol + 1);
  }
  if (!g_es) return "#version 120\n" + body;
  // GLSL ES gives fragment shaders no default float precision, so one is stated before any of the
  // source is read. The version line has to stay first.
  std::string head = "#version 300 es\nprecision highp float;\nprecision mediump sampler2D;\n#define texture2D texture\n";
  // A varying is written by the vertex stage and read by the fragment stage, so the same word maps
  // to out in one and in in the other. GLSL ES 3.00 has no gl_FragColor, hence the declared
  // output.
  if (kind == GL_VERTEX_SHADER)
    head += "#define attribute in\n#define varying out\n";
  else
    head += "#define varying in\nout vec4 busline_frag_color;\n#define gl_FragColor busline_frag_color\n";
  return head + body;
}

// Returns a shader the caller must delete, or throws with the driver's log after deleting it.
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
    // At least one zeroed byte, so log.data() is a terminated, empty text even when the driver
    // reports a log length of 0.
    std::vector<char> log(static_cast<std::size_t>(len > 1 ? len : 1));
    GetShaderInfoLog(s, len, nullptr, log.data());
    DeleteShader(s);
    throw std::runtime_error(std::string(kind == GL_VERTEX_SHADER ? "vertex" : "fragment") +
                             " shader does not compile: " + log.data());
  }
  return s;
}

}  // namespace

std::string load(Caps& caps) {
  std::string missing;
  // Collects the names of all absent functions instead of stopping at the first, giving a text
  // such as "glCreateShader, glLinkProgram".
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
  // Leaves before caps, g_es and g_cache are set, so a caller that gets a text back must not go on
  // to build programs.
  if (!missing.empty()) return missing;
  get(ReleaseShaderCompiler, "glReleaseShaderCompiler");
#ifndef __EMSCRIPTEN__
  {
    // Stays 0 when the driver does not know the query; the GL error that leaves behind is drained
    // below.
    GLint formats = 0;
    glGetIntegerv(GL_NUM_PROGRAM_BINARY_FORMATS, &formats);
    // Both pointers are set or both are null, so testing ProgramBinary alone is enough to know
    // that programs can be stored and loaded.
    if (formats <= 0 || !get(GetProgramBinary, "glGetProgramBinary") || !get(ProgramBinary, "glProgramBinary"))
      GetProgramBinary = nullptr, ProgramBinary = nullptr;
    const std::filesystem::path base = engine::user_folder("XDG_CACHE_HOME", ".cache");
    // An empty path is the switch that turns keeping off: build_program() then neither looks for a
    // file nor writes one.
    g_cache = ProgramBinary && !base.empty() ? base / "busline" / "programs" : std::filesystem::path();
    while (glGetError() != GL_NO_ERROR) {
    }
  }
#endif

  const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  const std::string r = renderer ? renderer : "";
  caps.software = r.find("llvmpipe") != std::string::npos || r.find("softpipe") != std::string::npos ||
                  r.find("Software Rasterizer") != std::string::npos || r.find("swrast") != std::string::npos;
  // "OpenGL ES 3.0 ..." in a browser (WebGL2), "3.3 ..." or "4.5 ..." on the desktop.
  g_es = version && std::strncmp(version, "OpenGL ES", 9) == 0;
  caps.es = g_es;
  // Skips the ten characters of "OpenGL ES ", so "OpenGL ES 3.0" and "3.3.0" both begin with the
  // major version digit.
  const char* number = g_es ? version + 10 : version;
  // Looks at one digit only: "4.5" passes, while "2.1" fails and needs the extension instead.
  const bool gl3 = number && number[0] >= '3' && number[0] <= '9';
  // The version or extension is asked first because SDL_GL_GetProcAddress can return a non-null
  // pointer for a function the context does not support.
  if (gl3 || SDL_GL_ExtensionSupported("GL_ARB_framebuffer_object")) {
    // The chain stops at the first function not found, so framebuffers is true only when all of
    // them are loaded.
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
  // On a software rasteriser max_anisotropy keeps its default of 0, which the texture code takes
  // as not available.
  if (!caps.software && (SDL_GL_ExtensionSupported("GL_EXT_texture_filter_anisotropic") ||
                         SDL_GL_ExtensionSupported("GL_ARB_texture_filter_anisotropic"))) {
    GLfloat a = 0.0f;
    glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &a);
    caps.max_anisotropy = a;
  }
  // Errors from the queries above are cleared so that a later glGetError() does not report them as
  // its own.
  while (glGetError() != GL_NO_ERROR) {
  }
  return {};
}

namespace {
bool g_built = false;  // a program was built since the compiler was last released

#ifndef __EMSCRIPTEN__
// FNV-1a: names a kept program by everything that makes it, the driver included.
std::uint64_t fnv(std::uint64_t h, const std::string& s) {
  // The multiplication wraps modulo 2^64 by design. Changing any step here changes each file name,
  // so programs already kept would no longer be found.
  for (const unsigned char c : s) h = (h ^ c) * 1099511628211ull;
  return (h ^ 0xff) * 1099511628211ull;  // a separator, so "ab"+"c" differs from "a"+"bc"
}

// A null answer becomes an empty text, so it can still be hashed.
std::string gl_text(GLenum what) {
  const char* t = reinterpret_cast<const char*>(glGetString(what));
  return t ? t : "";
}

// A kept file is these 8 bytes, then the binary format as a GLenum in the machine's byte order,
// then the driver's binary. load_kept() and keep() must agree on this layout, and a new value here
// makes older files be turned down.
constexpr char kMagic[8] = {'B', 'L', 'P', 'R', 'O', 'G', '0', '1'};
constexpr std::uintmax_t kMaxKeptBytes = 64u << 20;  // a program binary is some 100 KB

// The kept program for this key, or 0 (none, unreadable, or one the driver refuses).
GLuint load_kept(const std::filesystem::path& file) {
  // A directory, FIFO or device in its place is passed by (the program is compiled), never read.
  std::string error;
  const std::optional<std::string> bytes = engine::read_regular_file(file, kMaxKeptBytes, error);
  if (!bytes) {
    // A file that is simply absent is the normal case on a first run and stays silent.
    // symlink_status does not follow links, so a dangling link is reported too.
    std::error_code ec;
    if (std::filesystem::exists(std::filesystem::symlink_status(file, ec)))
      engine::warn("kept program " + file.string() + " " + error + "; compiled instead");
    return 0;
  }
  // With a 4-byte GLenum the header takes 12 bytes, so a file of 12 bytes or fewer has no binary
  // in it.
  if (bytes->size() <= sizeof kMagic + sizeof(GLenum) || std::memcmp(bytes->data(), kMagic, sizeof kMagic) != 0) return 0;
  GLenum format = 0;
  // Copied rather than read through a cast pointer, as the text's buffer promises no alignment for
  // a GLenum.
  std::memcpy(&format, bytes->data() + sizeof kMagic, sizeof format);
  const std::size_t at = sizeof kMagic + sizeof format;
  GLuint p = CreateProgram();
  ProgramBinary(p, format, bytes->data() + at, static_cast<GLsizei>(bytes->size() - at));
  GLint ok = 0;
  // A binary the driver refuses shows up as a failed link status, the same way a failed link does.
  GetProgramiv(p, GL_LINK_STATUS, &ok);
  while (glGetError() != GL_NO_ERROR) {
  }
  if (!ok) {
    DeleteProgram(p);
    return 0;
  }
  return p;
}

// Keeps a linked program for later runs; a failure only means it is compiled again next time.
void keep(GLuint p, const std::filesystem::path& file) {
  GLint length = 0;
  GetProgramiv(p, GL_PROGRAM_BINARY_LENGTH, &length);
  if (length <= 0) return;
  std::vector<char> bytes(static_cast<std::size_t>(length));
  GLenum format = 0;
  // Overwrites length with the number of bytes actually written; only that many go into the file.
  GetProgramBinary(p, length, &length, &format, bytes.data());
  while (glGetError() != GL_NO_ERROR) {
  }
  if (length <= 0) return;
  // A failure here is not looked at, because opening the file below then fails and ends the
  // attempt.
  std::error_code ec;
  std::filesystem::create_directories(file.parent_path(), ec);
  // Written aside and renamed, so a run stopped halfway leaves no torn file to read.
  const std::filesystem::path part = file.string() + ".part";
  {
    // Opened without blocking and only as a regular file: a FIFO left in its place would hang the start.
    std::string error;
    const int fd = engine::open_regular_for_append(part, error);
    if (fd < 0) return;
    std::string out(kMagic, sizeof kMagic);
    out.append(reinterpret_cast<const char*>(&format), sizeof format);
    out.append(bytes.data(), static_cast<std::size_t>(length));
    // The file is opened for appending, so leftovers of a stopped run must be cut off first or the
    // new bytes would land behind them. A short write counts as a failure.
    const bool written = ::ftruncate(fd, 0) == 0 && ::write(fd, out.data(), out.size()) == static_cast<ssize_t>(out.size());
    ::close(fd);
    if (!written) {
      std::filesystem::remove(part, ec);
      return;
    }
  }
  std::filesystem::rename(part, file, ec);
  if (ec) std::filesystem::remove(part, ec);
}
#endif

}  // namespace

void release_compiler() {
  // Programs loaded from kept files do not raise the flag, so a run that compiled nothing asks
  // nothing of the driver.
  if (!g_built) return;
  g_built = false;
  if (ReleaseShaderCompiler) ReleaseShaderCompiler();
}

GLuint build_program(const char* vertex, const char* fragment, const char* const* attributes, int attribute_count) {
  std::filesystem::path kept;
#ifndef __EMSCRIPTEN__
  if (!g_cache.empty()) {
    std::uint64_t h = 14695981039346656037ull;
    // The driver's texts are part of the key, so a driver update that changes its version text
    // leads to a new file name instead of an old binary.
    for (const GLenum what : {GL_VENDOR, GL_RENDERER, GL_VERSION}) h = fnv(h, gl_text(what));
    // Hashes the sources with their prelude, so an edit to with_prelude() also gives new names.
    h = fnv(fnv(h, with_prelude(GL_VERTEX_SHADER, vertex)), with_prelude(GL_FRAGMENT_SHADER, fragment));
    // Order counts: the index of a name is its attribute location, which is fixed inside the
    // linked binary.
    for (int i = 0; i < attribute_count; ++i) h = fnv(h, attributes[i]);
    char name[32];
    // 16 hex digits and ".bin" make 20 characters, plus the terminator.
    std::snprintf(name, sizeof name, "%016llx.bin", static_cast<unsigned long long>(h));
    kept = g_cache / name;
    if (const GLuint p = load_kept(kept)) return p;
  }
#endif
  // Raised before compiling, so the compiler is released later even if this build throws.
  g_built = true;
  GLuint vs = compile(GL_VERTEX_SHADER, vertex);
  GLuint fs = 0;
  try {
    fs = compile(GL_FRAGMENT_SHADER, fragment);
  } catch (...) {
    // compile() has cleaned up its own shader; the vertex shader is still held here.
    DeleteShader(vs);
    throw;
  }
  GLuint p = CreateProgram();
  AttachShader(p, vs);
  AttachShader(p, fs);
  // Locations take effect at link time, so they must be bound before LinkProgram.
  for (int i = 0; i < attribute_count; ++i) BindAttribLocation(p, static_cast<GLuint>(i), attributes[i]);
  LinkProgram(p);
  // The shaders are still attached, so GL only marks them and frees them together with the
  // program.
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
#ifndef __EMSCRIPTEN__
  // Reached only after a successful link, so a broken program is never stored.
  if (!kept.empty()) keep(p, kept);
#endif
  return p;
}

void draw_unit_square(GLuint corners) {
  BindBuffer(GL_ARRAY_BUFFER, corners);
  EnableVertexAttribArray(0);
  // Arrays 1 and 2 may still be enabled from an earlier draw and would be read from buffers that
  // do not belong to this one.
  for (GLuint a = 1; a < 3; ++a) DisableVertexAttribArray(a);
  // A stride of 8 bytes is two 4-byte floats, x and y. The null pointer means offset 0 in the
  // bound buffer, so the bind above must come first.
  VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 8, nullptr);
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

}  // namespace window::gl
