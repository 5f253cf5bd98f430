#pragma once

// GLSL 1.20 programs for the renderer's tests. Each declares every attribute and uniform name the
// renderer looks up for its kind, with the type it feeds, and uses each so that no location is
// optimised away. What they draw is plain and unlit, so tests can predict every pixel:
// - the shaded program: colour = diffuseMat, times the colour map at the colour map's texture
//   matrix when "textured" is 1 and "colorMapUV" is 0 or more (likewise the dirt map, and the
//   opacity map's red into alpha); a "colorOverride" with alpha above 0 replaces it (alpha 1);
// - the line program: colour = ("colorOverride" rgb, 1).
// Building needs a current context; the programs are owned by the context's share group.

#include <cstdint>
#include <string>

namespace gltest {

// A linked program from the two sources; std::runtime_error with the info log on failure.
std::uint32_t buildProgram(const std::string& vertexSource, const std::string& fragmentSource);

std::uint32_t buildShadedProgram();
std::uint32_t buildLineProgram();

const std::string& shadedVertexSource();
const std::string& shadedFragmentSource();
const std::string& lineVertexSource();
const std::string& lineFragmentSource();

} // namespace gltest
