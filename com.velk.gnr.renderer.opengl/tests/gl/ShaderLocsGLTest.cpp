// Locations looked up in real programs, the frame state's per-program cache and array switches,
// and the matrices uploaded.
#include "GLFixture.h"
#include "glstate/FrameState.h"
#include "glstate/ShaderLocs.h"
#include "gltest/TestPrograms.h"

#include <GL/glew.h>

#include <array>

namespace {

using gltest::glCallLog;
using renderer::GLCallId;
using renderer::ShaderKind;

// Builds small programs in a live GL context and checks the locations the ShaderLocs records find
// in them, how FrameState::useShaderLocs caches those records and switches vertex arrays, and what
// setMatrices uploads. useShaderLocs takes a kind and a program name, finds or makes the record
// for that name and makes it the one locs() returns. Call counts come from the shared glCallLog(),
// so a test resets the log right before the step it measures. Array switches and matrices are also
// confirmed by asking GL itself.
class ShaderLocsGL : public gltest::GLFixture {};

// Asks GL instead of the frame state, so a switch that was recorded but not sent would show. The
// location must not be -1: cast to GLuint it becomes 4294967295, the query fails and the result is
// false for the wrong reason.
bool arrayEnabled(GLint location) {
    GLint on = 0;
    glGetVertexAttribiv(static_cast<GLuint>(location), GL_VERTEX_ATTRIB_ARRAY_ENABLED, &on);
    return on != 0;
}

// A program that reads positions but no normals.
GLuint positionOnlyProgram() {
    return gltest::buildProgram("#version 120\n"
                                "attribute vec3 vs_inPosition;\n"
                                "uniform mat4 modelViewProjectionMatrix;\n"
                                "void main() { gl_Position = modelViewProjectionMatrix * vec4(vs_inPosition, 1.0); }\n",
                                "#version 120\n"
                                "uniform vec4 colorOverride;\n"
                                "void main() { gl_FragColor = colorOverride; }\n");
}

TEST_F(ShaderLocsGL, TheTestProgramsDeclareEveryName) {
    const GLuint shaded = gltest::buildShadedProgram();
    const renderer::ShaderLocsShadedFull full(shaded);
    // A location of 0 or more needs the name to be active after linking, not just declared, so the
    // shaded program has to use each of these in its result.
    for (GLint location :
         {full.position,          full.normal,          full.modelViewMatrix, full.modelViewProjectionMatrix,
          full.normalMatrix,      full.colorOverride,   full.opacitySource,   full.opacityMapMode,
          full.opacityMapCutoff,  full.diffuseMat,      full.bumpValue,       full.bumpRes,
          full.reflectivity,      full.backgroundColor, full.reflectionMap,   full.reflectionMapState,
          full.viewMatrixInverse, full.ambientMat,      full.specularMat,     full.emissiveMat,
          full.metallic,          full.roughness,       full.shader,          full.twoSidedLight,
          full.textured,          full.specialAlpha})
        EXPECT_GE(location, 0);
    for (std::size_t slot = 0; slot < renderer::TEXTURE_SLOT_COUNT; ++slot) {
        SCOPED_TRACE(renderer::TEXTURE_SLOT_NAMES[slot].sampler);
        EXPECT_GE(full.texcoord[slot], 0);
        EXPECT_GE(full.mapUV[slot], 0);
        EXPECT_GE(full.sampler[slot], 0);
        EXPECT_GE(full.texMatrix[slot], 0);
    }
    EXPECT_EQ(full.kind, ShaderKind::ShadedFull);

    // The minimal kind looks up the opacity slot only, although the program declares the rest.
    const renderer::ShaderLocsShadedMinimal minimal(shaded);
    // The -1 is the record's doing, not the program's: the full record has just found the same
    // names in the same program.
    EXPECT_EQ(minimal.sampler[0], -1); // "colorMap"
    EXPECT_EQ(minimal.texcoord[0], -1);
    EXPECT_EQ(minimal.mapUV[0], -1);
    EXPECT_GE(minimal.sampler[renderer::OPACITY_SLOT], 0);
    EXPECT_GE(minimal.texcoord[renderer::OPACITY_SLOT], 0);
    EXPECT_GE(minimal.diffuseMat, 0);

    const GLuint line = gltest::buildLineProgram();
    const renderer::ShaderLocsWireframe wire(line);
    for (GLint location : {wire.position, wire.normal, wire.modelViewMatrix, wire.modelViewProjectionMatrix,
                           wire.normalMatrix, wire.colorOverride, wire.lineWidth, wire.screenSize})
        EXPECT_GE(location, 0);
    // A name the program lacks is -1.
    EXPECT_EQ(renderer::ShaderLocsWireframe(positionOnlyProgram()).normal, -1);
}

TEST_F(ShaderLocsGL, SwitchingProgramsTogglesOnlyTheirPositionAndNormalArrays) {
    const GLuint noNormals = positionOnlyProgram();
    const GLuint shaded = gltest::buildShadedProgram();
    const RenderOptions options = gltest::defaultRenderOptions();
    const RenderContext rc = gltest::identityRenderContext(64, 64);
    renderer::FrameState frame(options, rc);
    EXPECT_EQ(frame.currentProgram(), -1);

    glCallLog().reset();
    glUseProgram(noNormals);
    frame.useShaderLocs(ShaderKind::ShadedMinimal, noNormals);
    const renderer::ShaderLocs* first = frame.locs();
    ASSERT_NE(first, nullptr);
    ASSERT_GE(first->position, 0);
    EXPECT_EQ(first->normal, -1);
    // One enable, for the position. The normal at -1 is skipped, since enabling that index would
    // be a GL error.
    EXPECT_EQ(glCallLog().count(GLCallId::EnableVertexAttribArray), 1u);
    EXPECT_EQ(glCallLog().count(GLCallId::DisableVertexAttribArray), 0u);
    EXPECT_TRUE(arrayEnabled(first->position));
    const GLint noNormalsPosition = first->position;

    // The same program again: no GL call at all.
    glCallLog().reset();
    frame.useShaderLocs(ShaderKind::ShadedMinimal, noNormals);
    EXPECT_EQ(glCallLog().total(), 0u);

    // Switching away disables the one array it had and enables both of the next program's.
    glCallLog().reset();
    glUseProgram(shaded);
    frame.useShaderLocs(ShaderKind::ShadedFull, shaded);
    EXPECT_EQ(glCallLog().count(GLCallId::DisableVertexAttribArray), 1u);
    EXPECT_EQ(glCallLog().count(GLCallId::EnableVertexAttribArray), 2u);
    const renderer::ShaderLocs* second = frame.locs();
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(arrayEnabled(second->position));
    EXPECT_TRUE(arrayEnabled(second->normal));
    // The linker picks attribute indices, so both programs may use the same one. If both put the
    // position at 0, array 0 is switched off and on again and is rightly enabled at the end. The
    // check therefore applies only to an index the second program does not use.
    if (noNormalsPosition != second->position && noNormalsPosition != second->normal) {
        EXPECT_FALSE(arrayEnabled(noNormalsPosition));
    }
    EXPECT_NE(frame.fullLocs(), nullptr);
    EXPECT_EQ(frame.wireframeLocs(), nullptr);
    glUseProgram(0);
}

TEST_F(ShaderLocsGL, ALargerProgramNameGrowsTheCacheAndKeepsEarlierRecords) {
    const GLuint small = gltest::buildLineProgram();
    GLuint large = 0;
    for (int i = 0; i < 3; ++i)
        large = gltest::buildShadedProgram();
    ASSERT_GT(large, small);
    const RenderOptions options = gltest::defaultRenderOptions();
    const RenderContext rc = gltest::identityRenderContext(64, 64);
    renderer::FrameState frame(options, rc);

    frame.useShaderLocs(ShaderKind::Wireframe, small);
    // The cache is indexed by program name, so name 5 needs 6 slots.
    EXPECT_EQ(frame.shaderLocsCache().size(), small + 1);
    const renderer::ShaderLocs* smallRecord = frame.shaderLocsCache()[small].get();
    ASSERT_NE(smallRecord, nullptr);
    EXPECT_NE(frame.wireframeLocs(), nullptr);

    frame.useShaderLocs(ShaderKind::ShadedFull, large);
    EXPECT_EQ(frame.shaderLocsCache().size(), large + 1);
    // Growing the cache may move its elements, but each is an owning pointer, so the record itself
    // keeps its address and a pointer from locs() survives the growth.
    EXPECT_EQ(frame.shaderLocsCache()[small].get(), smallRecord);
    EXPECT_EQ(frame.shaderLocsCache()[large]->kind, ShaderKind::ShadedFull);

    // Back to the first program: its record serves again, not a new one.
    frame.useShaderLocs(ShaderKind::Wireframe, small);
    EXPECT_EQ(frame.locs(), smallRecord);

    // -1 passed as a name sizes nothing: it is kept aside, and GL reports the name.
    frame.useShaderLocs(ShaderKind::Wireframe, static_cast<GLuint>(RenderContext::INVALID_GL_NAME));
    // Used as an index, -1 would be 4294967295 and ask for over four billion slots, so the size
    // must not change here.
    EXPECT_EQ(frame.shaderLocsCache().size(), large + 1);
    ASSERT_NE(frame.locs(), nullptr);
    EXPECT_EQ(frame.locs()->position, -1);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_INVALID_VALUE));
    // Drains errors left by the failed look-ups, so that they are not taken for a later step's.
    while (glGetError() != GL_NO_ERROR) {
    }
}

std::array<float, 16> uniformMatrix(GLuint program, GLint location) {
    std::array<float, 16> m{};
    glGetUniformfv(program, location, m.data());
    return m;
}

TEST_F(ShaderLocsGL, MatricesAndTheNormalMatrix) {
    const GLuint shaded = gltest::buildShadedProgram();
    glUseProgram(shaded);
    const renderer::ShaderLocsShadedFull locs(shaded);
    const util::Matrixf identity = util::Matrixf::identity();

    locs.setMatrices(identity, identity);
    EXPECT_EQ(uniformMatrix(shaded, locs.normalMatrix), identity.m);
    EXPECT_EQ(uniformMatrix(shaded, locs.modelViewMatrix), identity.m);

    const float s = 3.0f;
    util::Matrixf scale = util::Matrixf::identity();
    scale.m[0] = scale.m[5] = scale.m[10] = s;
    util::Matrixf projection = util::Matrixf::identity();
    projection.m[12] = 0.5f; // a translation, so the product is told from either factor
    locs.setMatrices(scale, projection);
    std::array<float, 16> expectedNormal{};
    // The normal matrix is the cofactor matrix, the inverse transpose times the determinant, with
    // no division. For the diagonal (3, 3, 3, 1) each of the first three cofactors is 3 * 3 * 1 =
    // 9 and the last is 3 * 3 * 3 = 27. Normals keep their direction but not their length.
    expectedNormal[0] = expectedNormal[5] = expectedNormal[10] = s * s;
    expectedNormal[15] = s * s * s;
    EXPECT_EQ(uniformMatrix(shaded, locs.normalMatrix), expectedNormal);
    EXPECT_EQ(uniformMatrix(shaded, locs.modelViewMatrix), scale.m);
    std::array<float, 16> expectedMvp = scale.m;
    // The product is projection times model-view, so the translation acts after the scale and
    // stays 0.5. In the other order the scale would act on it too and element 12 would be 1.5.
    expectedMvp[12] = 0.5f;
    EXPECT_EQ(uniformMatrix(shaded, locs.modelViewProjectionMatrix), expectedMvp);
    glUseProgram(0);
}

} // namespace
