#pragma once

// Every GL call of the renderer goes through one table of entry points (rows in GLCalls.def):
// OpenGL 1.1 from libGL, the later entry points through the pointers GLEW loads at start-up
// (gl/GLStartup.h), and glewInit itself. Entries of OpenGL 1.2 and later may be called only after
// a successful initGlew.

#include "util/base/TestSeam.h"

#include <GL/glew.h>

namespace renderer {

struct GLCalls {
    GLenum (*GlewInit)();
#define GNR_GL_CALL(returns, name, parameters, arguments) returns(*name) parameters;
#include "gl/GLCalls.def"
#undef GNR_GL_CALL
};

// The numbers of the rows, for tables kept beside the entries.
enum class GLCallId : unsigned {
    GlewInit,
#define GNR_GL_CALL(returns, name, parameters, arguments) name,
#include "gl/GLCalls.def"
#undef GNR_GL_CALL
    Count
};

// The process-wide table, built on first use.
const GLCalls& gl();

} // namespace renderer

namespace testseams {
// Called once, when the table is built, with its entries filled: a test replaces entries (to
// count calls or script answers) and forwards to the ones it found.
GNR_TEST_SEAM void wrapGLCalls(renderer::GLCalls& calls);
} // namespace testseams
