#pragma once

#include <GL/glew.h>

#include <array>
#include <cstddef>
#include <memory>
#include <vector>

namespace renderer {

// The fixed-function settings the renderer changes, as GL values. Captured values are kept as GL
// answered them and sent back unchanged, so restoring gives the application exactly its state.
struct StateRecord {
    bool blend = false;
    bool cullFace = false;
    GLint srcRGB = GL_ONE;
    GLint dstRGB = GL_ZERO;
    GLint srcAlpha = GL_ONE;
    GLint dstAlpha = GL_ZERO;
    // Front and back, as GL_POLYGON_MODE answers them.
    std::array<GLint, 2> polygonMode{GL_FILL, GL_FILL};
    GLint depthFunc = GL_LESS;
    GLint packAlignment = 4;
    GLint unpackAlignment = 4;
    float offsetFactor = 0.0f;
    float offsetUnits = 0.0f;

    // One mode for both faces.
    void setPolygonMode(GLint mode) { polygonMode = {mode, mode}; }
};

// A stack of state records over the GL context: the bottom record is the application's state as
// captured, the renderer edits the top one, and apply sends only what differs from what it sent
// last. Popping back to the bottom and applying restores the application's state. GL thread only.
class StateTracker {
public:
    StateTracker();
    StateTracker(const StateTracker&) = delete;
    StateTracker& operator=(const StateTracker&) = delete;
    // Sends nothing to GL.
    virtual ~StateTracker();

    // Makes the stack one record long, read from GL. Leaves what was sent alone.
    void captureCurrent();
    // Appends a copy of the top record.
    void push();
    // Removes the top record (never the bottom one) and marks the tracker not applied.
    void pop();

    const StateRecord& top() const { return mStack.back(); }
    // The top record for a change: the tracker counts as not applied.
    StateRecord& edit() {
        mApplied = false;
        return mStack.back();
    }
    void markNotApplied() { mApplied = false; }

    // Sends the top record: nothing when applied, every item the first time, afterwards the items
    // that differ from the last ones sent (in the order blend, cull face, blend function, polygon
    // mode, polygon offset, depth function, pixel storage).
    void apply();

    bool applied() const { return mApplied; }
    std::size_t depth() const { return mStack.size(); }

private:
    std::vector<StateRecord> mStack;
    bool mApplied = false;
    std::unique_ptr<StateRecord> mLastApplied;
};

} // namespace renderer
