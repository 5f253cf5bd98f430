// Builds an off-screen GL context on an X window that is never shown and reads back what tests
// draw into its framebuffer object. The constructor acquires X and GLX resources in order of
// dependence, checks the GL version, and only then makes the framebuffer. Impl owns the X side and
// frees whatever part of it exists, so a constructor that fails half way and a normal destruction
// share one teardown. The context is current on one thread at a time and moves with release and
// makeCurrent. The define has to precede the GL headers, which declare the framebuffer functions
// only when it is set.
#define GL_GLEXT_PROTOTYPES 1
#include "gltest/GLContext.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glx.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace gltest {

std::ostream& operator<<(std::ostream& out, const Pixel& p) {
    // The casts make the channels print as numbers; a std::uint8_t would be written as a
    // character.
    return out << '(' << int(p.r) << ", " << int(p.g) << ", " << int(p.b) << ", " << int(p.a) << ')';
}

namespace {

// One connection per process, never closed: Xvfb resets itself when its last client leaves, and
// a test that connects during the reset finds no display.
Display* processDisplay() {
    // Opened at the first call only. A failure is kept too: once this is null, every later context
    // in the process throws.
    static Display* const display = XOpenDisplay(nullptr);
    return display;
}

} // namespace

// The members start null or 0, which marks them as not yet acquired. The display is borrowed from
// processDisplay and is not closed here.
struct GLContext::Impl {
    Display* display = nullptr;
    GLXFBConfig* configs = nullptr;
    XVisualInfo* visual = nullptr;
    Colormap colormap = 0;
    Window window = 0;
    GLXContext context = nullptr;

    ~Impl() {
        if (context) {
            // A context that is destroyed while current lives on until it is released, so it is
            // released first.
            glXMakeCurrent(display, None, nullptr);
            glXDestroyContext(display, context);
        }
        if (window)
            XDestroyWindow(display, window);
        if (colormap)
            XFreeColormap(display, colormap);
        if (visual)
            XFree(visual);
        if (configs)
            XFree(configs);
        // The connection stays open, so nothing else would push the queued requests out; this
        // waits until the server has carried them out.
        if (display)
            XSync(display, False);
    }
};

// mImpl is a raw pointer, and ~GLContext does not run when the constructor throws, so the catch
// block below has to delete it.
GLContext::GLContext(int width, int height) : mImpl(new Impl), mWidth(width), mHeight(height) {
    try {
        Impl& x = *mImpl;
        const char* name = std::getenv("DISPLAY");
        x.display = processDisplay();
        if (!x.display)
            throw std::runtime_error(std::string("gltest: no X display (DISPLAY=") + (name ? name : "") +
                                     "); run GL tests through their launcher (xvfb-run)");
        // Name and value pairs closed by None. The sizes are minimums, so a configuration with
        // deeper channels can match as well.
        static const int attributes[] = {GLX_X_RENDERABLE,
                                         True,
                                         GLX_DRAWABLE_TYPE,
                                         GLX_WINDOW_BIT,
                                         GLX_RENDER_TYPE,
                                         GLX_RGBA_BIT,
                                         GLX_RED_SIZE,
                                         8,
                                         GLX_GREEN_SIZE,
                                         8,
                                         GLX_BLUE_SIZE,
                                         8,
                                         GLX_DEPTH_SIZE,
                                         24,
                                         GLX_DOUBLEBUFFER,
                                         True,
                                         None};
        int count = 0;
        // The matches come sorted with the best first, which is why configs[0] is used from here
        // on.
        x.configs = glXChooseFBConfig(x.display, DefaultScreen(x.display), attributes, &count);
        if (!x.configs || count < 1)
            throw std::runtime_error("gltest: no GLX frame buffer configuration with RGB8 and depth");
        // The window has to be created with the visual of the chosen configuration, or the context
        // could not be made current on it.
        x.visual = glXGetVisualFromFBConfig(x.display, x.configs[0]);
        if (!x.visual)
            throw std::runtime_error("gltest: no X visual for the GLX configuration");
        const Window root = RootWindow(x.display, x.visual->screen);
        x.colormap = XCreateColormap(x.display, root, x.visual->visual, AllocNone);
        // Colormap and border pixel are both given because the visual may differ from the root
        // window's; the inherited defaults would then make the window creation fail with BadMatch.
        XSetWindowAttributes wa{};
        wa.colormap = x.colormap;
        wa.border_pixel = 0;
        // Never mapped: everything is drawn into the framebuffer object.
        x.window = XCreateWindow(x.display, root, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height), 0,
                                 x.visual->depth, InputOutput, x.visual->visual, CWColormap | CWBorderPixel, &wa);
        // The null share list means that objects such as programs and buffers are not shared with
        // any other context.
        x.context = glXCreateNewContext(x.display, x.configs[0], GLX_RGBA_TYPE, nullptr, True);
        if (!x.context)
            throw std::runtime_error("gltest: glXCreateNewContext failed");
        if (!glXMakeCurrent(x.display, x.window, x.context))
            throw std::runtime_error("gltest: glXMakeCurrent failed");
        // A context older than 3.0 does not know these queries and leaves the zeros, which the
        // check below rejects too.
        GLint major = 0, minor = 0;
        glGetIntegerv(GL_MAJOR_VERSION, &major);
        glGetIntegerv(GL_MINOR_VERSION, &minor);
        // 3.3 gives 33 and passes, 3.2 gives 32 and throws.
        if (major * 10 + minor < 33)
            throw std::runtime_error("gltest: the context is older than OpenGL 3.3: " + versionText());

        // If a later step throws, these names are not deleted one by one; they go with the
        // context, which Impl destroys.
        glGenFramebuffers(1, &mFramebuffer);
        glGenRenderbuffers(1, &mColour);
        glGenRenderbuffers(1, &mDepth);
        glBindRenderbuffer(GL_RENDERBUFFER, mColour);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
        glBindRenderbuffer(GL_RENDERBUFFER, mDepth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, mFramebuffer);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, mColour);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, mDepth);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
            throw std::runtime_error("gltest: the framebuffer object is incomplete");
        glViewport(0, 0, width, height);
        // Drops errors left by the setup, so that a test's first glGetError reports only its own
        // calls.
        while (glGetError() != GL_NO_ERROR) {
        }
    } catch (...) {
        delete mImpl;
        throw;
    }
}

GLContext::~GLContext() {
    // The deletions below act on the current context, so this one has to be current, even if the
    // test released it or switched to another. Afterwards the calling thread has no current
    // context.
    if (glXGetCurrentContext() != mImpl->context)
        glXMakeCurrent(mImpl->display, mImpl->window, mImpl->context);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &mFramebuffer);
    glDeleteRenderbuffers(1, &mColour);
    glDeleteRenderbuffers(1, &mDepth);
    delete mImpl;
}

void GLContext::makeCurrent() {
    if (!glXMakeCurrent(mImpl->display, mImpl->window, mImpl->context))
        throw std::runtime_error("gltest: glXMakeCurrent failed");
    // Framebuffer binding and viewport belong to the context and keep whatever a test last set, so
    // both are set again.
    glBindFramebuffer(GL_FRAMEBUFFER, mFramebuffer);
    glViewport(0, 0, mWidth, mHeight);
}

// Needed before another thread can call makeCurrent, since a context can be current on only one
// thread.
void GLContext::release() {
    glXMakeCurrent(mImpl->display, None, nullptr);
}

void GLContext::clear(float r, float g, float b, float a) const {
    glClearColor(r, g, b, a);
    // Set each time because a test may have changed it. Scissor test and write masks also limit a
    // clear and are left as they are.
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

std::vector<Pixel> GLContext::readPixels() const {
    // The sizes are widened before the product, so it is not computed in int.
    std::vector<Pixel> pixels(static_cast<std::size_t>(mWidth) * static_cast<std::size_t>(mHeight));
    GLint pack = 4;
    glGetIntegerv(GL_PACK_ALIGNMENT, &pack);
    // Rows have to lie back to back as in the vector. With an alignment of 8, a row of 3 pixels
    // would take 16 bytes instead of 12 and the read would run past the end. The old value is put
    // back afterwards.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, mWidth, mHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glPixelStorei(GL_PACK_ALIGNMENT, pack);
    return pixels;
}

Pixel GLContext::pixel(int x, int y) const {
    Pixel p;
    GLint pack = 4;
    glGetIntegerv(GL_PACK_ALIGNMENT, &pack);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // The four bytes land in r, g, b, a in that order. Coordinates are not checked, and a pixel
    // outside the framebuffer has an undefined value.
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &p);
    glPixelStorei(GL_PACK_ALIGNMENT, pack);
    return p;
}

std::string GLContext::versionText() {
    const auto text = [](GLenum name) {
        // Without a current context glGetString gives null, and the text becomes "? (?)".
        const GLubyte* s = glGetString(name);
        return s ? std::string(reinterpret_cast<const char*>(s)) : std::string("?");
    };
    return text(GL_VERSION) + " (" + text(GL_RENDERER) + ")";
}

} // namespace gltest
