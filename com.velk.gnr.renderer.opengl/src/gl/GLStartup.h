#pragma once

#include <string>

namespace renderer {

// Loads GLEW's entry points once per process, with a GL context current on the calling thread,
// and appends the GL errors pending right after it to errors ("GL errors after initGlew: ").
// When glewInit fails: std::runtime_error "GLEW init error: " followed by GLEW's text of the code;
// nothing is appended and the next call tries again. After a success later calls return at once
// (no GL call). Renderers on several GL threads share the one start-up.
void initGlew(std::string& errors);

} // namespace renderer
