#pragma once

// Where the application's programs take the renderer's data: the locations of fixed attribute and
// uniform names, looked up once per program and frame (glstate/FrameState.h). -1 means that the
// program lacks the name (or that the record's kind never looks it up).

#include "util/Matrix.h"

#include <GL/glew.h>

#include <array>
#include <cstddef>

namespace renderer {

// The kind of a program, which decides the record made for it.
enum class ShaderKind : int {
    Wireframe = 0,     // ShaderLocsWireframe: lines (wireframe, edges, decorations)
    ShadedFull = 1,    // ShaderLocsShadedFull: the full material model
    ShadedMinimal = 2, // ShaderLocsShadedMinimal: colour and the opacity map
};

inline constexpr std::size_t TEXTURE_SLOT_COUNT = 10;
// The opacity map's slot, the only one the minimal kind looks up.
inline constexpr std::size_t OPACITY_SLOT = 4;
// The normal map's slot, whose textures are never compressed.
inline constexpr std::size_t NORMAL_SLOT = 5;

// The names of a texture slot: its coordinates' attribute, the uniform naming its UV set, its
// sampler and its texture matrix. Slot k reads UV set k.
struct TextureSlotNames {
    const char* texcoord;
    const char* mapUV;
    const char* sampler;
    const char* texMatrix;
};
inline constexpr std::array<TextureSlotNames, TEXTURE_SLOT_COUNT> TEXTURE_SLOT_NAMES = {{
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
}};

// What every kind looks up. The program need not be current.
struct ShaderLocs {
    ShaderLocs(ShaderKind kind, GLuint program);
    ShaderLocs(const ShaderLocs&) = delete;
    ShaderLocs& operator=(const ShaderLocs&) = delete;
    virtual ~ShaderLocs();

    // Uploads the current draw's model-view matrix, projection x model-view and the cofactor
    // matrix of the model-view matrix (its normal matrix, no division by the determinant) to the
    // current program, each where its location exists. Column-major, as GL takes them.
    void setMatrices(const util::Matrixf& modelView, const util::Matrixf& projection) const;

    const ShaderKind kind;
    GLint position = -1;                  // "vs_inPosition"
    GLint normal = -1;                    // "vs_inNormal"
    GLint modelViewMatrix = -1;           // "modelViewMatrix", mat4
    GLint modelViewProjectionMatrix = -1; // "modelViewProjectionMatrix", mat4
    GLint normalMatrix = -1;              // "normalMatrix", mat4
    GLint colorOverride = -1;             // "colorOverride", vec4
};

struct ShaderLocsWireframe : ShaderLocs {
    explicit ShaderLocsWireframe(GLuint program);
    ~ShaderLocsWireframe() override;

    GLint lineWidth = -1;  // float
    GLint screenSize = -1; // vec2
};

struct ShaderLocsShadedMinimal : ShaderLocs {
    explicit ShaderLocsShadedMinimal(GLuint program);
    ~ShaderLocsShadedMinimal() override;

    std::array<GLint, TEXTURE_SLOT_COUNT> texcoord;
    std::array<GLint, TEXTURE_SLOT_COUNT> mapUV;
    std::array<GLint, TEXTURE_SLOT_COUNT> sampler;
    std::array<GLint, TEXTURE_SLOT_COUNT> texMatrix;
    GLint opacitySource = -1;    // int
    GLint opacityMapMode = -1;   // int
    GLint opacityMapCutoff = -1; // float
    GLint diffuseMat = -1;       // vec4: diffuse colour, opacity

protected:
    ShaderLocsShadedMinimal(ShaderKind kind, GLuint program);
    void lookUpSlot(GLuint program, std::size_t slot);
};

struct ShaderLocsShadedFull : ShaderLocsShadedMinimal {
    explicit ShaderLocsShadedFull(GLuint program);
    ~ShaderLocsShadedFull() override;

    GLint bumpValue = -1;          // float
    GLint bumpRes = -1;            // ivec2
    GLint reflectivity = -1;       // float
    GLint backgroundColor = -1;    // vec3
    GLint reflectionMap = -1;      // sampler
    GLint reflectionMapState = -1; // int
    GLint viewMatrixInverse = -1;  // mat4
    GLint ambientMat = -1;         // vec3
    GLint specularMat = -1;        // vec4: specular colour, shininess
    GLint emissiveMat = -1;        // vec3
    GLint metallic = -1;           // float
    GLint roughness = -1;          // float
    GLint shader = -1;             // int: 1 for the PBR material model
    GLint twoSidedLight = -1;      // int
    GLint textured = -1;           // int
    GLint specialAlpha = -1;       // float
};

} // namespace renderer
