#include "gl/GLCalls.h"

namespace renderer {

namespace {

GLCalls makeCalls() {
    GLCalls calls{};
    calls.GlewInit = [] { return glewInit(); };
    // gl##name is the libGL function for OpenGL 1.1 and GLEW's pointer (a macro) for the rest;
    // the entry reads the pointer at each call, so the table can be built before glewInit.
#define GNR_GL_CALL(returns, name, parameters, arguments)                                                              \
    calls.name = [] parameters -> returns { return gl##name arguments; };
#include "gl/GLCalls.def"
#undef GNR_GL_CALL
    if (&testseams::wrapGLCalls != nullptr)
        testseams::wrapGLCalls(calls);
    return calls;
}

} // namespace

const GLCalls& gl() {
    static const GLCalls calls = makeCalls();
    return calls;
}

} // namespace renderer
