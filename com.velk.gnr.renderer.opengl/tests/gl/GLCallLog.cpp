/*
 * Replaces the entries of the GL call table with wrappers that count each call and, apart from
 * scripted or refused answers, pass it on to the saved table. All wrappers write to one
 * process-wide log, which tests read, script and reset. A macro pass makes plain counting wrappers
 * first; the assignments after it then install those that also script answers or record arguments.
 */
#include "GLCallLog.h"

#include <numeric>

namespace gltest {

namespace {

// The table as it was before wrapping. The wrappers capture nothing, so they reach it through this
// variable.
renderer::GLCalls original;

void count(renderer::GLCallId id) {
    ++glCallLog().counts[static_cast<std::size_t>(id)];
}

// A double holds any GLenum, GLint or GLfloat exactly, so recorded arguments can be compared with
// ==.
void keep(renderer::GLCallId id, std::vector<double> arguments) {
    glCallLog().stateCalls.push_back({id, std::move(arguments)});
}

} // namespace

// The initial value sets the type of the sum; a plain 0 would add up in int.
std::size_t GLCallLog::total() const {
    return std::accumulate(counts.begin(), counts.end(), std::size_t{0});
}

// Returns counts, records and scripts to their initial state but leaves the wrappers installed.
void GLCallLog::reset() {
    counts.fill(0);
    stateCalls.clear();
    scriptedErrors.clear();
    refuseMapBuffer = false;
    bufferDataUntilOutOfMemory = -1;
}

GLCallLog& glCallLog() {
    static GLCallLog log;
    return log;
}

} // namespace gltest

namespace testseams {

void wrapGLCalls(renderer::GLCalls& calls) {
    using gltest::original;
    using renderer::GLCallId;
    // Has to come before the first assignment, and the table must not be wrapped already: the
    // wrappers would then be saved as the originals and call themselves without end.
    original = calls;
    calls.GlewInit = [] {
        gltest::count(GLCallId::GlewInit);
        return original.GlewInit();
    };
// Both parameters and arguments arrive with their own parentheses, so original.name followed by
// arguments forms a complete call.
#define GNR_GL_CALL(returns, name, parameters, arguments)                                                              \
    calls.name = [] parameters -> returns {                                                                            \
        gltest::count(GLCallId::name);                                                                                 \
        return original.name arguments;                                                                                \
    };
#include "gl/GLCalls.def"
#undef GNR_GL_CALL
    // Scripted codes come out in order, one per call. A loop that drains errors sees them first
    // and then whatever GL itself reports.
    calls.GetError = []() -> GLenum {
        gltest::count(GLCallId::GetError);
        std::deque<unsigned>& script = gltest::glCallLog().scriptedErrors;
        if (script.empty())
            return original.GetError();
        const unsigned code = script.front();
        script.pop_front();
        return code;
    };
    calls.MapBuffer = [](GLenum target, GLenum access) -> void* {
        gltest::count(GLCallId::MapBuffer);
        return gltest::glCallLog().refuseMapBuffer ? nullptr : original.MapBuffer(target, access);
    };
    // The real upload happens first, so the buffer has its storage even when an error is scripted.
    // With the countdown at 2, the first call leaves 1 and the second reaches 0 and queues the
    // error; at 0 or -1 nothing more is counted.
    calls.BufferData = [](GLenum target, GLsizeiptr size, const void* data, GLenum usage) {
        gltest::count(GLCallId::BufferData);
        original.BufferData(target, size, data, usage);
        gltest::GLCallLog& log = gltest::glCallLog();
        if (log.bufferDataUntilOutOfMemory > 0 && --log.bufferDataUntilOutOfMemory == 0)
            log.scriptedErrors.push_back(GL_OUT_OF_MEMORY);
    };
    calls.Enable = [](GLenum cap) {
        gltest::count(GLCallId::Enable);
        // The cast is needed because braces refuse the narrowing from integer to double. The
        // record is made before forwarding, so stateCalls keeps the order in which the recorded
        // functions were called.
        gltest::keep(GLCallId::Enable, {double(cap)});
        original.Enable(cap);
    };
    calls.Disable = [](GLenum cap) {
        gltest::count(GLCallId::Disable);
        gltest::keep(GLCallId::Disable, {double(cap)});
        original.Disable(cap);
    };
    calls.BlendFuncSeparate = [](GLenum a, GLenum b, GLenum c, GLenum d) {
        gltest::count(GLCallId::BlendFuncSeparate);
        gltest::keep(GLCallId::BlendFuncSeparate, {double(a), double(b), double(c), double(d)});
        original.BlendFuncSeparate(a, b, c, d);
    };
    calls.PolygonMode = [](GLenum face, GLenum mode) {
        gltest::count(GLCallId::PolygonMode);
        gltest::keep(GLCallId::PolygonMode, {double(face), double(mode)});
        original.PolygonMode(face, mode);
    };
    calls.PolygonOffset = [](GLfloat factor, GLfloat units) {
        gltest::count(GLCallId::PolygonOffset);
        gltest::keep(GLCallId::PolygonOffset, {factor, units});
        original.PolygonOffset(factor, units);
    };
    calls.DepthFunc = [](GLenum func) {
        gltest::count(GLCallId::DepthFunc);
        gltest::keep(GLCallId::DepthFunc, {double(func)});
        original.DepthFunc(func);
    };
    calls.PixelStorei = [](GLenum pname, GLint param) {
        gltest::count(GLCallId::PixelStorei);
        gltest::keep(GLCallId::PixelStorei, {double(pname), double(param)});
        original.PixelStorei(pname, param);
    };
}

} // namespace testseams
