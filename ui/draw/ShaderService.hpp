#pragma once
// Offscreen drawing with fragment shaders on the GPU (EGL without a display, OpenGL ES 3.0;
// Mesa's software rasteriser where there is no GPU). One full-screen triangle per frame, made
// by the vertex shader from gl_VertexID with no vertex data, fed one uniform block, read back
// into a Bitmap. Main thread only: the context is current there.

#include "ui/draw/Paint.hpp"

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace ui {

class ShaderProgram;

class ShaderService {
public:
    // The process's service, started on first use; none when EGL or GLES 3 cannot start (it is
    // not tried again).
    static ShaderService* shared();
    // Asks a software rasteriser to draw on the calling thread instead of waking a thread per
    // core for each of our small frames (GPU drivers ignore it; a choice already made in the
    // environment stays). It sets an environment variable: call it first thing in main, while
    // the process has one thread.
    static void preferDrawingOnTheCallingThread();
    ~ShaderService();
    ShaderService(const ShaderService&) = delete;
    ShaderService& operator=(const ShaderService&) = delete;

    // The driver's renderer name ("llvmpipe (LLVM 15.0.6, 256 bits)").
    const std::string& rendererName() const;

    // Compiles and links GLSL ES 3.00 sources. The fragment shader's uniforms are one std140
    // block named "Uniforms". None on failure, with the driver's log in `error`.
    std::shared_ptr<const ShaderProgram> build(const std::string& vertexSource, const std::string& fragmentSource,
                                               std::string* error = nullptr);

    // One frame of `width` × `height` pixels with `uniforms` as the block's bytes. The shader's
    // output is taken as premultiplied colour. None when the size or the program is unusable.
    std::optional<Bitmap> draw(const ShaderProgram& program, std::span<const std::byte> uniforms, int width,
                               int height);

    // The byte offsets of members of the block as the driver lays them out (-1: no such member);
    // the block's whole size comes last.
    std::vector<int> uniformOffsets(const ShaderProgram& program, const std::vector<std::string>& members);

    struct Impl;

private:
    explicit ShaderService(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

} // namespace ui
