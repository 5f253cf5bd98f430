// The exported value classes and the static helpers of Renderer.
#include "renderer/Renderer.h"

#include <locale>
#include <ostream>
#include <sstream>

// The fields are plain numbers, flags and arrays, so a move does the same as a copy and leaves the
// source unchanged. GL names are copied as numbers; the objects behind them are not duplicated.
RenderContext& RenderContext::operator=(const RenderContext& other) = default;
RenderContext& RenderContext::operator=(RenderContext&& other) = default;

// Compares the number only and asks GL nothing, so it needs no current context and does not tell
// whether the program is linked.
bool RenderContext::isNativeShaderValid() const {
    return mNativeShader != INVALID_GL_NAME;
}

void RenderContext::dump(std::ostream& out) const {
    // Default formatting in the classic locale, whatever the caller's stream carries.
    std::ostringstream s;
    s.imbue(std::locale::classic());
    // Reads exactly three floats from the pointer, so it suits the colour arrays but not the
    // matrices.
    const auto triple = [&s](const char* name, const float* v) {
        s << "    " << name << " = " << v[0] << ' ' << v[1] << ' ' << v[2] << '\n';
    };
    s << "--- native t3d context:\n";
    s << "    mode = " << mode << '\n';
    // Flags print as 0 or 1, since the local stream keeps boolalpha off.
    s << "    wireframeOnShaded = " << wireframeOnShaded << '\n';
    s << "    mLineWidth = " << mLineWidth << '\n';
    s << "    mTwoSidedLighting = " << mTwoSidedLighting << '\n';
    s << "    mViewport = " << mViewport[0] << ' ' << mViewport[1] << ' ' << mViewport[2] << ' ' << mViewport[3]
      << '\n';
    s << "    mWireframeOffsetFactor " << mWireframeOffsetFactor << '\n';
    s << "    mWireframeOffsetUnits " << mWireframeOffsetUnits << '\n';
    s << "    mNativeShader = " << mNativeShader << '\n';
    s << "    mNativeShaderBasic = " << mNativeShaderBasic << '\n';
    s << "    mReflectionTextureName = " << mReflectionTextureName << '\n';
    s << "    mPanoramaVisible = " << mPanoramaVisible << '\n';
    triple("wireframeColor", wireframeColor);
    triple("wireframeSelColor", wireframeSelColor);
    triple("wireframeSel2Color", wireframeSel2Color);
    triple("backgroundColor", backgroundColor);
    // The text already ends in a newline, so endl adds the empty line.
    out << s.str() << std::endl;
}

RenderOptions& RenderOptions::operator=(const RenderOptions& other) = default;
RenderOptions& RenderOptions::operator=(RenderOptions&& other) = default;

Renderer::Renderer() = default;
Renderer::Renderer(const Renderer&) = default;
// Virtual, so deleting through a Renderer pointer also runs the derived class's destructor.
Renderer::~Renderer() = default;

// The base has no data members to copy; a derived renderer's own state stays as it is.
Renderer& Renderer::operator=(const Renderer&) {
    return *this;
}

// The shift is on an unsigned value and fills with zeros, so red needs no mask. For 0xFF804002 red
// is 255/255 = 1, green 128/255 or about 0.502, and blue 64/255 or about 0.251; the low byte 0x02
// is the SELECTED flag and enters none of them.
float Renderer::renderBitsToRed(std::uint32_t bits) {
    return static_cast<float>(bits >> 24) / 255.0f;
}

float Renderer::renderBitsToGreen(std::uint32_t bits) {
    return static_cast<float>((bits >> 16) & 0xFFu) / 255.0f;
}

float Renderer::renderBitsToBlue(std::uint32_t bits) {
    return static_cast<float>((bits >> 8) & 0xFFu) / 255.0f;
}
