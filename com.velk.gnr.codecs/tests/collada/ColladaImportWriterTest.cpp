// The import writer's conversions on objects built directly, for what the loader never delivers
// from a document: index lists shorter than their primitive, UV lists of several sets, and a
// texture whose sampler index lies past the samplers.

#include "ObjExportSupport.h"
#include "collada/OCDAEImportWriter.h"

#include "gnrx/Material.h"

#include <COLLADAFWColor.h>
#include <COLLADAFWEffect.h>
#include <COLLADAFWEffectCommon.h>
#include <COLLADAFWMesh.h>
#include <COLLADAFWTriangles.h>

#include <gtest/gtest.h>

namespace {

using collada::OCDAEImportWriter;

// Hands OpenCOLLADA objects built in memory straight to the import writer's conversion functions
// and checks what they leave behind. A test that converts makes its own OCDAEImportWriter, sets
// its pass to 1, converts a mesh or an effect and then reads the writer's public containers:
// geometries, effects and warnings. The helper mesh() supplies the geometry, with index lists that
// need not agree with the face count. The fixture insists on a running runtime before a test body
// starts. The last test needs no writer and works on a warning collector alone.
class ColladaImportWriter : public testing::Test {
protected:
    void SetUp() override {
        if (!objtest::World::get().running())
            GTEST_FAIL() << objtest::World::get().whyNotRunning();
    }
};

// The third part of the key is fixed at 0, so two ids differ only by their class and object
// number.
COLLADAFW::UniqueId id(COLLADAFW::ClassId classId, COLLADAFW::ObjectId object) {
    return COLLADAFW::UniqueId(classId, object, 0);
}

// A mesh with the four corners of the unit square and one triangles primitive of `faces` faces
// whose lists are given.
std::unique_ptr<COLLADAFW::Mesh> mesh(std::size_t faces, const std::vector<unsigned>& positions,
                                      const std::vector<unsigned>& normals,
                                      const std::vector<std::pair<std::size_t, std::vector<unsigned>>>& uvs) {
    // The corners, the normal and the UV pairs are the same for every caller. Only the index lists
    // and the face count vary, so a result can be traced back to the lists passed in.
    auto m = std::make_unique<COLLADAFW::Mesh>(id(COLLADAFW::COLLADA_TYPE::GEOMETRY, 1));
    COLLADAFW::FloatArray values;
    for (float v : {0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 1.f, 1.f, 0.f, 0.f, 1.f, 0.f})
        values.append(v);
    m->getPositions().appendValues(values, "p", 3);
    values.releaseMemory(); // the model's arrays free their memory only when told
    COLLADAFW::FloatArray normal;
    for (float v : {0.f, 0.f, 1.f})
        normal.append(v);
    m->getNormals().appendValues(normal, "n", 3);
    normal.releaseMemory();
    // Eight numbers with stride 2 make four UV pairs, one per corner. Every UV list indexes this
    // one pool, whichever set it belongs to.
    COLLADAFW::FloatArray uv;
    for (float v : {0.f, 0.f, 1.f, 0.f, 1.f, 1.f, 0.f, 1.f})
        uv.append(v);
    m->getUVCoords().appendValues(uv, "uv", 2);
    uv.releaseMemory();
    auto* t = new COLLADAFW::Triangles(id(COLLADAFW::COLLADA_TYPE::PRIMITIVE_ELEMENT, 1));
    // The face count is stored apart from the lists, which is how a primitive can claim 2 faces
    // while holding only 5 position indices.
    t->setFaceCount(faces);
    for (unsigned p : positions)
        t->getPositionIndices().append(p);
    for (unsigned n : normals)
        t->getNormalIndices().append(n);
    for (const auto& [set, indices] : uvs) {
        auto* list = new COLLADAFW::IndexList();
        list->setSetIndex(set);
        for (unsigned i : indices)
            list->getIndices().append(i);
        t->getUVCoordIndicesArray().append(list);
    }
    m->getMeshPrimitives().append(t);
    return m;
}

// The shortest list decides how many faces survive, counted in whole triangles: 5 positions give 1
// face, 4 normals give 1, and a UV list of 2 indices gives 0 even though the positions would be
// enough for 2.
TEST_F(ColladaImportWriter, ShortIndexListsEndTheirPrimitive) {
    struct Case {
        const char* what;
        std::vector<unsigned> positions, normals;
        std::vector<std::pair<std::size_t, std::vector<unsigned>>> uvs;
        std::size_t faces;
    };
    const Case cases[] = {
        {"whole", {0, 1, 2, 0, 2, 3}, {}, {{0, {0, 1, 2, 0, 2, 3}}}, 2},
        {"positions short", {0, 1, 2, 0, 2}, {}, {}, 1},
        {"normals short", {0, 1, 2, 0, 2, 3}, {0, 0, 0, 0}, {}, 1},
        {"second UV list short", {0, 1, 2, 0, 2, 3}, {}, {{0, {0, 1, 2, 0, 2, 3}}, {1, {0, 1}}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OCDAEImportWriter writer(L"m.dae", nullptr, nullptr);
        writer.pass = 1;
        const auto m = mesh(2, c.positions, c.normals, c.uvs);
        collada::convertGeometry(writer, *m);
        ASSERT_EQ(writer.geometries.size(), 1u);
        const collada::GeometryRecord& record = writer.geometries.begin()->second;
        // With no face left the record still exists, but its mesh builder refuses to make a mesh,
        // so the check is for an exception instead of a count.
        if (c.faces == 0)
            EXPECT_THROW(gnrx::MeshBuilder(record.meshBuilder).createShared(), std::exception);
        else
            EXPECT_EQ(gnrx::MeshBuilder(record.meshBuilder).createShared()->getFaceCount(), c.faces);
        // Testing for an empty list first keeps the index 0 valid in the "whole" case, where no
        // warning is expected.
        const bool warned = !writer.warnings.messages.empty() &&
                            writer.warnings.messages[0] == L"COLLADA Reader: ignored faces beyond the index lists";
        EXPECT_EQ(warned, c.faces != 2);
        for (const auto& list : record.groups.at(0).uvLists)
            EXPECT_EQ(list.size(), 3 * c.faces); // no pair of a dropped face
    }
}

TEST_F(ColladaImportWriter, UVListsAreMappedBySet) {
    OCDAEImportWriter writer(L"m.dae", nullptr, nullptr);
    writer.pass = 1;
    // The first list carries set 1 and the second set 0, so list order and set number disagree on
    // purpose. The set map must then lead 0 to list 1 and 1 to list 0, while the lists themselves
    // stay in their original order.
    const auto m = mesh(1, {0, 1, 2}, {}, {{1, {3, 2, 1}}, {0, {0, 1, 2}}});
    collada::convertGeometry(writer, *m);
    const collada::MaterialGroup& group = writer.geometries.begin()->second.groups.at(0);
    EXPECT_EQ(group.setMap, (std::map<std::uint64_t, std::uint32_t>{{0, 1}, {1, 0}}));
    using Pairs = std::vector<std::pair<std::uint32_t, std::uint32_t>>;
    EXPECT_EQ(group.uvLists.at(0), (Pairs{{0, 3}, {0, 2}, {0, 1}}));
    EXPECT_EQ(group.uvLists.at(1), (Pairs{{0, 0}, {0, 1}, {0, 2}}));
    EXPECT_EQ(writer.geometries.begin()->second.uvCoords, (std::vector<double>{0, 0, 1, 0, 1, 1, 0, 1}));
}

TEST_F(ColladaImportWriter, SamplerPastTheSamplersLeavesTheEffectUnfiled) {
    OCDAEImportWriter writer(L"m.dae", nullptr, nullptr);
    writer.pass = 1;
    COLLADAFW::Effect effect(id(COLLADAFW::COLLADA_TYPE::EFFECT, 7));
    auto* common = new COLLADAFW::EffectCommon();
    common->getDiffuse().setType(COLLADAFW::ColorOrTexture::TEXTURE);
    common->getDiffuse().getTexture().setSamplerId(0); // equal to the number of samplers
    effect.getCommonEffects().append(common);
    // The exception does not leave the conversion: it returns false, files no effect and turns the
    // exception's text into a warning.
    EXPECT_FALSE(collada::convertEffect(writer, effect));
    EXPECT_TRUE(writer.effects.empty());
    ASSERT_EQ(writer.warnings.messages.size(), 1u);
    const std::wstring& message = writer.warnings.messages[0];
    // Searching backwards from position 0 makes this a prefix test. The text between the quotes is
    // left open.
    EXPECT_EQ(message.rfind(L"caught exception while processing effect '", 0), 0u);
    EXPECT_NE(message.find(L"': samplerID is out of range, COLLADA structure is invalid"), std::wstring::npos);

    // No common profile at all.
    COLLADAFW::Effect bare(id(COLLADAFW::COLLADA_TYPE::EFFECT, 8));
    EXPECT_FALSE(collada::convertEffect(writer, bare));
    // The same writer is used again, so its warnings add up and the new one is at index 1.
    ASSERT_EQ(writer.warnings.messages.size(), 2u);
    EXPECT_NE(writer.warnings.messages[1].find(L"': illegal number of effects."), std::wstring::npos);
}

TEST_F(ColladaImportWriter, OpacityColourBeyondOneIsRefused) {
    OCDAEImportWriter writer(L"m.dae", nullptr, nullptr);
    writer.pass = 1;
    COLLADAFW::Effect effect(id(COLLADAFW::COLLADA_TYPE::EFFECT, 7));
    auto* common = new COLLADAFW::EffectCommon();
    common->getOpacity().setType(COLLADAFW::ColorOrTexture::COLOR);
    common->getOpacity().getColor().set(2, 2, 2, 1);
    effect.getCommonEffects().append(common);
    // Unlike the sampler case, a bad opacity does not cost the whole effect: the conversion
    // succeeds and only the value is dropped.
    EXPECT_TRUE(collada::convertEffect(writer, effect));
    EXPECT_EQ(writer.warnings.messages,
              std::vector<std::wstring>{L"COLLADA Reader: ignored invalid opacity value 1.999892"});
    const auto material = writer.effects.begin()->second.materialBuilder->createShared();
    // The expected opacity comes from an untouched builder, so the test holds whatever the default
    // is.
    EXPECT_EQ(material->opacity(), gnrx::MaterialBuilder().createShared()->opacity());
}

// The second report of UNRESOLVED_NODE adds nothing, and the first keeps its place ahead of "x".
// Another kind is still reported afterwards, so the suppression works by kind.
TEST_F(ColladaImportWriter, OnceKindsAreReportedOnce) {
    collada::WarningCollector warnings;
    warnings.report(collada::WarningCollector::UNRESOLVED_NODE);
    warnings.add(L"x");
    warnings.report(collada::WarningCollector::UNRESOLVED_NODE);
    warnings.report(collada::WarningCollector::UNBOUND_TEXCOORDS);
    EXPECT_EQ(warnings.messages,
              (std::vector<std::wstring>{
                  L"COLLADA Reader: could not resolve one or more node references, asset may be incomplete", L"x",
                  L"Ignored some texture coordinate bindings because of missing texture definitions."}));
}

} // namespace
