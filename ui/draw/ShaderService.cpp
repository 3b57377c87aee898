#include "ui/draw/ShaderService.hpp"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES3/gl3.h>

#include <malloc.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace ui {

class ShaderProgram {
public:
    GLuint program = 0;
    GLuint blockIndex = GL_INVALID_INDEX;
    mutable bool drawn = false; // the driver has built what drawing it needs
};

struct ShaderService::Impl {
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
    EGLConfig config = nullptr;
    // Programs can be handed from one context to another as the driver's binaries.
    bool binaries = false;
    std::string renderer;
    GLuint vertexArray = 0;
    GLuint framebuffer = 0;
    GLuint colour = 0;
    GLuint uniformBuffer = 0;
    int width = 0, height = 0;
    std::vector<std::uint8_t> pixels;

    bool makeCurrent() const { return eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context) == EGL_TRUE; }
};

namespace {

const EGLint kContextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 0, EGL_NONE};

std::unique_ptr<ShaderService::Impl> start() {
    auto impl = std::make_unique<ShaderService::Impl>();
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay) return nullptr;
    // No window system: the surfaceless platform needs neither X11 nor a GPU device.
    impl->display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (impl->display == EGL_NO_DISPLAY) return nullptr;
    EGLint major = 0, minor = 0;
    if (!eglInitialize(impl->display, &major, &minor)) return nullptr;
    if (!eglBindAPI(EGL_OPENGL_ES_API)) {
        eglTerminate(impl->display);
        return nullptr;
    }
    const EGLint configAttributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES3_BIT, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    if (!eglChooseConfig(impl->display, configAttributes, &config, 1, &count) || count < 1) config = nullptr;
    impl->config = config;
    impl->context = eglCreateContext(impl->display, config, EGL_NO_CONTEXT, kContextAttributes);
    if (impl->context == EGL_NO_CONTEXT || !impl->makeCurrent()) {
        if (impl->context != EGL_NO_CONTEXT) eglDestroyContext(impl->display, impl->context);
        eglTerminate(impl->display);
        return nullptr;
    }
    if (const auto* name = glGetString(GL_RENDERER)) impl->renderer = reinterpret_cast<const char*>(name);
    GLint formats = 0;
    glGetIntegerv(GL_NUM_PROGRAM_BINARY_FORMATS, &formats);
    impl->binaries = formats > 0;
    glGenVertexArrays(1, &impl->vertexArray);
    glGenFramebuffers(1, &impl->framebuffer);
    glGenRenderbuffers(1, &impl->colour);
    glGenBuffers(1, &impl->uniformBuffer);
    return impl;
}

// The driver's log of a shader or a program that did not build.
template <typename GetValue, typename GetLog>
std::string driverLog(GLuint object, GetValue getValue, GetLog getLog) {
    GLint length = 0;
    getValue(object, GL_INFO_LOG_LENGTH, &length);
    std::string log(static_cast<size_t>(std::max(length, 1)), '\0');
    getLog(object, length, nullptr, log.data());
    return log.c_str();
}

GLuint compile(GLenum kind, const std::string& source, std::string* error) {
    GLuint shader = glCreateShader(kind);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok == GL_TRUE) return shader;
    if (error) *error = driverLog(shader, glGetShaderiv, glGetShaderInfoLog);
    glDeleteShader(shader);
    return 0;
}

// A program compiled and linked in the current context; 0, with the driver's log in `error`, when
// it does not build.
GLuint link(const std::string& vertexSource, const std::string& fragmentSource, std::string* error, bool retrievable) {
    GLuint vertex = compile(GL_VERTEX_SHADER, vertexSource, error);
    if (!vertex) return 0;
    GLuint fragment = compile(GL_FRAGMENT_SHADER, fragmentSource, error);
    if (!fragment) {
        glDeleteShader(vertex);
        return 0;
    }
    GLuint program = glCreateProgram();
    if (retrievable) glProgramParameteri(program, GL_PROGRAM_BINARY_RETRIEVABLE_HINT, GL_TRUE);
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    glLinkProgram(program);
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE) {
        if (error) *error = driverLog(program, glGetProgramiv, glGetProgramInfoLog);
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

// A program compiled in a context of its own, which is then destroyed, and laid into the drawing
// context as the driver's binary. What a driver builds in order to compile lives as long as the
// context that compiled (Mesa's GLSL built-in functions: some 8 MB, however small the shaders), so
// the drawing context never compiles. 0 when the sources do not build; none when the hand-over
// itself is not possible (then the drawing context compiles). The drawing context is current
// afterwards.
std::optional<GLuint> buildApart(ShaderService::Impl& d, const std::string& vertexSource,
                                 const std::string& fragmentSource, std::string* error) {
    const EGLContext apart = eglCreateContext(d.display, d.config, EGL_NO_CONTEXT, kContextAttributes);
    if (apart == EGL_NO_CONTEXT) return std::nullopt;
    bool built = false, failed = false;
    GLenum format = 0;
    std::vector<std::uint8_t> binary;
    if (eglMakeCurrent(d.display, EGL_NO_SURFACE, EGL_NO_SURFACE, apart) == EGL_TRUE) {
        if (const GLuint program = link(vertexSource, fragmentSource, error, true)) {
            GLint length = 0;
            glGetProgramiv(program, GL_PROGRAM_BINARY_LENGTH, &length);
            if (length > 0) {
                binary.resize(static_cast<size_t>(length));
                GLsizei got = 0;
                glGetProgramBinary(program, length, &got, &format, binary.data());
                binary.resize(static_cast<size_t>(std::max(got, 0)));
                built = glGetError() == GL_NO_ERROR && !binary.empty();
            }
            glDeleteProgram(program);
        } else {
            failed = true;
        }
    }
    eglMakeCurrent(d.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(d.display, apart);
    if (!d.makeCurrent()) return std::nullopt;
    if (failed) return 0;
    if (!built) return std::nullopt;
    GLuint program = glCreateProgram();
    glProgramBinary(program, format, binary.data(), static_cast<GLsizei>(binary.size()));
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok == GL_TRUE) return program;
    glDeleteProgram(program);
    return std::nullopt;
}

// The code of the shader compiler (LLVM, which Mesa's software rasteriser and some GPU drivers
// compile with, and the driver's own GLSL and NIR passes) runs only while a program is compiled for
// drawing, yet every page of it that ran stays counted in the process's memory: tens of megabytes
// for two small shaders. Once the programs are built those pages are let go; a later compile, or
// the driver's drawing code on the next frame, reads what it runs again from the file (or the page
// cache). Only executable pages, which are never written, are let go. The heap gives back the
// pages the compile freed in its midst (the heap itself only gives back its top).
void releaseCompilerMemory() {
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        if (line.find("/libLLVM") == std::string::npos && line.find("_dri.so") == std::string::npos &&
            line.find("/libgallium") == std::string::npos)
            continue;
        std::istringstream fields(line);
        std::string range, permissions;
        fields >> range >> permissions;
        if (permissions != "r-xp") continue;
        const auto dash = range.find('-');
        if (dash == std::string::npos) continue;
        const std::uintptr_t from = std::stoull(range.substr(0, dash), nullptr, 16);
        const std::uintptr_t to = std::stoull(range.substr(dash + 1), nullptr, 16);
        if (to > from) ::madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
    }
    ::malloc_trim(0);
}

} // namespace

ShaderService::ShaderService(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

ShaderService::~ShaderService() {
    if (!impl_) return;
    eglMakeCurrent(impl_->display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(impl_->display, impl_->context);
    eglTerminate(impl_->display);
}

ShaderService* ShaderService::shared() {
    static ShaderService* service = []() -> ShaderService* {
        auto impl = start();
        // Kept for the process's life: the driver's threads may outlast static destruction.
        return impl ? new ShaderService(std::move(impl)) : nullptr;
    }();
    return service;
}

void ShaderService::preferDrawingOnTheCallingThread() {
    // Mesa's llvmpipe: 0 rasteriser threads draws in the thread that asks.
    ::setenv("LP_NUM_THREADS", "0", 0);
}

const std::string& ShaderService::rendererName() const { return impl_->renderer; }

std::shared_ptr<const ShaderProgram> ShaderService::build(const std::string& vertexSource,
                                                          const std::string& fragmentSource, std::string* error) {
    if (!impl_->makeCurrent()) return nullptr;
    std::optional<GLuint> apart;
    if (impl_->binaries) apart = buildApart(*impl_, vertexSource, fragmentSource, error);
    if (!impl_->makeCurrent()) return nullptr;
    const GLuint program = apart ? *apart : link(vertexSource, fragmentSource, error, false);
    if (!program) return nullptr;
    // Programs live as long as the service, which lives as long as the process.
    auto made = std::make_shared<ShaderProgram>();
    made->program = program;
    made->blockIndex = glGetUniformBlockIndex(program, "Uniforms");
    if (made->blockIndex != GL_INVALID_INDEX) glUniformBlockBinding(program, made->blockIndex, 0);
    return made;
}

std::optional<Bitmap> ShaderService::draw(const ShaderProgram& program, std::span<const std::byte> uniforms, int width,
                                          int height) {
    if (width <= 0 || height <= 0 || !program.program) return std::nullopt;
    GLint largest = 0;
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &largest);
    if (width > largest || height > largest || !impl_->makeCurrent()) return std::nullopt;
    Impl& d = *impl_;
    glBindFramebuffer(GL_FRAMEBUFFER, d.framebuffer);
    if (width != d.width || height != d.height) {
        glBindRenderbuffer(GL_RENDERBUFFER, d.colour);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, d.colour);
        d.width = width;
        d.height = height;
    }
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) return std::nullopt;
    glViewport(0, 0, width, height);
    glDisable(GL_BLEND);
    glUseProgram(program.program);
    glBindBuffer(GL_UNIFORM_BUFFER, d.uniformBuffer);
    glBufferData(GL_UNIFORM_BUFFER, static_cast<GLsizeiptr>(uniforms.size()), uniforms.data(), GL_STREAM_DRAW);
    glBindBufferBase(GL_UNIFORM_BUFFER, 0, d.uniformBuffer);
    glBindVertexArray(d.vertexArray);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    const size_t w = static_cast<size_t>(width), h = static_cast<size_t>(height);
    d.pixels.resize(w * h * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, d.pixels.data());
    if (glGetError() != GL_NO_ERROR) return std::nullopt;
    // GL's rows start at the bottom; the bitmap's at the top.
    Bitmap out(width, height);
    std::uint32_t* target = out.data();
    for (size_t y = 0; y < h; ++y) {
        const std::uint8_t* row = d.pixels.data() + (h - 1 - y) * w * 4;
        std::uint32_t* line = target + y * w;
        for (size_t x = 0; x < w; ++x) {
            const std::uint8_t* p = row + x * 4;
            const std::uint32_t a = p[3];
            // Premultiplied output never exceeds its alpha; hold it there all the same.
            const std::uint32_t r = std::min<std::uint32_t>(p[0], a), g = std::min<std::uint32_t>(p[1], a),
                                b = std::min<std::uint32_t>(p[2], a);
            line[x] = (a << 24) | (r << 16) | (g << 8) | b;
        }
    }
    // The driver compiles a program's drawing code on its first draw.
    if (!program.drawn) {
        program.drawn = true;
        releaseCompilerMemory();
    }
    return out;
}

std::vector<int> ShaderService::uniformOffsets(const ShaderProgram& program, const std::vector<std::string>& members) {
    std::vector<int> out;
    if (!impl_->makeCurrent()) return std::vector<int>(members.size() + 1, -1);
    for (const auto& name : members) {
        const char* names[] = {name.c_str()};
        GLuint index = GL_INVALID_INDEX;
        glGetUniformIndices(program.program, 1, names, &index);
        GLint offset = -1;
        if (index != GL_INVALID_INDEX) glGetActiveUniformsiv(program.program, 1, &index, GL_UNIFORM_OFFSET, &offset);
        out.push_back(offset);
    }
    GLint size = -1;
    if (program.blockIndex != GL_INVALID_INDEX)
        glGetActiveUniformBlockiv(program.program, program.blockIndex, GL_UNIFORM_BLOCK_DATA_SIZE, &size);
    out.push_back(size);
    return out;
}

} // namespace ui
