#pragma once

// A headless GL context for tests and benchmarks: a GLX context (compatibility profile) on an
// unmapped window of the X display in $DISPLAY (Xvfb with Mesa's llvmpipe under the GL test
// launcher), current on the constructing thread, drawing into a framebuffer object of known size
// (RGBA8 colour, 24-bit depth) that is read back with glReadPixels. No display or no context of
// at least OpenGL 3.3 throws: a GL test fails, it never skips. Nothing here includes GL headers,
// so tests may include GLEW's.

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace gltest {

struct Pixel {
    std::uint8_t r = 0, g = 0, b = 0, a = 0;
    bool operator==(const Pixel&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Pixel& p);

class GLContext {
public:
    // std::runtime_error naming what is missing.
    explicit GLContext(int width = 64, int height = 64);
    GLContext(const GLContext&) = delete;
    GLContext& operator=(const GLContext&) = delete;
    // Releases and destroys the context with its window and framebuffer.
    ~GLContext();

    int width() const { return mWidth; }
    int height() const { return mHeight; }
    std::uint32_t framebuffer() const { return mFramebuffer; }

    // Makes the context current on the calling thread (again), with the framebuffer bound for
    // drawing and reading and the viewport covering it.
    void makeCurrent();
    // Leaves the calling thread without a current context.
    void release();

    // Clears colour (to the RGBA given) and depth.
    void clear(float r, float g, float b, float a) const;
    // The framebuffer's pixels, RGBA8, bottom row first.
    std::vector<Pixel> readPixels() const;
    // One pixel, x from the left and y from the bottom.
    Pixel pixel(int x, int y) const;

    // GL_VERSION and GL_RENDERER of the current context.
    static std::string versionText();

private:
    struct Impl;
    Impl* mImpl;
    int mWidth;
    int mHeight;
    std::uint32_t mFramebuffer = 0;
    std::uint32_t mColour = 0;
    std::uint32_t mDepth = 0;
};

} // namespace gltest
