/*
 * Draws initial shapes into a PNG without a window: drawPicture secures an X display, opens a GL
 * context, lets the render encoder fill a renderer, then frames and renders the result once.
 * PictureCallbacks joins the two halves, as it gives the encoder the renderer and keeps the
 * handles and the bounding box that the drawing needs. The display has to come before the context,
 * and the context before the renderer. Failures are returned as text, and an empty string means
 * success.
 */
#include "BlockPicture.h"

#include "BlockCamera.h"

#include "gltest/GLContext.h"
#include "gltest/TestPrograms.h"
#include "gnr/API.h"
#include "gnr/AttributeMapBuilder.h"
#include "gnrtest/NullQNCallbacks.h"
#include "renderer/Renderer.h"

#include <GL/gl.h>
#include <png.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <mutex>
#include <stdexcept>

// POSIX leaves this declaration to the program. It is handed to posix_spawn so that the server
// inherits our environment.
extern char** environ;

namespace example {

namespace {

constexpr const wchar_t* RENDER_ENCODER = L"com.velk.gnr.codecs.qn.RenderEncoder";
constexpr const char* XVFB = "/usr/bin/Xvfb";

// Objects of the API are released with destroy(), so a unique_ptr to one needs this deleter in
// place of delete.
struct Destroy {
    void operator()(const gnr::Object* object) const {
        if (object != nullptr)
            object->destroy();
    }
};
template <class T> using Owned = std::unique_ptr<T, Destroy>;

// An X server of our own when none is set: Xvfb on the first free display, which it writes to a
// pipe once it accepts clients. Stopped when the process no longer talks to it (the GL context's
// display connection stays open for the process's life, so the server runs until exit).
class OwnDisplay {
public:
    // Empty when a display is set or was started, else why not.
    std::string start(const PictureSize& size) {
        // A DISPLAY that is set but empty counts as none.
        const char* display = std::getenv("DISPLAY");
        if (display != nullptr && *display != '\0')
            return {};
        if (access(XVFB, X_OK) != 0)
            return "no display is set and Xvfb (package xvfb) is not installed";
        int fds[2];
        // Both ends start as close-on-exec, so the read end does not leak into the server; the
        // flag is then cleared for the write end alone.
        if (pipe2(fds, O_CLOEXEC) != 0)
            return "no display is set and no pipe could be made to start Xvfb";
        // The write end stays open in the server only.
        fcntl(fds[1], F_SETFD, 0);
        // The server inherits the descriptor under the same number, so passing the number as text
        // is enough: descriptor 5 becomes "-displayfd 5".
        const std::string fd = std::to_string(fds[1]);
        // A picture of 640 by 480 gives the screen "640x480x24".
        const std::string screen = std::to_string(size.width) + "x" + std::to_string(size.height) + "x24";
        const char* argv[] = {"Xvfb",         "-displayfd", fd.c_str(), "-screen", "0",
                              screen.c_str(), "-nolisten",  "tcp",      nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const int spawned = posix_spawn(&mPid, XVFB, &actions, nullptr, const_cast<char**>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        // Our copy must be closed before reading. While it is open, the pipe never reports end of
        // file, and a server that died early would be noticed only by the timeout.
        close(fds[1]);
        if (spawned != 0) {
            close(fds[0]);
            // The pid is unspecified after a failed spawn; resetting it keeps stop() from
            // signalling some other process.
            mPid = -1;
            return "no display is set and Xvfb could not be started";
        }
        std::string number;
        pollfd ready{fds[0], POLLIN, 0};
        // Reads one byte at a time, waiting up to 10 seconds for each. The newline, a timeout, end
        // of file or an error ends the loop; "99" and a newline leave "99" in number.
        for (char c = 0; poll(&ready, 1, 10000) == 1 && read(fds[0], &c, 1) == 1 && c != '\n';)
            number += c;
        close(fds[0]);
        if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) {
            // The server may still be running although it gave no usable number, so it is ended
            // here.
            stop();
            return "no display is set and Xvfb did not start";
        }
        // Has to happen before the GL context is opened. It also makes later calls of start()
        // return at once, since a display is then set.
        setenv("DISPLAY", (":" + number).c_str(), 1);
        return {};
    }

    ~OwnDisplay() { stop(); }

private:
    void stop() {
        // Besides skipping the case of no server, this matters for kill(): a pid of 0 or -1 would
        // address whole groups of processes.
        if (mPid <= 0)
            return;
        kill(mPid, SIGTERM);
        // Collects the ended child so that it does not remain as a zombie.
        waitpid(mPid, nullptr, 0);
        mPid = -1;
    }

    pid_t mPid = -1;
};

// The render encoder's results: one render model per initial shape with its bounding box.
class PictureCallbacks final : public gnrtest::NullQNCallbacks {
public:
    explicit PictureCallbacks(Renderer& renderer) : mRenderer(renderer) {}

    std::vector<std::uint64_t> handles;
    // Starts inside out, so the first model replaces every value: bounds from 2 to 5 in x give
    // min(max, 2) = 2 and max(-max, 5) = 5. Without a model it stays inside out and must not be
    // framed.
    std::array<float, 6> box{std::numeric_limits<float>::max(),  std::numeric_limits<float>::max(),
                             std::numeric_limits<float>::max(),  -std::numeric_limits<float>::max(),
                             -std::numeric_limits<float>::max(), -std::numeric_limits<float>::max()};

    gnr::Status addModel(std::size_t, std::uint64_t renderHandle, std::uint64_t, const float* bounds) override {
        // Keeps the handle list and the box consistent should models arrive from several threads.
        // drawPicture reads both without the lock, after generate has returned.
        const std::lock_guard<std::mutex> lock(mMutex);
        handles.push_back(renderHandle);
        for (int k = 0; k < 3; ++k) {
            box[k] = std::min(box[k], bounds[k]);
            box[k + 3] = std::max(box[k + 3], bounds[k + 3]);
        }
        return gnr::STATUS_OK;
    }
    Renderer* getRenderer() override { return &mRenderer; }

private:
    // Only a reference: the renderer has to outlive the callbacks.
    Renderer& mRenderer;
    std::mutex mMutex;
};

// The render encoder's default options, validated by its info.
Owned<const gnr::AttributeMap> renderEncoderOptions(gnr::Status& status) {
    const Owned<const gnr::EncoderInfo> info(gnr::createEncoderInfo(RENDER_ENCODER, &status));
    if (info == nullptr)
        return nullptr;
    // An empty map is validated, so the encoder's own defaults supply the values.
    Owned<gnr::AttributeMapBuilder> none(gnr::AttributeMapBuilder::create());
    const Owned<const gnr::AttributeMap> given(none->createAttributeMap());
    const gnr::AttributeMap* validated = nullptr;
    status = info->createValidatedOptionsAndStates(given.get(), &validated);
    // On failure the result is null and the status stays with the caller, which puts its
    // description into the message.
    return Owned<const gnr::AttributeMap>(status == gnr::STATUS_OK ? validated : nullptr);
}

// A lit program with the names the renderer feeds: the material's diffuse colour under a light
// from the upper left of the view, and the renderer's colour override.
std::uint32_t buildLitProgram() {
    static const char* const VERTEX = "#version 120\n"
                                      "attribute vec3 vs_inPosition;\n"
                                      "attribute vec3 vs_inNormal;\n"
                                      "uniform mat4 modelViewProjectionMatrix;\n"
                                      "uniform mat4 normalMatrix;\n"
                                      "varying vec3 viewNormal;\n"
                                      "void main() {\n"
                                      "    gl_Position = modelViewProjectionMatrix * vec4(vs_inPosition, 1.0);\n"
                                      "    viewNormal = (normalMatrix * vec4(vs_inNormal, 0.0)).xyz;\n"
                                      "}\n";
    // The light factor runs from 0.45 for faces turned away from the light to 0.45 + 0.55 = 1.0
    // for faces turned straight to it. The normal is normalised again because interpolation can
    // shorten it.
    static const char* const FRAGMENT =
        "#version 120\n"
        "uniform vec4 diffuseMat;\n"
        "uniform vec4 colorOverride;\n"
        "varying vec3 viewNormal;\n"
        "void main() {\n"
        "    vec3 n = normalize(viewNormal);\n"
        "    float light = 0.45 + 0.55 * max(dot(n, normalize(vec3(-0.5, 0.8, 0.6))), 0.0);\n"
        "    vec3 colour = diffuseMat.rgb * light;\n"
        "    if (colorOverride.a > 0.0) colour = colorOverride.rgb;\n"
        "    gl_FragColor = vec4(colour, 1.0);\n"
        "}\n";
    return gltest::buildProgram(VERTEX, FRAGMENT);
}

RenderOptions renderOptions() {
    // The braces zero any field that is not set below.
    RenderOptions o{};
    o.minVboSize = 4096;
    o.maxVboSize = 1 << 20;
    o.maxNumberVerticesPreTransform = 48;
    o.disableTextureCompression = true;
    o.disableMipmaps = false;
    o.texMaxWidth = 2048;
    o.texMaxHeight = 2048;
    o.pivotLineWidth = 2;
    o.scopeLineWidth = 1;
    return o;
}

// The pixels (RGBA, bottom row first) as an 8-bit RGB PNG, top row first. Written to a
// temporary name and renamed, so no half picture is left behind.
std::string writePng(const std::filesystem::path& file, const std::vector<gltest::Pixel>& pixels,
                     const PictureSize& size) {
    // An error here is not reported separately: without the folder, opening the file fails just
    // below.
    std::error_code error;
    std::filesystem::create_directories(file.parent_path(), error);
    // The temporary file lies in the target's folder, so the rename does not cross file systems.
    const std::filesystem::path partial = file.string() + ".partial";
    FILE* out = std::fopen(partial.c_str(), "wb");
    if (out == nullptr)
        return "the picture file could not be created";
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    // Allocated before setjmp, so that a jump out of libpng skips no destructor.
    std::vector<png_byte> row(std::size_t(size.width) * 3);
    // Volatile because a plain local changed between setjmp and longjmp has an indeterminate value
    // after the jump.
    volatile bool written = false; // set after setjmp
    // With no error handler given, libpng reports an error by jumping back here with a value other
    // than 0, which skips the block and leaves written false.
    if (info != nullptr && setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, out);
        png_set_IHDR(png, info, size.width, size.height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        // With a height of 480, the first row written is row 479 of the pixels, the top of the
        // picture.
        for (int y = size.height - 1; y >= 0; --y) {
            const gltest::Pixel* source = &pixels[std::size_t(y) * size.width];
            for (int x = 0; x < size.width; ++x) {
                row[3 * x] = source[x].r;
                row[3 * x + 1] = source[x].g;
                row[3 * x + 2] = source[x].b;
            }
            png_write_row(png, row.data());
        }
        png_write_end(png, nullptr);
        written = true;
    }
    png_destroy_write_struct(&png, &info);
    // fclose stands first so that the file is closed even after a failed write. Its result counts
    // because buffered data may fail to reach the disk only now.
    written = std::fclose(out) == 0 && written;
    // The comma runs the rename and then tests its error; after a failed write the rename is not
    // attempted.
    if (!written || (std::filesystem::rename(partial, file, error), error)) {
        std::filesystem::remove(partial, error);
        return "the picture file could not be written";
    }
    return {};
}

// Keeps the renderer's queued geometry from outliving the frame.
void dispose(Renderer& renderer, const std::vector<std::uint64_t>& handles, const RenderOptions& options) {
    for (const std::uint64_t handle : handles)
        renderer.disposeGroupEntries(handle);
    renderer.processQueue(options);
}

} // namespace

std::string drawPicture(const std::vector<const gnr::InitialShape*>& shapes, const gnr::AttributeMap& generateOptions,
                        const std::filesystem::path& file, PictureSize size) {
    static OwnDisplay display; // lives until exit: the context's display connection does
    if (std::string why = display.start(size); !why.empty())
        return why;
    // Declared before the renderer and therefore destroyed after it, so the context still exists
    // while the renderer is torn down.
    std::unique_ptr<gltest::GLContext> context;
    try {
        context = std::make_unique<gltest::GLContext>(size.width, size.height);
    } catch (const std::exception& e) {
        return std::string("no OpenGL context could be made (") + e.what() + ")";
    }

    const std::unique_ptr<Renderer> renderer(Renderer::createRenderer());
    PictureCallbacks callbacks(*renderer);
    gnr::Status status = gnr::STATUS_OK;
    const Owned<const gnr::AttributeMap> options = renderEncoderOptions(status);
    if (options == nullptr)
        return std::string("the render encoder is not available (") + gnr::getStatusDescription(status) + ")";
    const gnr::AttributeMap* optionList[] = {options.get()};
    const wchar_t* encoders[] = {RENDER_ENCODER};
    status = gnr::generate(shapes.data(), shapes.size(), nullptr, encoders, 1, optionList, &callbacks, nullptr, nullptr,
                           &generateOptions);
    const RenderOptions renderOpts = renderOptions();
    if (status != gnr::STATUS_OK) {
        // Models delivered before the failure already have handles in the renderer, so they are
        // disposed of on this path too.
        dispose(*renderer, callbacks.handles, renderOpts);
        return std::string("the render encoder failed (") + gnr::getStatusDescription(status) + ")";
    }
    // This also protects the camera, as the box is meaningful only once a model has arrived.
    if (callbacks.handles.empty())
        return "the render encoder delivered no model";

    std::string why;
    try {
        const std::uint32_t program = buildLitProgram();
        // Fields not set below stay zero, among them the viewport's first two entries, its origin.
        RenderContext c{};
        c.mLineWidth = 1;
        c.mode = 1;
        c.mViewport[2] = size.width;
        c.mViewport[3] = size.height;
        c.mRenderOpaque = true;
        c.mRenderTransparent = true;
        c.mProcessQueue = true;
        c.mNativeShader = static_cast<int>(program);
        c.mNativeShaderBasic = static_cast<int>(program);
        c.mReflectionTextureName = RenderContext::INVALID_GL_NAME;
        const float background[3] = {0.92f, 0.94f, 0.97f};
        std::copy(background, background + 3, c.backgroundColor);
        const Camera camera = frameBox(callbacks.box, size.width, size.height);
        std::copy(camera.modelView, camera.modelView + 16, c.mModelViewMatrix);
        std::copy(camera.projection, camera.projection + 16, c.mProjectionMatrix);
        std::copy(camera.viewInverse, camera.viewInverse + 16, c.mViewMatrixInverse);
        // A frame applies queued geometry for a fraction of a second only: the whole queue first,
        // so that a slow machine draws every lot too.
        renderer->processQueue(renderOpts);
        context->clear(background[0], background[1], background[2], 1);
        // The renderer draws into the caller's state: the nearest face wins.
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LESS);
        // One entry per handle, in the same order, because render gets a single count for both
        // arrays.
        const std::vector<std::uint32_t> bits(callbacks.handles.size(), Renderer::ENABLED);
        int faces = 0, selectedFaces = 0;
        if (!renderer->render(callbacks.handles.data(), bits.data(), callbacks.handles.size(), renderOpts, c, &faces,
                              &selectedFaces)) {
            // The error text may be null, and building a string from null is undefined, hence the
            // substitute.
            const char* error = renderer->getLastError();
            why = std::string("the renderer reported an error (") + (error != nullptr ? error : "unknown") + ")";
        } else {
            why = writePng(file, context->readPixels(), size);
        }
    } catch (const std::exception& e) {
        why = std::string("the picture could not be drawn (") + e.what() + ")";
    }
    // Reached after success, a renderer error and a caught exception alike, while the context
    // still exists.
    dispose(*renderer, callbacks.handles, renderOpts);
    return why;
}

} // namespace example
