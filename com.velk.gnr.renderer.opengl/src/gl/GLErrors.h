#pragma once

#include <string>
#include <string_view>

namespace renderer {

// Reads glGetError until it answers GL_NO_ERROR and appends the prefix followed by one line
// "glError: <GLU's text of the code>\n" per error to out; appends nothing, not even the prefix,
// when no error is pending. GL errors never throw in the renderer: they travel as this text.
void appendGLErrors(std::string_view prefix, std::string& out);

// GLU's text of an error code ("invalid enumerant"), or "unknown error 0x<code>".
std::string glErrorText(unsigned code);

} // namespace renderer
