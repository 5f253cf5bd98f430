/*
 * Turns pending GL error codes into text, reading them through the call table and naming each one
 * with GLU.
 */
#include "gl/GLErrors.h"

#include "gl/GLCalls.h"

#include <GL/glu.h>

#include <cstdio>

namespace renderer {

std::string glErrorText(unsigned code) {
    if (const GLubyte* text = gluErrorString(code))
        return reinterpret_cast<const char*>(text);
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "unknown error 0x%x", code);
    return buffer;
}

void appendGLErrors(std::string_view prefix, std::string& out) {
    GLenum code = gl().GetError();
    if (code == GL_NO_ERROR)
        return;
    std::string text(prefix);
    // GL can hold several error flags and each GetError clears one, so the loop asks again until
    // none is left.
    while (code != GL_NO_ERROR) {
        text += "glError: ";
        text += glErrorText(code);
        text += '\n';
        code = gl().GetError();
    }
    out += text;
}

} // namespace renderer
