/*
 * Asks GL for the attribute and uniform locations of a program once, at construction, and later
 * uploads matrices through them. Construction runs down the inheritance chain: the base looks up
 * what all kinds share, the minimal level adds the opacity slot and the full level the remaining
 * slots and material uniforms. The program must already be linked, and linking it again can make a
 * stored location stale.
 */
#include "glstate/ShaderLocs.h"

#include "gl/GLCalls.h"

namespace renderer {

namespace {

GLint attribute(GLuint program, const char* name) {
    return gl().GetAttribLocation(program, name);
}

GLint uniform(GLuint program, const char* name) {
    return gl().GetUniformLocation(program, name);
}

} // namespace

ShaderLocs::ShaderLocs(ShaderKind k, GLuint program)
    : kind(k), position(attribute(program, "vs_inPosition")), normal(attribute(program, "vs_inNormal")),
      modelViewMatrix(uniform(program, "modelViewMatrix")),
      modelViewProjectionMatrix(uniform(program, "modelViewProjectionMatrix")),
      normalMatrix(uniform(program, "normalMatrix")), colorOverride(uniform(program, "colorOverride")) {}

ShaderLocs::~ShaderLocs() = default;

// glUniform calls write to the program in use, so the program this record was built from must be
// current. Each test also saves computing a matrix that the program does not take.
void ShaderLocs::setMatrices(const util::Matrixf& modelView, const util::Matrixf& projection) const {
    if (modelViewMatrix >= 0)
        gl().UniformMatrix4fv(modelViewMatrix, 1, GL_FALSE, modelView.m.data());
    if (modelViewProjectionMatrix >= 0) {
        util::Matrixf mvp;
        // The result comes first here, while cofactors below takes its result last.
        util::Matrixf::multiply(mvp, projection, modelView);
        gl().UniformMatrix4fv(modelViewProjectionMatrix, 1, GL_FALSE, mvp.m.data());
    }
    if (normalMatrix >= 0) {
        util::Matrixf n;
        // Cofactors equal the inverse transpose times the determinant, so directions fit but
        // lengths do not: a scale of (2, 1, 1) gives (1, 2, 2) where the inverse transpose has
        // (0.5, 1, 1). A shader has to normalize the transformed normal.
        util::Matrixf::cofactors(modelView, n);
        gl().UniformMatrix4fv(normalMatrix, 1, GL_FALSE, n.m.data());
    }
}

ShaderLocsWireframe::ShaderLocsWireframe(GLuint program)
    : ShaderLocs(ShaderKind::Wireframe, program), lineWidth(uniform(program, "lineWidth")),
      screenSize(uniform(program, "screenSize")) {}

ShaderLocsWireframe::~ShaderLocsWireframe() = default;

ShaderLocsShadedMinimal::ShaderLocsShadedMinimal(GLuint program)
    : ShaderLocsShadedMinimal(ShaderKind::ShadedMinimal, program) {}

// Shared by both shaded kinds; the full record passes its own kind through, so that the kind tests
// in FrameState hold.
ShaderLocsShadedMinimal::ShaderLocsShadedMinimal(ShaderKind k, GLuint program) : ShaderLocs(k, program) {
    // The arrays have no initializers in the class, so without these fills the slots that the
    // minimal kind skips would hold indeterminate values instead of -1.
    texcoord.fill(-1);
    mapUV.fill(-1);
    sampler.fill(-1);
    texMatrix.fill(-1);
    lookUpSlot(program, OPACITY_SLOT);
    opacitySource = uniform(program, "opacitySource");
    opacityMapMode = uniform(program, "opacityMapMode");
    opacityMapCutoff = uniform(program, "opacityMapCutoff");
    diffuseMat = uniform(program, "diffuseMat");
}

ShaderLocsShadedMinimal::~ShaderLocsShadedMinimal() = default;

// The slot indexes the name table and the four arrays alike, so it must be below
// TEXTURE_SLOT_COUNT.
void ShaderLocsShadedMinimal::lookUpSlot(GLuint program, std::size_t slot) {
    const TextureSlotNames& names = TEXTURE_SLOT_NAMES[slot];
    texcoord[slot] = attribute(program, names.texcoord);
    mapUV[slot] = uniform(program, names.mapUV);
    sampler[slot] = uniform(program, names.sampler);
    texMatrix[slot] = uniform(program, names.texMatrix);
}

ShaderLocsShadedFull::ShaderLocsShadedFull(GLuint program) : ShaderLocsShadedMinimal(ShaderKind::ShadedFull, program) {
    for (std::size_t slot = 0; slot < TEXTURE_SLOT_COUNT; ++slot) {
        // The base constructor has already looked this slot up.
        if (slot != OPACITY_SLOT)
            lookUpSlot(program, slot);
    }
    bumpValue = uniform(program, "bumpValue");
    bumpRes = uniform(program, "bumpRes");
    reflectivity = uniform(program, "reflectivity");
    backgroundColor = uniform(program, "backgroundColor");
    reflectionMap = uniform(program, "reflectionMap");
    reflectionMapState = uniform(program, "reflectionMapState");
    viewMatrixInverse = uniform(program, "viewMatrixInverse");
    ambientMat = uniform(program, "ambientMat");
    specularMat = uniform(program, "specularMat");
    emissiveMat = uniform(program, "emissiveMat");
    metallic = uniform(program, "metallic");
    roughness = uniform(program, "roughness");
    shader = uniform(program, "shader");
    twoSidedLight = uniform(program, "twoSidedLight");
    textured = uniform(program, "textured");
    specialAlpha = uniform(program, "specialAlpha");
}

ShaderLocsShadedFull::~ShaderLocsShadedFull() = default;

} // namespace renderer
