#pragma once

// The GL call table as the tests see it: every entry is wrapped (testseams::wrapGLCalls) to count
// its calls and forward to libGL or GLEW, glGetError can be scripted, and the arguments of the
// state calls the tracker tests compare are kept. Shared by every test of this executable; each
// test starts with reset().

#include "gl/GLCalls.h"

#include <array>
#include <cstddef>
#include <deque>
#include <vector>

namespace gltest {

struct StateCall {
    renderer::GLCallId id;
    std::vector<double> arguments;
    bool operator==(const StateCall&) const = default;
};

struct GLCallLog {
    std::array<std::size_t, static_cast<std::size_t>(renderer::GLCallId::Count)> counts{};
    // Enable, Disable, BlendFuncSeparate, PolygonMode, PolygonOffset, DepthFunc, PixelStorei.
    std::vector<StateCall> stateCalls;
    // Answered by glGetError before GL is asked (GL is not asked while codes remain).
    std::deque<unsigned> scriptedErrors;
    // glMapBuffer answers null without asking GL.
    bool refuseMapBuffer = false;
    // When it reaches 0 with a glBufferData call, GL_OUT_OF_MEMORY is pending afterwards; counts
    // down with every call while above 0.
    int bufferDataUntilOutOfMemory = -1;

    std::size_t count(renderer::GLCallId id) const { return counts[static_cast<std::size_t>(id)]; }
    std::size_t total() const;
    void reset();
};

// The log; building it builds the call table.
GLCallLog& glCallLog();

} // namespace gltest
