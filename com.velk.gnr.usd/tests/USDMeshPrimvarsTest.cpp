// Normals and UV sets of decoded meshes: interpolations and index lists in corner order, for
// right- and left-handed meshes, the normal transform, and the UV primvars' types.
#include "USDTestSupport.h"

#include "decoder/USDDecoder.h"
#include "decoder/USDMeshPrimvars.h"

#include "gnrx/Geometry.h"
#include "gnrx/Mesh.h"
#include "gnrx/MeshBuilder.h"

#include "usdl/Stage.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using Indices = std::vector<std::uint32_t>;

// Runs the whole decoder on USD text held in memory and returns the first mesh of the first
// decoded content. The text must yield a geometry with at least one mesh: at() throws on an empty
// list, which fails the calling test. The returned pointer shares ownership, so the mesh outlives
// the local results.
std::shared_ptr<gnrx::Mesh> decodeOne(const std::string& text, std::wstring& warnings) {
    usdtest::ensureRuntime();
    const usdtest::ScopedTempDirectory tmp;
    std::vector<std::shared_ptr<gnrx::Content>> results;
    std::istringstream in(text);
    USDDecoder().decode(results, in, nullptr, L"scene.usda", nullptr, warnings);
    const auto geometry = std::dynamic_pointer_cast<gnrx::Geometry>(results.at(0));
    return geometry->getMeshes().at(0);
}

// All normal indices of the mesh, face after face.
Indices normalIndices(const gnrx::Mesh& mesh) {
    Indices all;
    // A face with no normal indices adds nothing, so a mesh whose normals were dropped gives an
    // empty list. The tests below rely on that to recognise ignored normals.
    for (std::uint32_t f = 0; f < mesh.getFaceCount(); ++f) {
        const std::uint32_t* indices = mesh.getFaceVertexNormalIndices(f);
        all.insert(all.end(), indices, indices + mesh.getFaceVertexNormalCount(f));
    }
    return all;
}

Indices uvIndices(const gnrx::Mesh& mesh, std::uint32_t uvSet) {
    Indices all;
    // A set number past the end reads as an empty list instead of being asked of the mesh, so the
    // UV test can probe a fixed range of sets whatever the builder produced.
    if (uvSet >= mesh.getUVSetsCount())
        return all;
    for (std::uint32_t f = 0; f < mesh.getFaceCount(); ++f) {
        const std::uint32_t* indices = mesh.getFaceUVIndices(f, uvSet);
        all.insert(all.end(), indices, indices + mesh.getFaceUVCount(f, uvSet));
    }
    return all;
}

// One face with four corners, listed in point order, so corner number and point number agree and
// per-corner and per-point data get the same indices.
const std::string QUAD = "    point3f[] points = [(0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0)]\n"
                         "    int[] faceVertexCounts = [4]\n    int[] faceVertexIndices = [0, 1, 2, 3]\n";
// The same square split along the diagonal from point 0 to point 2. Two faces are needed to tell
// one value per face from one value for the whole mesh.
const std::string TRIANGLES = "    point3f[] points = [(0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0)]\n"
                              "    int[] faceVertexCounts = [3, 3]\n    int[] faceVertexIndices = [0, 1, 2, 0, 2, 3]\n";
// Four different vectors, one for each point or corner of QUAD.
const std::string FOUR_NORMALS = "[(0, 0, 1), (0, 1, 0), (1, 0, 0), (0, 0, -1)]";

// Wraps the body in a layer whose only prim is the mesh /m, the path that the expected warnings
// name. Body and xform are pasted in unchanged, so each must end with a line break. Without the
// orientation line USD falls back to right-handed.
std::string layer(const std::string& body, bool leftHanded, const std::string& xform = "") {
    return "#usda 1.0\n(\n    metersPerUnit = 1\n)\ndef Mesh \"m\"\n{\n" + body +
           (leftHanded ? "    uniform token orientation = \"leftHanded\"\n" : "") + xform + "}\n";
}

// Decodes each body twice, once per orientation. A left-handed face has its corners reversed, so
// its normal indices must be reversed with them or the normals would land on the wrong corners.
TEST(USDMeshNormals, InterpolationsInCornerOrder) {
    struct Case {
        std::string name;
        std::string body;
        // Expected normal indices, one per corner, for the right-handed and the left-handed
        // decoding of the same body.
        Indices right, left;
    };
    // In the indexed case the list 2, 3, 0, 1 is kept for right-handed meshes and read backwards
    // as 1, 0, 3, 2 for left-handed ones. Uniform repeats the face number on its three corners,
    // and constant repeats 0, so reversing inside a face changes neither. The vertex case gives no
    // interpolation because USD's fallback for the normals attribute is vertex. Two indices for
    // four corners, or an empty array, leave the mesh without normals.
    const Case cases[] = {
        {"faceVarying primvar",
         QUAD + "    normal3f[] primvars:normals = " + FOUR_NORMALS +
             " (\n        interpolation = \"faceVarying\"\n    )\n",
         {0, 1, 2, 3},
         {3, 2, 1, 0}},
        {"indexed faceVarying",
         QUAD + "    normal3f[] primvars:normals = " + FOUR_NORMALS +
             " (\n        interpolation = \"faceVarying\"\n    )\n"
             "    int[] primvars:normals:indices = [2, 3, 0, 1]\n",
         {2, 3, 0, 1},
         {1, 0, 3, 2}},
        {"vertex attribute", QUAD + "    normal3f[] normals = " + FOUR_NORMALS + "\n", {0, 1, 2, 3}, {3, 2, 1, 0}},
        {"uniform",
         TRIANGLES + "    normal3f[] normals = [(0, 0, 1), (0, 1, 0)] (\n        interpolation = "
                     "\"uniform\"\n    )\n",
         {0, 0, 0, 1, 1, 1},
         {0, 0, 0, 1, 1, 1}},
        {"constant",
         TRIANGLES + "    normal3f[] primvars:normals = [(0, 0, 1)] (\n        interpolation = "
                     "\"constant\"\n    )\n",
         {0, 0, 0, 0, 0, 0},
         {0, 0, 0, 0, 0, 0}},
        {"index list too short",
         QUAD + "    normal3f[] primvars:normals = " + FOUR_NORMALS +
             " (\n        interpolation = \"faceVarying\"\n    )\n"
             "    int[] primvars:normals:indices = [0, 1]\n",
         {},
         {}},
        {"empty normals", QUAD + "    normal3f[] normals = []\n", {}, {}},
    };
    for (const Case& c : cases) {
        for (const bool left : {false, true}) {
            SCOPED_TRACE(c.name + (left ? " left-handed" : " right-handed"));
            std::wstring warnings;
            const auto mesh = decodeOne(layer(c.body, left), warnings);
            // This holds for the last two cases as well: their normals are dropped without a
            // message.
            EXPECT_EQ(warnings, L"");
            EXPECT_EQ(normalIndices(*mesh), left ? c.left : c.right);
        }
    }
}

// Normals need the inverse transpose to stay perpendicular under uneven scaling. A scale of 2 in x
// turns (1, 1, 0) into (0.5, 1, 0), whose length is about 1.118, giving (0.447, 0.894, 0) after
// normalising. Using the plain matrix would swap the two values.
TEST(USDMeshNormals, TransformedByTheInverseTranspose) {
    // The op has to be listed in xformOpOrder, since USD ignores transform ops that are not.
    const std::string scaleX = "    double3 xformOp:scale = (2, 1, 1)\n"
                               "    uniform token[] xformOpOrder = [\"xformOp:scale\"]\n";
    std::wstring warnings;
    const auto mesh = decodeOne(
        layer(QUAD + "    normal3f[] normals = [(1, 1, 0), (1, 0, 0), (1, 0, 0), (1, 0, 0)]\n", false, scaleX),
        warnings);
    EXPECT_EQ(warnings, L"");
    const std::vector<double>& n = mesh->getVertexNormalsCoords();
    // Stops the test before the reads below could run past the end of a shorter array.
    ASSERT_GE(n.size(), 6u);
    EXPECT_NEAR(n[0], 0.4472136, 1e-6);
    EXPECT_NEAR(n[1], 0.8944272, 1e-6);
    EXPECT_NEAR(n[2], 0.0, 1e-9);
    // The second normal (1, 0, 0) shrinks to (0.5, 0, 0) and must come back at length 1.
    EXPECT_NEAR(n[3], 1.0, 1e-9);

    // A zero normal makes the builder drop the mesh's normals.
    const auto zero = decodeOne(
        layer(QUAD + "    normal3f[] normals = [(0, 0, 0), (1, 0, 0), (1, 0, 0), (1, 0, 0)]\n", false), warnings);
    EXPECT_TRUE(normalIndices(*zero).empty());

    // A zero scale in z makes the matrix singular, so there is no inverse to transform normals
    // with.
    const std::string flat = "    double3 xformOp:scale = (1, 1, 0)\n"
                             "    uniform token[] xformOpOrder = [\"xformOp:scale\"]\n";
    // A string of its own, so the comparison sees the message of this decoding alone.
    std::wstring singular;
    const auto flattened =
        decodeOne(layer(QUAD + "    normal3f[] normals = " + FOUR_NORMALS + "\n", false, flat), singular);
    EXPECT_EQ(singular, L"Encountered singular xform for normals, ignoring normals at /m");
    EXPECT_TRUE(normalIndices(*flattened).empty());
}

// UV sets from bindings: read straight from a stage's mesh into a builder with the mesh's faces.
TEST(USDMeshUVSets, BindingsSelectPrimvarsByTypeAndInterpolation) {
    usdtest::ensureRuntime();
    const usdtest::ScopedTempDirectory tmp;
    const std::filesystem::path path = tmp.dir() / "uv.usda";
    // The primvars differ in what decides their fate: st has a reversed index list, vert has none,
    // st3 carries a third component, vary has an interpolation that is refused, and flat holds
    // scalars. The layer is right-handed throughout; handedness is varied later through the
    // argument of readUVSets.
    usdtest::writeFile(
        path, layer(QUAD + "    texCoord2f[] primvars:st = [(0, 0), (1, 0), (1, 1), (0, 1)] (\n"
                           "        interpolation = \"faceVarying\"\n    )\n"
                           "    int[] primvars:st:indices = [3, 2, 1, 0]\n"
                           "    texCoord2f[] primvars:vert = [(0, 0), (1, 0), (1, 1), (0, 1)] (\n"
                           "        interpolation = \"vertex\"\n    )\n"
                           "    texCoord3f[] primvars:st3 = [(0.5, 0.25, 9), (1, 0, 9), (1, 1, 9), (0, 1, 9)] (\n"
                           "        interpolation = \"faceVarying\"\n    )\n"
                           "    texCoord2f[] primvars:vary = [(0, 0), (1, 0), (1, 1), (0, 1)] (\n"
                           "        interpolation = \"varying\"\n    )\n"
                           "    float[] primvars:flat = [0, 1, 2, 3] (\n        interpolation = \"vertex\"\n    )\n",
                    false));
    const usdl::UsdStageRefPtr stage = usdl::UsdStage::Open(path.string());
    // The stage is dereferenced on the next line, so a failed open has to end the test here.
    ASSERT_TRUE(stage != nullptr);
    const usdl::UsdGeomMesh mesh(stage->GetPrimAtPath(usdl::SdfPath("/m")));
    struct Case {
        std::string name;
        std::vector<UVSetBinding> bindings;
        bool leftHanded;
        // Expected corner indices by UV set number. A set that is not listed must come out empty.
        std::map<std::uint32_t, Indices> uvs;
        std::wstring warnings;
    };
    const auto binding = [](std::uint32_t set, const char* name) { return UVSetBinding{set, usdl::TfToken(name)}; };
    // For st the index list 3, 2, 1, 0 is taken as it stands, and the left-handed reversal turns
    // it into 0, 1, 2, 3; vert goes the other way. Binding sets 0 and 5 leaves 1 to 4 empty. Each
    // refused binding adds one message, joined by line breaks with none at the end, and a missing
    // primvar gets the same message as a scalar one. The empty name leaves two spaces in its
    // message.
    const Case cases[] = {
        {"st on 0 and a second primvar on 5",
         {binding(0, "st"), binding(5, "vert")},
         false,
         {{0, {3, 2, 1, 0}}, {5, {0, 1, 2, 3}}},
         L""},
        {"left-handed", {binding(0, "st"), binding(5, "vert")}, true, {{0, {0, 1, 2, 3}}, {5, {3, 2, 1, 0}}}, L""},
        {"texCoord3f", {binding(1, "st3")}, false, {{1, {0, 1, 2, 3}}}, L""},
        {"varying refused",
         {binding(0, "vary")},
         false,
         {},
         L"Encountered unsupported UV interpolation varying for primvar vary at mesh /m, ignoring UVs."},
        {"scalar and missing primvars",
         {binding(0, "flat"), binding(1, "none"), binding(2, "")},
         false,
         {},
         L"Encountered invalid element size for UV primvar flat on mesh /m, ignoring UVs.\n"
         L"Encountered invalid element size for UV primvar none on mesh /m, ignoring UVs.\n"
         L"Encountered invalid element size for UV primvar  on mesh /m, ignoring UVs."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::wstring warnings;
        const std::wstring key = L"uv.usda";
        // Carries the warnings string into readUVSets, which has no parameter of its own for it.
        USDDecodeContext context(key, nullptr, nullptr, warnings);
        gnrx::MeshBuilder builder;
        const double points[] = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
        // The count is in doubles, not points: four points of three coordinates.
        builder.addVertexCoords(points, 12);
        const std::size_t face = builder.addFace();
        // The face is built in the order the UV indices will arrive in: 3, 2, 1, 0 when
        // left-handed.
        for (std::uint32_t i = 0; i < 4; ++i)
            builder.addFaceVertexIndex(face, c.leftHanded ? 3 - i : i);
        // Face counts and indices are passed in the layer's order even for the left-handed case,
        // because the flag alone makes readUVSets reverse the corners.
        readUVSets(builder, context, mesh, {4}, {0, 1, 2, 3}, c.bindings, c.leftHanded);
        const auto built = builder.createShared();
        EXPECT_EQ(warnings, c.warnings);
        // Covers sets 0 to 5, where 5 is the highest number bound, so UVs written to a wrong set
        // show up too.
        for (std::uint32_t set = 0; set < 6; ++set) {
            const auto expected = c.uvs.find(set);
            EXPECT_EQ(uvIndices(*built, set), expected != c.uvs.end() ? expected->second : Indices{}) << "set " << set;
        }
        // Only two components are kept: four coordinates give 8 values, where keeping the 9s would
        // give 12.
        if (c.name == "texCoord3f") {
            const std::vector<double>& uv = built->getUVCoords(1);
            ASSERT_EQ(uv.size(), 8u);
            EXPECT_EQ(uv[0], 0.5);
            EXPECT_EQ(uv[1], 0.25);
        }
    }
}

} // namespace
