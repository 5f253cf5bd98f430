#pragma once

// The viewport renderer's interface: the abstract Renderer, the per-frame RenderContext and the
// tuning values of RenderOptions. Everything else in libcom.velk.gnr.renderer.opengl.so is
// private to it.
//
// Geometry reaches a renderer from any thread as queued commands (addEntry and the other
// queuing operations); the thread that owns the application's OpenGL context applies them
// (processQueue, or render with mProcessQueue) and draws them (render). util::Mesh,
// util::Material and util::Triangulator cross from the runtime by reference: the renderer is
// built from the same geometry library and shares the runtime's process-wide tables.

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <vector>

namespace util {
class Mesh;
class Material;
class Triangulator;
} // namespace util

#define GNR_RENDERER_API __attribute__((visibility("default")))

// The view state of one frame. The caller fills every field; the class has no defaults of its
// own (value-initialise it to start from zeros).
class GNR_RENDERER_API RenderContext {
public:
    // No GL program or texture name.
    static constexpr int INVALID_GL_NAME = -1;

    RenderContext() = default;
    RenderContext(const RenderContext&) = default;
    RenderContext(RenderContext&&) = default;
    RenderContext& operator=(const RenderContext& other);
    RenderContext& operator=(RenderContext&& other);
    ~RenderContext() = default;

    // mNativeShader is not INVALID_GL_NAME.
    bool isNativeShaderValid() const;
    // "--- native t3d context:" and one line per field (not the matrices, the three pass flags
    // and highlightColor), then an empty line; the stream is flushed.
    void dump(std::ostream& out) const;

    float mLineWidth;
    // 0 wireframe, 1 shaded, 2 shaded and textured with reflections, 3 the program current in
    // the caller's context; any other value draws nothing.
    int mode;
    bool wireframeOnShaded;
    bool mTwoSidedLighting;
    int mViewport[4]; // x, y, width, height
    float mWireframeOffsetFactor;
    float mWireframeOffsetUnits;
    bool mRenderOpaque;
    bool mRenderTransparent;
    bool mProcessQueue;
    int mNativeShader;      // the shaded program
    int mNativeShaderBasic; // the line program; may equal mNativeShader
    int mReflectionTextureName;
    float mViewMatrixInverse[16];
    bool mPanoramaVisible;
    float wireframeColor[3];
    float wireframeSelColor[3];
    float wireframeSel2Color[3];
    float highlightColor[3];
    float backgroundColor[3];
    double mModelViewMatrix[16];  // column-major
    double mProjectionMatrix[16]; // column-major
};

// The renderer's tuning values, filled by the application from its preferences.
class GNR_RENDERER_API RenderOptions {
public:
    RenderOptions() = default;
    RenderOptions(const RenderOptions&) = default;
    RenderOptions(RenderOptions&&) = default;
    RenderOptions& operator=(const RenderOptions& other);
    RenderOptions& operator=(RenderOptions&& other);
    ~RenderOptions() = default;

    int minVboSize;                    // first vertex capacity of a combined vertex buffer
    int maxVboSize;                    // bound of the capacity doubling of combined buffers
    int maxNumberVerticesPreTransform; // the application's copy of the pre-transform threshold
    bool disableTextureCompression;
    bool disableMipmaps;
    int texMaxWidth;
    int texMaxHeight;
    float pivotLineWidth;
    float scopeLineWidth;
};

// A viewport renderer. Handles are the addresses of records the renderer made (0 is none); render
// bits are one word per handle and frame.
class GNR_RENDERER_API Renderer {
public:
    static constexpr std::uint32_t ENABLED = 0x1;
    static constexpr std::uint32_t SELECTED = 0x2;
    static constexpr std::uint32_t COLOROVERRIDE = 0x4;
    static constexpr std::uint32_t SELECTED2 = 0x8;
    static constexpr std::uint32_t RESERVED_4_CLIENT = 0x80;
    static constexpr std::uint32_t COLORMASK = 0xFFFFFF00;

    virtual ~Renderer();

    // A new, empty handle bound to this renderer.
    virtual std::uint64_t createHandle() = 0;
    // Queues one mesh with its material and its column-major transformation (16 floats) for the
    // handle. The mesh is triangulated on the calling thread with the caller's triangulator.
    virtual void addEntry(std::uint64_t handle, const util::Mesh& mesh, const util::Material& material,
                          const float* matrix, std::uint64_t maxNumberVerticesPreTransform,
                          util::Triangulator& triangulator) = 0;
    // Queues a new opacity for the special-alpha list.
    virtual void setSpecialAlpha(float alpha) = 0;
    // Queues the removal of the handle with all its entries; the handle is freed when applied.
    virtual void disposeGroupEntries(std::uint64_t handle) = 0;
    // Queues a translation of all the handle's entries.
    virtual void relocateGroupEntries(std::uint64_t handle, float dx, float dy, float dz) = 0;
    // Draws one frame of the named handles into the current GL context; writes the face counts.
    // False when GL reported errors (getLastError) or after abort.
    virtual bool render(const std::uint64_t* handles, const std::uint32_t* renderBits, std::uint64_t count,
                        const RenderOptions& options, const RenderContext& context, int* faceCount,
                        int* selectedFaceCount) = 0;
    // The GL error text of the last render, or null when it is empty.
    virtual const char* getLastError() = 0;
    // Applies every queued command (GL thread).
    virtual void processQueue(const RenderOptions& options) = 0;
    virtual std::uint64_t getQueueSize() = 0;
    // Drops every queued command unapplied.
    virtual void clearQueue() = 0;
    // Stops the renderer for good and drops the queue.
    virtual void abort() = 0;
    // Appends the GL texture names of the material groups (GL thread).
    virtual void getTextureNames(std::vector<std::int32_t>& names) = 0;
    // Appends the GL buffer names of the render units (GL thread).
    virtual void getBufferNames(std::vector<std::int32_t>& names) = 0;
    // Replaces the contents by the material group counts of the opaque and the transparent list.
    virtual void getMaterialGroupCounts(std::vector<std::size_t>& counts) = 0;

    // A new renderer; the caller deletes it.
    static Renderer* createRenderer();
    // The renderer that made the handle; null for 0 and for a value that is no live handle (never
    // made, or disposed).
    static Renderer* getAssociatedRenderer(std::uint64_t handle);

    // The colour of the render bits' top 24 bits: red in bits 24-31, green 16-23, blue 8-15.
    static float renderBitsToRed(std::uint32_t bits);
    static float renderBitsToGreen(std::uint32_t bits);
    static float renderBitsToBlue(std::uint32_t bits);

protected:
    Renderer();
    Renderer(const Renderer& other);
    // Copies nothing.
    Renderer& operator=(const Renderer& other);
};
