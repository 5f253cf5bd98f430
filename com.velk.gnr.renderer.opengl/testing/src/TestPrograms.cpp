// Builds GLSL 1.20 sources for a shaded program and a line program and turns them into linked GL
// programs. The slot table drives the per-texture declarations of both shaded stages, so their
// names stay in step. Each source is put together once, on first request, and handed out by
// reference, while each build call makes a new program that the caller owns. Compile and link
// failures surface as std::runtime_error carrying the GL log. Building needs a current GL context;
// asking for the sources does not. The macro has to precede glext.h, which declares the function
// prototypes only when it is set.
#define GL_GLEXT_PROTOTYPES 1
#include "gltest/TestPrograms.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <stdexcept>

namespace gltest {

namespace {

// The texture slots: coordinate attribute, UV-set uniform, sampler, texture matrix.
struct Slot {
    // A vec2 attribute of the vertex stage, widened to vec4(x, y, 0, 1) before the matrix is
    // applied.
    const char* texcoord;
    // An int uniform of the fragment stage. For colorMap, dirtMap and opacityMap a negative value
    // switches the texture off; for the other slots it only enters the probe sum.
    const char* mapUV;
    const char* sampler;
    const char* texMatrix;
};
// The position in this table is also the index into the uv varying. The fragment body names uv[0],
// uv[2] and uv[4] literally for colorMap, dirtMap and opacityMap, so reordering rows breaks those
// lookups. The size 10 is repeated in the varying declarations and in the loops.
constexpr Slot SLOTS[10] = {
    {"vs_inTexcoord0", "colorMapUV", "colorMap", "texMatrixColor"},
    {"vs_inTexcoord1", "bumpMapUV", "bumpMap", "texMatrixBump"},
    {"vs_inTexcoord2", "dirtMapUV", "dirtMap", "texMatrixDirt"},
    {"vs_inTexcoord3", "specularMapUV", "specularMap", "texMatrixSpec"},
    {"vs_inTexcoord4", "opacityMapUV", "opacityMap", "texMatrixOpacity"},
    {"vs_inTexcoord5", "normalMapUV", "normalMap", "texMatrixNormal"},
    {"vs_inTexcoord6", "emissiveMapUV", "emissiveMap", "texMatrixEmissive"},
    {"vs_inTexcoord7", "occlusionMapUV", "occlusionMap", "texMatrixOcclusion"},
    {"vs_inTexcoord8", "roughnessMapUV", "roughnessMap", "texMatrixRoughness"},
    {"vs_inTexcoord9", "metallicMapUV", "metallicMap", "texMatrixMetallic"},
};

// A value no test makes: branches on it keep every name the probe reads active.
constexpr const char* NEVER = "-1234.5";

// Everything declared here feeds gl_Position or a varying that the fragment stage reads. An input
// without such a use could be dropped by the linker, and a lookup of its location would then give
// -1.
std::string makeShadedVertex() {
    std::string s = "#version 120\n"
                    "attribute vec3 vs_inPosition;\n"
                    "attribute vec3 vs_inNormal;\n";
    for (const Slot& slot : SLOTS)
        s += std::string("attribute vec2 ") + slot.texcoord + ";\n";
    s += "uniform mat4 modelViewMatrix;\n"
         "uniform mat4 modelViewProjectionMatrix;\n"
         "uniform mat4 normalMatrix;\n";
    for (const Slot& slot : SLOTS)
        s += std::string("uniform mat4 ") + slot.texMatrix + ";\n";
    // These three declarations have to match those in makeShadedFragment in name, type and array
    // size, or the program does not link.
    s += "varying vec2 uv[10];\n"
         "varying vec3 viewNormal;\n"
         "varying vec3 viewPosition;\n"
         "void main() {\n"
         "    gl_Position = modelViewProjectionMatrix * vec4(vs_inPosition, 1.0);\n"
         "    viewPosition = (modelViewMatrix * vec4(vs_inPosition, 1.0)).xyz;\n"
         "    viewNormal = (normalMatrix * vec4(vs_inNormal, 0.0)).xyz;\n";
    // Row 2 gives "uv[2] = (texMatrixDirt * vec4(vs_inTexcoord2, 0.0, 1.0)).xy;". The w of 1 lets
    // the translation part of the matrix act.
    for (int i = 0; i < 10; ++i) {
        s += "    uv[" + std::to_string(i) + "] = (" + SLOTS[i].texMatrix + " * vec4(" + SLOTS[i].texcoord +
             ", 0.0, 1.0)).xy;\n";
    }
    s += "}\n";
    return s;
}

// The visible colour is diffuseMat, multiplied by the colour, dirt and opacity maps when textured
// is 1 and their UV set is not negative. A colorOverride with alpha above 0 then replaces it and
// forces alpha to 1, so an override alpha of 0.3 still gives an opaque pixel. The remaining
// uniforms only enter probe.
std::string makeShadedFragment() {
    std::string s = "#version 120\n"
                    "uniform vec4 colorOverride;\n"
                    "uniform vec4 diffuseMat;\n"
                    "uniform vec3 ambientMat;\n"
                    "uniform vec4 specularMat;\n"
                    "uniform vec3 emissiveMat;\n"
                    "uniform int opacitySource;\n"
                    "uniform int opacityMapMode;\n"
                    "uniform float opacityMapCutoff;\n"
                    "uniform float bumpValue;\n"
                    "uniform ivec2 bumpRes;\n"
                    "uniform float reflectivity;\n"
                    "uniform vec3 backgroundColor;\n"
                    "uniform sampler2D reflectionMap;\n"
                    "uniform int reflectionMapState;\n"
                    "uniform mat4 viewMatrixInverse;\n"
                    "uniform float metallic;\n"
                    "uniform float roughness;\n"
                    "uniform int shader;\n"
                    "uniform int twoSidedLight;\n"
                    "uniform int textured;\n"
                    "uniform float specialAlpha;\n";
    for (const Slot& slot : SLOTS) {
        s += std::string("uniform int ") + slot.mapUV + ";\n";
        s += std::string("uniform sampler2D ") + slot.sampler + ";\n";
    }
    s += "varying vec2 uv[10];\n"
         "varying vec3 viewNormal;\n"
         "varying vec3 viewPosition;\n"
         "void main() {\n"
         "    vec4 colour = diffuseMat;\n"
         "    if (textured == 1 && colorMapUV >= 0) colour *= texture2D(colorMap, uv[0]);\n"
         "    if (textured == 1 && dirtMapUV >= 0) colour.rgb *= texture2D(dirtMap, uv[2]).rgb;\n"
         "    if (textured == 1 && opacityMapUV >= 0) colour.a *= texture2D(opacityMap, uv[4]).r;\n"
         "    if (colorOverride.a > 0.0) colour = vec4(colorOverride.rgb, 1.0);\n"
         "    float probe = dot(ambientMat, vec3(1.0)) + dot(specularMat, vec4(1.0)) + dot(emissiveMat, vec3(1.0))\n"
         "        + float(opacitySource + opacityMapMode + reflectionMapState + shader + twoSidedLight)\n"
         "        + opacityMapCutoff + bumpValue + float(bumpRes.x + bumpRes.y) + reflectivity\n"
         "        + dot(backgroundColor, vec3(1.0)) + viewMatrixInverse[0][0] + metallic + roughness + specialAlpha\n"
         "        + dot(viewNormal, viewPosition) + texture2D(reflectionMap, uv[0]).r;\n";
    // Reads each slot's UV set and sampler outside any condition, so they count as used whatever
    // textured holds.
    for (int i = 0; i < 10; ++i)
        s += std::string("    probe += float(") + SLOTS[i].mapUV + ") + texture2D(" + SLOTS[i].sampler + ", uv[" +
             std::to_string(i) + "]).r;\n";
    // The sum depends on values known only at draw time, so the comparison cannot be folded away.
    // The colour computed above stands unless the sum is exactly this number.
    s += std::string("    if (probe == ") + NEVER +
         ") colour = vec4(0.5);\n"
         "    gl_FragColor = colour;\n"
         "}\n";
    return s;
}

// Lines are drawn at the plain transformed position: lineWidth and screenSize do not move it. They
// reach the fragment stage through probe, together with the model-view and normal matrices.
std::string makeLineVertex() {
    return std::string(
        "#version 120\n"
        "attribute vec3 vs_inPosition;\n"
        "attribute vec3 vs_inNormal;\n"
        "uniform mat4 modelViewMatrix;\n"
        "uniform mat4 modelViewProjectionMatrix;\n"
        "uniform mat4 normalMatrix;\n"
        "uniform float lineWidth;\n"
        "uniform vec2 screenSize;\n"
        "varying float probe;\n"
        "void main() {\n"
        "    gl_Position = modelViewProjectionMatrix * vec4(vs_inPosition, 1.0);\n"
        "    probe = lineWidth + screenSize.x + screenSize.y + (modelViewMatrix * vec4(vs_inPosition, 1.0)).x\n"
        "        + (normalMatrix * vec4(vs_inNormal, 0.0)).x;\n"
        "}\n");
}

// Takes the colour from colorOverride.rgb and ignores its alpha, unlike the shaded program, where
// alpha 0 means no override.
std::string makeLineFragment() {
    return std::string("#version 120\n"
                       "uniform vec4 colorOverride;\n"
                       "varying float probe;\n"
                       "void main() {\n"
                       "    gl_FragColor = vec4(colorOverride.rgb, 1.0);\n"
                       "    if (probe == ") +
           NEVER +
           ") gl_FragColor = vec4(0.5);\n"
           "}\n";
}

// Returns a shader object that the caller has to delete. On failure the object is already deleted
// when the exception leaves.
GLuint compile(GLenum type, const std::string& source) {
    const GLuint shader = glCreateShader(type);
    // glShaderSource wants the address of a pointer, hence the named variable. The null length
    // array means the text ends at its terminating zero. GL copies the text, so it need not
    // outlive the call.
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    // Starting from GL_FALSE makes a query that writes nothing count as a failure.
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE) {
        // Zeroed so that the text is terminated even if GL writes nothing; a longer log is cut to
        // 4095 characters.
        char log[4096] = {};
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        glDeleteShader(shader);
        throw std::runtime_error(std::string("gltest: shader does not compile: ") + log + "\n" + source);
    }
    return shader;
}

} // namespace

// Attribute locations are not bound before linking, so the linker picks them and users have to
// look them up by name.
std::uint32_t buildProgram(const std::string& vertexSource, const std::string& fragmentSource) {
    const GLuint vs = compile(GL_VERTEX_SHADER, vertexSource);
    GLuint fs = 0;
    try {
        fs = compile(GL_FRAGMENT_SHADER, fragmentSource);
    } catch (...) {
        // The vertex shader has no other owner at this point and would leak if the fragment stage
        // failed to compile.
        glDeleteShader(vs);
        throw;
    }
    const GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    // Deleting an attached shader only marks it; GL frees it once the program goes. Doing this
    // before the status check covers the failure path too.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE) {
        char log[4096] = {};
        glGetProgramInfoLog(program, sizeof log, nullptr, log);
        // The log belongs to the program, so it is copied out before the program is deleted.
        glDeleteProgram(program);
        throw std::runtime_error(std::string("gltest: program does not link: ") + log);
    }
    return program;
}

std::uint32_t buildShadedProgram() {
    return buildProgram(shadedVertexSource(), shadedFragmentSource());
}

std::uint32_t buildLineProgram() {
    return buildProgram(lineVertexSource(), lineFragmentSource());
}

// The local static is initialised on the first call, once even with several threads, and the
// reference stays valid until static destruction. The other three source getters work the same
// way.
const std::string& shadedVertexSource() {
    static const std::string s = makeShadedVertex();
    return s;
}

const std::string& shadedFragmentSource() {
    static const std::string s = makeShadedFragment();
    return s;
}

const std::string& lineVertexSource() {
    static const std::string s = makeLineVertex();
    return s;
}

const std::string& lineFragmentSource() {
    static const std::string s = makeLineFragment();
    return s;
}

} // namespace gltest
