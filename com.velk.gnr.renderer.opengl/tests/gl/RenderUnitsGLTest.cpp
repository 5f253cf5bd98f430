// Render units against real GL: combined units checked through their buffers' contents, unique
// units through their placements, both through what they draw.
#include "GLFixture.h"
#include "glstate/FrameState.h"
#include "gltest/TestPrograms.h"
#include "renderunits/GLRenderUnit.h"

#include <GL/glew.h>

#include <array>
#include <sstream>

namespace {

using gltest::glCallLog;
using gltest::Pixel;
using renderer::CombinedEntry;
using renderer::GLCallId;
using renderer::GLCombinedVBORenderUnit;
using renderer::GLMesh;
using renderer::GLUniqueVBORenderUnit;

// Matrices are column-major, so the translation is in elements 12 to 14.
const std::array<float, 16> IDENTITY = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

std::array<float, 16> translation(float x, float y, float z) {
    std::array<float, 16> m = IDENTITY;
    m[12] = x;
    m[13] = y;
    m[14] = z;
    return m;
}

// The defaults give a quad with edges and without UVs. Eight floats are two for each of the four
// vertices; a smaller uvFloats makes a set that is too short for the mesh.
struct QuadOptions {
    bool lines = true;
    int uvSet = -1;           // a UV set in this slot
    std::size_t uvFloats = 8; // floats of that set
};

// The rectangle (x0, y0) to (x1, y1) at z = 0, facing +z: 4 vertices, 2 triangles, 4 edges.
std::unique_ptr<util::TriangleMesh> quad(float x0, float y0, float x1, float y1, QuadOptions o = {}) {
    util::TriangleMesh::UVLists uvs;
    if (o.uvSet >= 0) {
        std::vector<float> uv = {0, 0, 1, 0, 0, 1, 1, 1};
        // Cuts the list to the requested length: 2 leaves just the first vertex's pair.
        uv.resize(o.uvFloats);
        uvs[static_cast<std::size_t>(o.uvSet)] = uv;
    }
    // Without lines the edges are absent, which is not the same as an empty list.
    std::optional<std::vector<std::uint32_t>> edges;
    if (o.lines)
        edges = std::vector<std::uint32_t>{0, 1, 1, 3, 3, 2, 2, 0};
    // Vertices go row by row: lower left, lower right, upper left, upper right. Both triangles
    // therefore run counterclockwise seen from +z, and the outline visits 0, 1, 3, 2. The counts
    // used throughout follow from this: 4 vertices of 6 floats, 6 triangle indices, 8 line
    // indices.
    return std::make_unique<util::TriangleMesh>(std::vector<float>{x0, y0, 0, x1, y0, 0, x0, y1, 0, x1, y1, 0},
                                                std::vector<float>{0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1}, uvs,
                                                std::vector<std::uint32_t>{0, 1, 2, 2, 1, 3}, edges);
}

// A mesh with the shared flag off, the kind a combined unit accepts and a unique unit refuses.
std::shared_ptr<GLMesh> small(float x0, float y0, float x1, float y1, QuadOptions o = {}) {
    return std::make_shared<GLMesh>(quad(x0, y0, x1, y1, o), false);
}

// Reads the first count elements back from GL, where count is in units of T and not in bytes, and
// must not reach past the buffer's end. The target is left with no buffer bound.
template <class T> std::vector<T> bufferContents(GLenum target, GLuint name, std::uint64_t count) {
    std::vector<T> out(count);
    glBindBuffer(target, name);
    glGetBufferSubData(target, 0, static_cast<GLsizeiptr>(count * sizeof(T)), out.data());
    glBindBuffer(target, 0);
    return out;
}

// Reads up to the write position, so blanked ranges of removed handles are included and the free
// tail is not.
std::vector<std::uint32_t> triangleIndices(const GLCombinedVBORenderUnit& unit) {
    return bufferContents<std::uint32_t>(GL_ELEMENT_ARRAY_BUFFER, unit.triangles().name, unit.triangles().writePos);
}

class RenderUnitsGL : public gltest::GLFixture {
protected:
    // Units keep the address of a handle's bits and read them when drawing, so the variable has to
    // outlive the unit.
    const std::uint32_t enabled = Renderer::ENABLED;
};

// The first mesh fixes the proportions of the three buffers. Later meshes are appended, and a
// handle's new mesh extends its last entry only if it directly follows it.
TEST_F(RenderUnitsGL, ACombinedUnitKeepsTheFirstMeshsRatioAndMergesConsecutiveMeshes) {
    struct Case {
        std::uint64_t capacity;
        std::uint64_t vertexFloats, triangleIndices, lineIndices;
    };
    // The capacity is in vertices. For 10, that is 10 * 6 = 60 floats, 10 * 6/4 = 15 triangle
    // indices and 10 * 8/4 = 20 line indices. With 2, less than the mesh's own 4 vertices, the
    // buffers are made just large enough for the mesh.
    for (const Case& c : {Case{10, 60, 15, 20}, Case{2, 24, 6, 8}, Case{4, 24, 6, 8}}) {
        SCOPED_TRACE(c.capacity);
        GLCombinedVBORenderUnit unit(1, IDENTITY.data(), small(0, 0, 1, 1), &enabled, c.capacity);
        EXPECT_EQ(unit.vertices().capacity, c.vertexFloats);
        EXPECT_EQ(unit.vertices().layout.stride, 6u);
        EXPECT_EQ(unit.triangles().capacity, c.triangleIndices);
        EXPECT_EQ(unit.lines().capacity, c.lineIndices);
        EXPECT_EQ(unit.triangles().mode, static_cast<GLenum>(GL_TRIANGLES));
        EXPECT_EQ(unit.lines().mode, static_cast<GLenum>(GL_LINES));
    }

    // Room for exactly four quads, which the constructor and the three additions use up.
    GLCombinedVBORenderUnit unit(1, IDENTITY.data(), small(0, 0, 1, 1), &enabled, 16);
    EXPECT_TRUE(unit.addEntry(1, IDENTITY.data(), small(1, 0, 2, 1), &enabled));
    EXPECT_TRUE(unit.addEntry(2, IDENTITY.data(), small(2, 0, 3, 1), &enabled));
    EXPECT_TRUE(unit.addEntry(1, IDENTITY.data(), small(3, 0, 4, 1), &enabled));
    // An entry is start and count for vertices, triangle indices and line indices. Handle 1's
    // first two quads merge into 8 vertices; its third comes after handle 2's quad and needs a
    // second entry, starting at vertex 12.
    EXPECT_EQ(unit.contexts().at(1).entries, (std::vector<CombinedEntry>{{0, 8, 0, 12, 0, 16}, {12, 4, 18, 6, 24, 8}}));
    EXPECT_EQ(unit.contexts().at(2).entries, (std::vector<CombinedEntry>{{8, 4, 12, 6, 16, 8}}));
    // Indices are absolute vertex numbers.
    const std::vector<std::uint32_t> t = triangleIndices(unit);
    // The third quad added: its indices start at 2 * 6 = 12, and its first vertex is 8, so 0, 1,
    // 2, 2, 1, 3 are stored with 8 added.
    EXPECT_EQ(std::vector<std::uint32_t>(t.begin() + 12, t.begin() + 18),
              (std::vector<std::uint32_t>{8, 9, 10, 10, 9, 11}));

    // Refused: full, another stride, a shared mesh.
    EXPECT_FALSE(unit.addEntry(3, IDENTITY.data(), small(0, 0, 1, 1, {.uvSet = 0}), &enabled));
    EXPECT_FALSE(unit.addEntry(3, IDENTITY.data(), std::make_shared<GLMesh>(quad(0, 0, 1, 1), true), &enabled));
    EXPECT_FALSE(unit.addEntry(3, IDENTITY.data(), small(0, 0, 1, 1), &enabled)) << "16 vertices are taken";
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(RenderUnitsGL, VerticesArePreTransformedWithTheirNormals) {
    // Scale by 2 and move by (10, 0, 0): the normal stays a unit +z; a flattening scale has no
    // normal left and becomes (0, 1, 0).
    std::array<float, 16> m = IDENTITY;
    m[0] = m[5] = m[10] = 2;
    m[12] = 10;
    std::array<float, 16> flat = IDENTITY;
    // Scaling x by 0 makes the matrix singular, so there is no inverse to transform a normal with.
    flat[0] = 0;
    GLCombinedVBORenderUnit unit(1, m.data(), small(0, 0, 1, 1), &enabled, 8);
    ASSERT_TRUE(unit.addEntry(2, flat.data(), small(0, 0, 1, 1), &enabled));
    // Two quads of 4 vertices with 6 floats each.
    const std::vector<float> v = bufferContents<float>(GL_ARRAY_BUFFER, unit.vertices().name, 48);
    // Vertex 3 starts at float 3 * 6 = 18. Corner (1, 1, 0) goes to (2 * 1 + 10, 2, 0), and the
    // doubled normal is back at length 1.
    EXPECT_EQ(std::vector<float>(v.begin() + 18, v.begin() + 24), (std::vector<float>{12, 2, 0, 0, 0, 1}));
    // The second quad's last vertex, 7 * 6 = 42: x is flattened to 0, y stays 1, and the normal is
    // the fallback.
    EXPECT_EQ(std::vector<float>(v.begin() + 42, v.begin() + 48), (std::vector<float>{0, 1, 0, 0, 1, 0}));
}

// Follows one unit through the three ways of removing a handle. Each step builds on the positions
// left by the one before, so the steps cannot be reordered.
TEST_F(RenderUnitsGL, RemovalReclaimsTheTailBlanksTheRestAndCompactsAtHalf) {
    // Handles 1, 2, 3 of one, two and one quads, in this order.
    GLCombinedVBORenderUnit unit(1, IDENTITY.data(), small(0, 0, 1, 1), &enabled, 64);
    ASSERT_TRUE(unit.addEntry(2, IDENTITY.data(), small(1, 0, 2, 1), &enabled));
    ASSERT_TRUE(unit.addEntry(2, IDENTITY.data(), small(2, 0, 3, 1), &enabled));
    ASSERT_TRUE(unit.addEntry(3, IDENTITY.data(), small(3, 0, 4, 1), &enabled));

    // The last-added handle: all write positions go back, and the next mesh takes its room.
    EXPECT_FALSE(unit.disposeEntries(3));
    // 16 vertices less handle 3's 4. The vertex buffer counts floats, hence the factor 6, while
    // the index buffers count indices.
    EXPECT_EQ(unit.vertices().writePos, 12u * 6);
    EXPECT_EQ(unit.triangles().writePos, 18u);
    EXPECT_EQ(unit.lines().writePos, 24u);
    ASSERT_TRUE(unit.addEntry(4, IDENTITY.data(), small(4, 0, 5, 1), &enabled));
    EXPECT_EQ(unit.contexts().at(4).entries, (std::vector<CombinedEntry>{{12, 4, 18, 6, 24, 8}}));

    // An earlier handle: its indices become zeros, the write positions stay.
    EXPECT_FALSE(unit.disposeEntries(2));
    EXPECT_EQ(unit.vertices().writePos, 16u * 6);
    // writePos marks the end of the written range and used what live handles still occupy. Handles
    // 1 and 4 have 4 vertices each, and the 8 of handle 2 are a gap.
    EXPECT_EQ(unit.vertices().used, 8u * 6);
    EXPECT_EQ(unit.triangles().used, 12u);
    const std::vector<std::uint32_t> blanked = triangleIndices(unit);
    // Three equal indices form a triangle without area, so a draw across the gap adds no pixels.
    EXPECT_EQ(std::vector<std::uint32_t>(blanked.begin() + 6, blanked.begin() + 18), std::vector<std::uint32_t>(12, 0));

    // Half in use: the next removal compacts, one entry per handle in handle order.
    ASSERT_TRUE(unit.addEntry(5, IDENTITY.data(), small(5, 0, 6, 1), &enabled));
    ASSERT_TRUE(unit.addEntry(6, IDENTITY.data(), small(6, 0, 7, 1), &enabled));
    // This removal goes from 16 to 12 of 24 vertices, and exactly half remaining is not yet
    // compacted. The next goes from 12 to 8, and handles 4 and 6 are packed together.
    EXPECT_FALSE(unit.disposeEntries(1)); // used 16 of 24 vertices: lazily
    EXPECT_FALSE(unit.disposeEntries(5)); // used 8 of 24: 1/3, compaction
    // Equal positions mean that no gaps are left.
    EXPECT_EQ(unit.vertices().writePos, unit.vertices().used);
    EXPECT_EQ(unit.vertices().used, 8u * 6);
    EXPECT_EQ(unit.triangles().writePos, 12u);
    EXPECT_EQ(unit.lines().writePos, 16u);
    EXPECT_EQ(unit.contexts().at(4).entries, (std::vector<CombinedEntry>{{0, 4, 0, 6, 0, 8}}));
    EXPECT_EQ(unit.contexts().at(6).entries, (std::vector<CombinedEntry>{{4, 4, 6, 6, 8, 8}}));
    // Indices are absolute, so compaction has to rebase them along with the vertices: handle 6
    // moved from vertex 20 to 4, and its 20, 21, 22 became 4, 5, 6.
    EXPECT_EQ(triangleIndices(unit), (std::vector<std::uint32_t>{0, 1, 2, 2, 1, 3, 4, 5, 6, 6, 5, 7}));
    const std::vector<float> v = bufferContents<float>(GL_ARRAY_BUFFER, unit.vertices().name, 48);
    EXPECT_EQ(v[0], 4.0f);  // handle 4's first corner
    EXPECT_EQ(v[24], 6.0f); // handle 6's

    // The only handle left: true, and the unit is empty.
    EXPECT_FALSE(unit.disposeEntries(4));
    // The result says whether the unit has become empty through this call. Repeating it for a
    // handle that is no longer there gives false, although the unit is empty.
    EXPECT_TRUE(unit.disposeEntries(6));
    EXPECT_TRUE(unit.isEmpty());
    EXPECT_FALSE(unit.disposeEntries(6));
}

// Without a mapped pointer the unit edits a copy and writes it back.
TEST_F(RenderUnitsGL, EditsInPlaceWorkWhenGLGivesNoMappedPointer) {
    GLCombinedVBORenderUnit unit(1, IDENTITY.data(), small(0, 0, 1, 1), &enabled, 64);
    ASSERT_TRUE(unit.addEntry(2, IDENTITY.data(), small(1, 0, 2, 1), &enabled));
    ASSERT_TRUE(unit.addEntry(2, IDENTITY.data(), small(1, 0, 2, 1), &enabled));
    ASSERT_TRUE(unit.addEntry(3, IDENTITY.data(), small(2, 0, 3, 1), &enabled));
    // Starts the counts after the set-up, so that they cover the relocation and the two removals
    // alone.
    glCallLog().reset();
    glCallLog().refuseMapBuffer = true;
    unit.relocateEntries(3, 0, 5, 0);
    EXPECT_FALSE(unit.disposeEntries(2)); // blanked: 8 of 16 vertices used
    EXPECT_FALSE(unit.disposeEntries(1)); // compacted
    // Three edits, at least one attempt to map each; none succeeded, so there must be nothing to
    // unmap.
    EXPECT_GE(glCallLog().count(GLCallId::MapBuffer), 3u);
    EXPECT_EQ(glCallLog().count(GLCallId::UnmapBuffer), 0u);
    glCallLog().refuseMapBuffer = false;
    EXPECT_EQ(unit.contexts().at(3).entries, (std::vector<CombinedEntry>{{0, 4, 0, 6, 0, 8}}));
    EXPECT_EQ(triangleIndices(unit), (std::vector<std::uint32_t>{0, 1, 2, 2, 1, 3}));
    const std::vector<float> v = bufferContents<float>(GL_ARRAY_BUFFER, unit.vertices().name, 6);
    // Handle 3's first corner (2, 0, 0) moved by 5 in y before compaction brought it to the front.
    // A translation leaves the normal alone.
    EXPECT_EQ(v, (std::vector<float>{2, 5, 0, 0, 0, 1}));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(RenderUnitsGL, AUnitWithoutLinesCountsItsLineBufferAsMoreThanHalfFull) {
    GLCombinedVBORenderUnit unit(1, IDENTITY.data(), small(0, 0, 1, 1, {.lines = false}), &enabled, 64);
    ASSERT_TRUE(unit.addEntry(2, IDENTITY.data(), small(1, 0, 2, 1, {.lines = false}), &enabled));
    ASSERT_TRUE(unit.addEntry(3, IDENTITY.data(), small(2, 0, 3, 1, {.lines = false}), &enabled));
    // 8 of 12 vertices and 12 of 18 triangle indices stay in use, both above half. The line
    // buffer, with 0 of 0, must not tip the unit into compaction.
    EXPECT_FALSE(unit.disposeEntries(2));
    // Lazily removed, not compacted: handle 3 keeps its place.
    EXPECT_EQ(unit.contexts().at(3).entries, (std::vector<CombinedEntry>{{8, 4, 12, 6, 0, 0}}));
    EXPECT_EQ(unit.vertices().writePos, 12u * 6);
}

TEST_F(RenderUnitsGL, EmptyMeshesAndShortUVSetsReadNothingPastTheirArrays) {
    // No positions, normals, UVs, triangles or edges at all.
    const auto none = std::make_shared<GLMesh>(
        std::make_unique<util::TriangleMesh>(std::vector<float>{}, std::nullopt, util::TriangleMesh::UVLists{},
                                             std::vector<std::uint32_t>{}, std::nullopt),
        false);
    GLCombinedVBORenderUnit empty(1, IDENTITY.data(), none, &enabled, 8);
    // The layout still has 6 floats per vertex, 8 * 6 = 48. The index capacity is 0, with no ratio
    // to derive from a mesh of zero vertices, and the handle still gets an entry.
    EXPECT_EQ(empty.vertices().capacity, 48u);
    EXPECT_EQ(empty.triangles().capacity, 0u);
    EXPECT_EQ(empty.contexts().at(1).entries, (std::vector<CombinedEntry>{{0, 0, 0, 0, 0, 0}}));

    // Two floats for four vertices: the other three take (0, 0).
    GLCombinedVBORenderUnit unit(1, IDENTITY.data(), small(0, 0, 1, 1, {.uvSet = 3, .uvFloats = 2}), &enabled, 4);
    // Position and normal take 6 floats and the UV pair 2 more. The stride is in floats but the UV
    // offset in bytes, 6 * 4 = 24.
    EXPECT_EQ(unit.vertices().layout.stride, 8u);
    EXPECT_EQ(unit.vertices().layout.uvOffsets[3], 24u);
    const std::vector<float> v = bufferContents<float>(GL_ARRAY_BUFFER, unit.vertices().name, 32);
    // Vertex 0 has the pair that was supplied; floats 6 and 7 of the others are filled in by the
    // unit.
    for (int i = 1; i < 4; ++i) {
        EXPECT_EQ(v[8 * i + 6], 0.0f);
        EXPECT_EQ(v[8 * i + 7], 0.0f);
    }
}

TEST_F(RenderUnitsGL, DumpOfACombinedUnit) {
    // The dump prints the bits in decimal, 0x11223305 as 287453957.
    std::uint32_t bits = 0x11223305u;
    GLCombinedVBORenderUnit unit(4096, IDENTITY.data(), small(0, 0, 1, 1), &bits, 8);
    ASSERT_TRUE(unit.addEntry(8192, IDENTITY.data(), small(0, 0, 1, 1), &enabled));
    std::ostringstream out;
    unit.dump(out);
    // GL chooses the buffer names, so the expected text is put together from the unit's own.
    const std::string v = std::to_string(unit.vertices().name), t = std::to_string(unit.triangles().name),
                      l = std::to_string(unit.lines().name);
    EXPECT_EQ(out.str(), "combined vbo: handles=2\n"
                         "--- begin vbo\n"
                         "vbuf " +
                             v +
                             " sz=48(floats) (= 192bytes) st=6 b=48 c=48\n"
                             "ibuf " +
                             t +
                             " sz=12(= 48bytes) b=12 c=12\n"
                             "ibuf " +
                             l +
                             " sz=16(= 64bytes) b=16 c=16\n"
                             "factors: real : 0.5, 1; optimal :0.5, 1\n"
                             "-- context 4096 (287453957)\n"
                             "entry v[0 4] t[0 6] l[0 8] \n"
                             "-- context 8192 (1)\n"
                             "entry v[4 4] t[6 6] l[8 8] \n"
                             "--- end vbo\n");
    std::vector<std::int32_t> names;
    unit.getBufferNames(names);
    // The order here is vertices, lines, triangles, unlike the dump, which prints the triangles
    // before the lines.
    EXPECT_EQ(names, (std::vector<std::int32_t>{std::stoi(v), std::stoi(l), std::stoi(t)}));
    // Floats and indices are 4 bytes each: 76 * 4 = 304 bytes.
    EXPECT_EQ(unit.getBufferSize(), (16u + 12u + 48u) * 4);
}

// The shaded test program, current, with blue as its diffuse colour and identity matrices.
class DrawingGL : public RenderUnitsGL {
protected:
    void SetUp() override {
        RenderUnitsGL::SetUp();
        program = gltest::buildShadedProgram();
        // glUniform calls act on the current program, so it has to be in use before any uniform is
        // set below.
        glUseProgram(program);
        frame = std::make_unique<renderer::FrameState>(options, rc);
        // The locations have to be chosen before fullLocs can supply them.
        frame->useShaderLocs(renderer::ShaderKind::ShadedFull, program);
        locs = frame->fullLocs();
        frame->setMatrices();
        glUniform4f(locs->diffuseMat, 0, 0, 1, 1);
        glUniform1i(locs->textured, 0);
        // Alpha 0 means no override, so the diffuse blue shows.
        glUniform4f(locs->colorOverride, 0, 0, 0, 0);
        context->clear(0, 0, 0, 1);
    }

    void TearDown() override {
        // The frame state goes while the base fixture is still set up.
        frame.reset();
        glUseProgram(0);
        RenderUnitsGL::TearDown();
    }

    RenderOptions options = gltest::defaultRenderOptions();
    // With identity matrices and 64 x 64 pixels, a coordinate c lands at (c + 1) * 32: -0.5 is
    // pixel 16 and 0.5 is pixel 48.
    RenderContext rc = gltest::identityRenderContext(64, 64);
    GLuint program = 0;
    std::unique_ptr<renderer::FrameState> frame;
    const renderer::ShaderLocsShadedFull* locs = nullptr;
};

const Pixel BLUE{0, 0, 255, 255}, BLACK{0, 0, 0, 255};

TEST_F(DrawingGL, ACombinedUnitDrawsInOneCallWhileItsHandlesAgree) {
    // The test changes these after handing over their addresses, and the unit picks up the new
    // values at the next draw without being told.
    std::uint32_t left = Renderer::ENABLED, right = Renderer::ENABLED;
    GLCombinedVBORenderUnit unit(1, IDENTITY.data(), small(-1, -1, 0, 1), &left, 64);
    ASSERT_TRUE(unit.addEntry(2, IDENTITY.data(), small(0, -1, 1, 1), &right));

    glCallLog().reset();
    unit.renderTriangles(*frame, 0);
    // Both handles have equal bits and adjacent ranges, so one call covers both halves of the
    // picture.
    EXPECT_EQ(glCallLog().count(GLCallId::DrawElements), 1u);
    EXPECT_EQ(context->pixel(16, 32), BLUE);
    EXPECT_EQ(context->pixel(48, 32), BLUE);

    // An override on one handle: entry by entry, and its colour reads back.
    right = Renderer::ENABLED | Renderer::COLOROVERRIDE | 0xFF800000u;
    context->clear(0, 0, 0, 1);
    glCallLog().reset();
    unit.renderTriangles(*frame, 0);
    EXPECT_EQ(glCallLog().count(GLCallId::DrawElements), 2u);
    EXPECT_EQ(context->pixel(16, 32), BLUE);
    // The top three bytes of the bits are red, green and blue: 0xFF800000 gives 255, 128, 0.
    EXPECT_EQ(context->pixel(48, 32), (Pixel{255, 128, 0, 255}));
    // Starts from -1, so a read that wrote nothing could not pass for a reset.
    GLfloat neutral[4] = {-1, -1, -1, -1};
    glGetUniformfv(program, locs->colorOverride, neutral);
    EXPECT_EQ(neutral[3], 0.0f) << "the override is reset after the walk";

    // A handle without ENABLED is not drawn.
    left = 0;
    context->clear(0, 0, 0, 1);
    unit.renderTriangles(*frame, 0);
    EXPECT_EQ(context->pixel(16, 32), BLACK);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(DrawingGL, RelocationMovesCombinedVerticesExactly) {
    std::uint32_t bits = Renderer::ENABLED;
    GLCombinedVBORenderUnit unit(1, IDENTITY.data(), small(-1, -1, -0.5f, -0.5f), &bits, 64);
    // 0.5 is exact in binary, so two moves add up to exactly 1 and the floats can be compared for
    // equality.
    unit.relocateEntries(1, 0.5f, 0, 0);
    unit.relocateEntries(1, 0.5f, 0, 0);
    unit.relocateEntries(7, 5, 5, 5); // a handle the unit does not hold
    const std::vector<float> v = bufferContents<float>(GL_ARRAY_BUFFER, unit.vertices().name, 24);
    EXPECT_EQ(std::vector<float>(v.begin(), v.begin() + 6), (std::vector<float>{0, -1, 0, 0, 0, 1}));
    unit.renderTriangles(*frame, 0);
    // The square now spans (0, -1) to (0.5, -0.5), pixels 32 to 48 by 0 to 16; its old place
    // around (8, 8) is empty.
    EXPECT_EQ(context->pixel(40, 8), BLUE);
    EXPECT_EQ(context->pixel(8, 8), BLACK);
}

TEST_F(DrawingGL, AUniqueUnitDrawsEveryPlacementOfItsMesh) {
    // A unique unit needs the shared flag on. It draws this one mesh once per placement, each with
    // its own matrix, instead of transforming copies of the vertices.
    const auto mesh = std::make_shared<GLMesh>(quad(0, 0, 0.5f, 0.5f), true);
    std::uint32_t a = Renderer::ENABLED, b = Renderer::ENABLED;
    GLUniqueVBORenderUnit unit(mesh);
    // The matrices are temporaries that end with the statement, so the unit has to copy them.
    ASSERT_TRUE(unit.addEntry(1, translation(-1, -1, 0).data(), mesh, &a));
    ASSERT_TRUE(unit.addEntry(1, translation(0, -1, 0).data(), mesh, &a));
    ASSERT_TRUE(unit.addEntry(2, translation(-1, 0, 0).data(), mesh, &b));
    // Being shared is not enough; it must be the very mesh the unit was made with.
    EXPECT_FALSE(unit.addEntry(3, IDENTITY.data(), std::make_shared<GLMesh>(quad(0, 0, 1, 1), true), &a));
    EXPECT_FALSE(unit.addEntry(3, IDENTITY.data(), small(0, 0, 1, 1), &a));
    EXPECT_EQ(unit.contexts().size(), 2u);
    EXPECT_EQ(unit.contexts().at(1).entries.size(), 2u);

    std::vector<std::int32_t> names;
    unit.getBufferNames(names);
    EXPECT_TRUE(names.empty()) << "not uploaded yet";
    // Asking for the size uploads the mesh: 4 * 6 floats, 8 line and 6 triangle indices, 152
    // bytes. That is why names are there afterwards and not before.
    EXPECT_EQ(unit.getBufferSize(), (24u + 8u + 6u) * 4);
    EXPECT_FALSE(mesh->data) << "the CPU copy goes with the upload";
    unit.getBufferNames(names);
    EXPECT_EQ(names.size(), 3u);

    glCallLog().reset();
    unit.renderTriangles(*frame, 0);
    // One call per placement: two for handle 1 and one for handle 2.
    EXPECT_EQ(glCallLog().count(GLCallId::DrawElements), 3u);
    EXPECT_EQ(context->pixel(8, 8), BLUE);  // (-1, -1) to (-0.5, -0.5)
    EXPECT_EQ(context->pixel(40, 8), BLUE); // (0, -1)
    EXPECT_EQ(context->pixel(8, 40), BLUE); // (-1, 0)
    EXPECT_EQ(context->pixel(40, 40), BLACK);
    // Between the first two placements, which cover x pixels 0 to 16 and 32 to 48.
    EXPECT_EQ(context->pixel(24, 8), BLACK);
    // The matrix uniforms are the frame's again afterwards.
    std::array<float, 16> mv{};
    glGetUniformfv(program, locs->modelViewMatrix, mv.data());
    EXPECT_EQ(mv, IDENTITY);

    // Relocating premultiplies: twice by 0.5 equals once by 1.
    unit.relocateEntries(2, 0.5f, 0, 0);
    unit.relocateEntries(2, 0.5f, 0, 0);
    // From x = -1, two moves by 0.5 lead to 0, which leaves the identity matrix.
    EXPECT_EQ(unit.contexts().at(2).entries[0], translation(0, 0, 0));
    std::ostringstream out;
    unit.dump(out);
    EXPECT_EQ(out.str(), "unique vbo: contexts=2 meshid=" + std::to_string(mesh->id) + "\n");
    // Removes both placements of handle 1; handle 2 is still there, hence false.
    EXPECT_FALSE(unit.disposeEntries(1));
    EXPECT_TRUE(unit.disposeEntries(2));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

} // namespace
