// Layers written for real OpenUSD: the usdcheck run (testing/usdcheck) keeps the files of the
// UsdCheck tests, opens each folder with OpenUSD and writes its flattened stages beside them; the
// UsdCheckRoundTrip tests then read OpenUSD's output back. Without the run, the UsdCheck tests
// read their files with the layer's own reader and the round trips are skipped.

#include "usdl/PrimRange.h"
#include "usdl/Schemas.h"
#include "usdl/Stage.h"
#include "usdl/UsdaReader.h"
#include "usdl/UsdaWriter.h"

#include "gnrtest/KeptFolder.h"
#include "gnrtest/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>

namespace {

using namespace usdl;

// Names the environment variable with the output folder. The writing tests and flattened both go
// through it, so they agree on the place.
constexpr const char* OUTPUT = "GNR_USDCHECK_OUTPUT";

// Reads raw bytes, with no line ending translated; a file that cannot be opened gives an empty
// string.
std::string fileText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Makes an empty file for an asset path to point at, with its folders. Opening truncates, so an
// existing file loses its content.
void touch(const std::filesystem::path& path) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << "";
}

// The output folder of a UsdCheck test, by the test's name.
gnrtest::KeptFolder checkFolder() {
    // The test info is null outside a running test, so this must be called from within one.
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The folder name is the fixed prefix and the test's own name, such as UsdCheck.PlainLayer.
    // flattened builds the same name from its argument, so renaming a UsdCheck test means changing
    // the string in its round trip too.
    return gnrtest::KeptFolder(OUTPUT, std::string("UsdCheck.") + info->name());
}

// OpenUSD's flattened stage of a root layer that a UsdCheck test wrote, or nothing outside the
// usdcheck run.
std::optional<SdfLayerData> flattened(const std::string& test, const std::string& root) {
    const char* out = std::getenv(OUTPUT);
    // Both variables are needed: an output folder alone says that files are kept, not that
    // flattened stages have been written beside them.
    if (out == nullptr || std::getenv("GNR_USDCHECK_FLATTENED") == nullptr)
        return std::nullopt;
    // For "PlainLayer" and "plain.usda" this is UsdCheck.PlainLayer/flattened/plain.usda below the
    // output folder.
    const std::filesystem::path file = std::filesystem::path(out) / ("UsdCheck." + test) / "flattened" / root;
    // Once the run is on, a missing file is an error and not a reason to skip; otherwise a failed
    // flattening would look like a skipped test.
    if (!std::filesystem::exists(file))
        throw std::runtime_error(file.string() + ": not flattened");
    return readUsda(fileText(file), file.string());
}

// Mixes what the writer has to treat specially: both escaped characters, a newline that forces
// triple quotes, a tab, and UTF-8 sequences of two and four bytes.
const std::string SPECIAL_TEXT = "quote \" backslash \\ newline \n tab \t \xc3\xa9 \xf0\x9f\x98\x80";

// Authors every operation the encoder uses into one layer (its reference and texture beside it).
UsdStageRefPtr authorEverything(const std::filesystem::path& folder) {
    // The referenced layer is saved first, so that it is on disk when the main layer refers to it.
    const UsdStageRefPtr other = UsdStage::CreateNew((folder / "other.usda").string());
    UsdGeomXform::Define(other, SdfPath("/thing"));
    other->Save();
    // The @ in the name forces the asset path into its three-@ form.
    touch(folder / "te@x.png");

    const UsdStageRefPtr stage = UsdStage::CreateNew((folder / "authored.usda").string());
    EXPECT_TRUE(UsdGeomSetStageMetersPerUnit(stage, 0.01));
    const UsdGeomXform root = UsdGeomXform::Define(stage, SdfPath("/root"));
    EXPECT_TRUE(UsdModelAPI(root.GetPrim()).SetKind(TfToken("component")));
    GfMatrix4d matrix;
    // With USD's row vectors the translation is in row 3. The round trip builds the same matrix
    // again, so the two places must change together.
    matrix[3] = {5, 6.5, -7, 1};
    EXPECT_TRUE(root.MakeMatrixXform().Set(matrix));

    const UsdPrim instance = stage->DefinePrim(SdfPath("/root/parts/instance"), TfToken("Xform"));
    EXPECT_TRUE(instance.SetInstanceable(true));
    EXPECT_TRUE(instance.GetReferences().AddReference("other.usda", SdfPath("/thing")));

    const UsdGeomMesh mesh = UsdGeomMesh::Define(stage, SdfPath("/root/mesh"));
    // A square of four points, cut into the triangles 0 1 2 and 0 2 3. The counts 3 and 3 add up
    // to the six indices, and the 4 passed to the validation is the number of points, which each
    // index must stay below.
    const VtArray<std::int32_t> indices{0, 1, 2, 0, 2, 3};
    const VtArray<std::int32_t> counts{3, 3};
    std::string reason;
    EXPECT_TRUE(UsdGeomMesh::ValidateTopology(indices, counts, 4, &reason)) << reason;
    EXPECT_TRUE(mesh.CreateSubdivisionSchemeAttr().Set(VtValue(TfToken("none"))));
    EXPECT_TRUE(
        mesh.CreatePointsAttr().Set(VtValue(VtArray<GfVec3f>{{{0, 0, 0}}, {{1, 0, 0}}, {{1, 1, 0}}, {{0, 1, 0.1f}}})));
    // Face-varying means one normal per face corner, so six are needed for two triangles although
    // there are four points.
    EXPECT_TRUE(mesh.CreateNormalsAttr().Set(VtValue(VtArray<GfVec3f>(6, GfVec3f{{0, 0, 1}}))));
    EXPECT_TRUE(mesh.SetNormalsInterpolation(TfToken("faceVarying")));
    EXPECT_TRUE(mesh.CreateFaceVertexIndicesAttr().Set(VtValue(indices)));
    EXPECT_TRUE(mesh.CreateFaceVertexCountsAttr().Set(VtValue(counts)));
    // The minimum and maximum corner of the points; 0.1 comes from the last point's height.
    EXPECT_TRUE(mesh.CreateExtentAttr().Set(VtValue(VtArray<GfVec3f>{{{0, 0, 0}}, {{1, 1, 0.1f}}})));
    const UsdGeomPrimvar uv =
        UsdGeomPrimvarsAPI(mesh.GetPrim())
            .CreatePrimvar(TfToken("uv0"), SdfValueTypeNames->TexCoord2fArray, TfToken("faceVarying"));
    // Four distinct coordinates, spread over the six face corners by the indices set next.
    EXPECT_TRUE(uv.Set(VtValue(VtArray<GfVec2f>{{{0, 0}}, {{1, 0}}, {{1, 1}}, {{0, 1}}})));
    EXPECT_TRUE(uv.SetIndices({0, 1, 2, 0, 2, 3}));

    const UsdShadeMaterial material = UsdShadeMaterial::Define(stage, SdfPath("/root/Looks/mat"));
    const UsdShadeShader shader = UsdShadeShader::Define(stage, SdfPath("/root/Looks/mat/surface"));
    shader.CreateIdAttr(TfToken("UsdPreviewSurface"));
    EXPECT_TRUE(shader.CreateInput(TfToken("roughness"), SdfValueTypeNames->Float).Set(VtValue(0.1f)));
    const UsdShadeShader texture = UsdShadeShader::Define(stage, SdfPath("/root/Looks/mat/texture"));
    texture.CreateIdAttr(TfToken("UsdUVTexture"));
    EXPECT_TRUE(texture.CreateInput(TfToken("file"), SdfValueTypeNames->Asset).Set(VtValue(SdfAssetPath{"te@x.png"})));
    EXPECT_TRUE(shader.CreateInput(TfToken("diffuseColor"), SdfValueTypeNames->Color3f)
                    .ConnectToSource(texture.GetPrim(), TfToken("rgb")));
    // The material's own surface output takes its value from the shader's output, which is created
    // in the same statement. The round trip looks for this as a connection to
    // /root/Looks/mat/surface.outputs:surface.
    EXPECT_TRUE(material.CreateSurfaceOutput().ConnectToSource(
        shader.CreateOutput(TfToken("surface"), SdfValueTypeNames->Token)));
    const UsdShadeMaterialBindingAPI binding(mesh.GetPrim());
    // The numbers are faces, not points: both triangles. The subset becomes the child prim
    // /root/mesh/front and gets its own binding before the mesh gets one.
    const UsdPrim subset = binding.CreateMaterialBindSubset(TfToken("front"), {0, 1});
    EXPECT_TRUE(UsdShadeMaterialBindingAPI(subset).Bind(material));
    EXPECT_TRUE(binding.Bind(material));

    // Defined without a type, so no schema says which attributes belong here and any name and
    // value type can be tried.
    const UsdPrim values = stage->DefinePrim(SdfPath("/root/values"));
    // Attributes are custom and varying unless the call says otherwise, as it does for "wide". The
    // name is added to a failure message because all calls share this one expectation.
    const auto set = [&](const char* name, const SdfValueTypeName& type, const VtValue& value, bool custom = true,
                         SdfVariability variability = SdfVariability::VARYING) {
        EXPECT_TRUE(values.CreateAttribute(TfToken(name), type, custom, variability).Set(value)) << name;
    };
    const float inf = std::numeric_limits<float>::infinity();
    set("floats", SdfValueTypeNames->FloatArray, VtValue(VtArray<float>{0.1f, 1e-30f, -0.0f, inf, -inf}));
    set("notANumber", SdfValueTypeNames->Float, VtValue(std::numeric_limits<float>::quiet_NaN()));
    set("wide", SdfValueTypeNames->Double, VtValue(16777217.0), false, SdfVariability::UNIFORM);
    set("text", SdfValueTypeNames->String, VtValue(SPECIAL_TEXT));
    set("texts", SdfValueTypeNames->StringArray, VtValue(VtArray<std::string>{SPECIAL_TEXT, "", "'"}));
    set("asset", SdfValueTypeNames->Asset, VtValue(SdfAssetPath{"te@x.png"}));
    EXPECT_TRUE(
        values.CreateRelationship(TfToken("targets")).SetTargets({SdfPath("/root/mesh"), SdfPath("/root/Looks/mat")}));
    // Saved before returning, as the caller reads the file back and the usdcheck run opens it.
    stage->Save();
    return stage;
}

TEST(UsdCheck, EveryAuthoringOperation) {
    const gnrtest::KeptFolder folder = checkFolder();
    const UsdStageRefPtr stage = authorEverything(folder.path());
    const std::string path = (folder / "authored.usda").string();
    // Both sides are compared as text because the layer holds a NaN, which does not equal itself
    // as a number while its text "nan" does.
    EXPECT_EQ(writeUsda(readUsda(fileText(path), path)), writeUsda(stage->GetRootLayer()->data()));
}

// A null prim gives null, so a findPrim result can be passed in unchecked and one assertion on the
// returned pointer covers both. The pointer leads into the prim's own list and holds as long as
// that list is not changed.
template <class T> const T* property(const SdfPrimSpec* prim, const std::string& name) {
    if (prim == nullptr)
        return nullptr;
    // A property counts only if both its kind and its name match: asking for an attribute named
    // "material:binding" finds nothing when that is a relationship.
    for (const SdfPropertySpec& p : prim->properties)
        if (const auto* spec = std::get_if<T>(&p); spec != nullptr && spec->name == name)
            return spec;
    return nullptr;
}

// The explicit, composed items of a list op.
template <class T> std::vector<T> composed(const SdfListOp<T>& op) {
    // An explicit list replaces the others, so they are not looked at.
    if (op.isExplicit)
        return op.explicitItems;
    // Prepended items come first, then added items not yet present, then appended ones as they
    // are. Prepended A, added A and B, appended C give A, B, C.
    std::vector<T> items = op.prependedItems;
    for (const T& item : op.addedItems)
        if (std::find(items.begin(), items.end(), item) == items.end())
            items.push_back(item);
    items.insert(items.end(), op.appendedItems.begin(), op.appendedItems.end());
    return items;
}

TEST(UsdCheckRoundTrip, EveryAuthoringOperation) {
    // The strings name the test that wrote the layer and the file it wrote; they have to match
    // authorEverything and its caller.
    const std::optional<SdfLayerData> flat = flattened("EveryAuthoringOperation", "authored.usda");
    // GTEST_SKIP returns from the test, so flat can be dereferenced below.
    if (!flat)
        GTEST_SKIP() << "outside the usdcheck run";
    EXPECT_EQ(flat->metersPerUnit, 0.01);
    const SdfPrimSpec* root = flat->findPrim(SdfPath("/root"));
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->typeName, "Xform");
    EXPECT_EQ(root->kind, TfToken("component"));
    const SdfAttributeSpec* transform = property<SdfAttributeSpec>(root, "xformOp:transform");
    ASSERT_NE(transform, nullptr);
    GfMatrix4d matrix;
    matrix[3] = {5, 6.5, -7, 1};
    EXPECT_EQ(transform->defaultValue, VtValue(matrix));

    const SdfPrimSpec* instance = flat->findPrim(SdfPath("/root/parts/instance"));
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->instanceable, true);

    const SdfPrimSpec* mesh = flat->findPrim(SdfPath("/root/mesh"));
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->typeName, "Mesh");
    // The API schemas may come back prepended or explicit; composed makes the comparison
    // independent of that.
    EXPECT_EQ(composed(mesh->apiSchemas), std::vector<TfToken>{TfToken("MaterialBindingAPI")});
    const SdfRelationshipSpec* binding = property<SdfRelationshipSpec>(mesh, "material:binding");
    ASSERT_NE(binding, nullptr);
    // The target list is optional, so its presence is asserted before it is dereferenced.
    ASSERT_TRUE(binding->targets);
    EXPECT_EQ(composed(*binding->targets), std::vector<SdfPath>{SdfPath("/root/Looks/mat")});
    const SdfAttributeSpec* normals = property<SdfAttributeSpec>(mesh, "normals");
    ASSERT_NE(normals, nullptr);
    // The whole key and value pair is searched for, since its position among the metadata is not
    // fixed.
    EXPECT_NE(std::find(normals->metadata.begin(), normals->metadata.end(),
                        std::pair<std::string, VtValue>("interpolation", VtValue(TfToken("faceVarying")))),
              normals->metadata.end());
    const SdfPrimSpec* subset = flat->findPrim(SdfPath("/root/mesh/front"));
    ASSERT_NE(subset, nullptr);
    EXPECT_EQ(subset->typeName, "GeomSubset");

    const SdfAttributeSpec* surface =
        property<SdfAttributeSpec>(flat->findPrim(SdfPath("/root/Looks/mat")), "outputs:surface");
    ASSERT_NE(surface, nullptr);
    ASSERT_TRUE(surface->connections);
    EXPECT_EQ(composed(*surface->connections),
              std::vector<SdfPath>{SdfPath("/root/Looks/mat/surface.outputs:surface")});
    const SdfAttributeSpec* id =
        property<SdfAttributeSpec>(flat->findPrim(SdfPath("/root/Looks/mat/surface")), "info:id");
    ASSERT_NE(id, nullptr);
    EXPECT_EQ(id->variability, SdfVariability::UNIFORM);

    // Values come back exact, strings and asset paths unchanged.
    const SdfPrimSpec* values = flat->findPrim(SdfPath("/root/values"));
    const SdfAttributeSpec* floats = property<SdfAttributeSpec>(values, "floats");
    ASSERT_NE(floats, nullptr);
    const float inf = std::numeric_limits<float>::infinity();
    const auto& read = floats->defaultValue->Get<VtArray<float>>();
    // This equality also holds if -0 came back as 0, so the sign is checked separately below.
    EXPECT_EQ(read, (VtArray<float>{0.1f, 1e-30f, -0.0f, inf, -inf}));
    // Fatal on a wrong size, as read[2] would otherwise reach past a short array.
    ASSERT_EQ(read.size(), 5u);
    EXPECT_TRUE(std::signbit(read[2]));
    const SdfAttributeSpec* nan = property<SdfAttributeSpec>(values, "notANumber");
    ASSERT_NE(nan, nullptr);
    // A NaN never equals itself, so it is tested by kind.
    EXPECT_TRUE(std::isnan(nan->defaultValue->Get<float>()));
    // As a float, 16777217 would have turned into 16777216.
    EXPECT_EQ(property<SdfAttributeSpec>(values, "wide")->defaultValue, VtValue(16777217.0));
    EXPECT_EQ(property<SdfAttributeSpec>(values, "text")->defaultValue, VtValue(SPECIAL_TEXT));
    EXPECT_EQ(property<SdfAttributeSpec>(values, "texts")->defaultValue,
              VtValue(VtArray<std::string>{SPECIAL_TEXT, "", "'"}));
    const auto& asset = property<SdfAttributeSpec>(values, "asset")->defaultValue->Get<SdfAssetPath>();
    EXPECT_EQ(std::filesystem::path(asset.path).filename(), "te@x.png"); // anchored by flattening
    const SdfRelationshipSpec* targets = property<SdfRelationshipSpec>(values, "targets");
    ASSERT_NE(targets, nullptr);
    // The order of the targets is part of the comparison.
    EXPECT_EQ(composed(*targets->targets), (std::vector<SdfPath>{SdfPath("/root/mesh"), SdfPath("/root/Looks/mat")}));
}

// A layer of what flattening keeps as it is: no references, no variants.
SdfLayerData plainLayer() {
    // One small sample of many kinds of value: blocked (n), time-sampled (t), an empty array, a
    // connection without a value (c), and prims written with def, over and class. In the raw
    // string the backslashes reach the USDA reader unchanged, so \" and \t are its escapes and not
    // those of C++.
    const std::string text = R"(#usda 1.0
(
    defaultPrim = "world"
    metersPerUnit = 0.5
    upAxis = "Z"
    customLayerData = {
        string creator = "gnr"
        int count = 3
    }
)

def Xform "world" (
    kind = "assembly"
    prepend apiSchemas = ["MaterialBindingAPI"]
    customData = {
        double weight = 0.25
    }
)
{
    custom float f = 0.1
    uniform double d = 16777217
    float[] specials = [-0, 1e-30, inf, -inf]
    string s = "a \"b\" c\\d\té 😀"
    string lines = """one
two"""
    asset a = @@@a@b.png@@@
    float3[] empty = []
    int n = None
    float t.timeSamples = {
        0: 1.5,
        10: 2.5,
    }
    normal3f[] normals = [(0, 0, 1)] (
        interpolation = "vertex"
        elementSize = 1
    )
    rel targets = [</world/child>, </world.f>]
    color3f inputs:c
    color3f inputs:c.connect = </world/child.outputs:rgb>

    over "child"
    {
        color3f outputs:rgb = (0.5, 0.25, 1)
    }

    class "template"
    {
    }
}
)";
    return readUsda(text, "plain.usda");
}

// The model as OpenUSD's flattening gives it back: properties and their metadata sorted, list ops
// explicit.
void normalise(std::vector<SdfPrimSpec>& prims) {
    for (SdfPrimSpec& prim : prims) {
        // An empty list op is left as it is; made explicit, it would say "no schemas" and no
        // longer equal an unauthored one.
        if (!prim.apiSchemas.IsEmpty()) {
            // Composed before the reset on the next line, which clears the lists it reads from.
            // The reset is needed so that no prepended items remain beside the explicit ones.
            std::vector<TfToken> items = composed(prim.apiSchemas);
            prim.apiSchemas = {};
            prim.apiSchemas.isExplicit = true;
            prim.apiSchemas.explicitItems = std::move(items);
        }
        // Attributes and relationships share one list of variants, so the name is fetched by a
        // visitor that works for both kinds.
        std::sort(prim.properties.begin(), prim.properties.end(), [](const auto& a, const auto& b) {
            return std::visit([](const auto& s) { return s.name; }, a) <
                   std::visit([](const auto& s) { return s.name; }, b);
        });
        for (SdfPropertySpec& property : prim.properties)
            std::visit(
                [](auto& spec) {
                    using Spec = std::decay_t<decltype(spec)>;
                    auto explicitly = [](std::optional<SdfListOp<SdfPath>>& op) {
                        // A missing list stays missing and an explicit one stays as it is, so
                        // applying this twice changes nothing.
                        if (op && !op->isExplicit) {
                            // The items are taken out before the list op is cleared. The clearing
                            // goes through *op, which empties the list op but keeps the optional
                            // filled; assigning to op itself would remove it.
                            std::vector<SdfPath> items = composed(*op);
                            *op = {};
                            op->isExplicit = true;
                            op->explicitItems = std::move(items);
                        }
                    };
                    // The metadata is a list of pairs and compares in order, so both sides are
                    // sorted by key.
                    std::sort(spec.metadata.begin(), spec.metadata.end(),
                              [](const auto& a, const auto& b) { return a.first < b.first; });
                    // Decided at compile time because each kind has just one of the two members. A
                    // further kind in the variant would fall into the second branch and need
                    // targets.
                    if constexpr (std::is_same_v<Spec, SdfAttributeSpec>)
                        explicitly(spec.connections);
                    else
                        explicitly(spec.targets);
                },
                property);
        // Children are normalised in place but not reordered, so their order still has to match.
        normalise(prim.children);
    }
}

TEST(UsdCheck, PlainLayer) {
    const gnrtest::KeptFolder folder = checkFolder();
    // The layer's asset attribute points at this file beside it.
    touch(folder / "a@b.png");
    const SdfLayerData layer = plainLayer();
    // The stream is a temporary and closes at the end of the statement, so the next line reads the
    // complete file.
    std::ofstream(folder / "plain.usda", std::ios::binary) << writeUsda(layer);
    // The data can be compared directly here, since the sample has infinities but no NaN.
    EXPECT_EQ(readUsda(fileText(folder / "plain.usda"), "plain.usda"), layer);
}

TEST(UsdCheckRoundTrip, PlainLayer) {
    std::optional<SdfLayerData> flat = flattened("PlainLayer", "plain.usda");
    if (!flat)
        GTEST_SKIP() << "outside the usdcheck run";
    SdfLayerData expected = plainLayer();
    // OpenUSD writes a documentation string of its own into a flattened layer, and the sample has
    // none.
    flat->doc.reset();
    // Both sides go through the same ordering, so what remains different is a real difference in
    // content.
    normalise(flat->rootPrims);
    normalise(expected.rootPrims);
    // Flattening anchors the asset path to the layer's folder.
    SdfPrimSpec* world = flat->findPrim(SdfPath("/world"));
    ASSERT_NE(world, nullptr);
    for (SdfPropertySpec& p : world->properties)
        if (auto* a = std::get_if<SdfAttributeSpec>(&p); a != nullptr && a->name == "a") {
            // A copy, because the attribute's value is replaced two lines further down. The folder
            // part depends on where the test ran, so only the file name is checked before the
            // plain path is put back for the comparison.
            const std::string anchored = a->defaultValue->Get<SdfAssetPath>().path;
            EXPECT_EQ(std::filesystem::path(anchored).filename(), "a@b.png");
            a->defaultValue = VtValue(SdfAssetPath{"a@b.png"});
        }
    // Text first, as a mismatch is then shown as readable lines; the comparison of the data
    // follows.
    EXPECT_EQ(writeUsda(*flat), writeUsda(expected));
    EXPECT_EQ(*flat, expected);
}

// The encoder's layout: a root layer referencing layers/x.usda, which references
// ../assets/generated.usda as an instanceable prim; the generated asset binds a material of a
// materials layer beside it, whose texture is a file there.
void writeEncoderLayout(const std::filesystem::path& folder) {
    // The folders are made beforehand because creating a layer in a missing folder fails.
    std::filesystem::create_directories(folder / "assets");
    std::filesystem::create_directories(folder / "layers");
    const UsdStageRefPtr materials = UsdStage::CreateNew((folder / "assets" / "materials.usda").string());
    {
        const UsdShadeMaterial material = UsdShadeMaterial::Define(materials, SdfPath("/Looks/mat"));
        const UsdShadeShader shader = UsdShadeShader::Define(materials, SdfPath("/Looks/mat/surface"));
        shader.CreateIdAttr(TfToken("UsdPreviewSurface"));
        const UsdShadeShader texture = UsdShadeShader::Define(materials, SdfPath("/Looks/mat/texture"));
        texture.CreateIdAttr(TfToken("UsdUVTexture"));
        // The path is relative to the materials layer, so it means assets/textures/wall.png, the
        // empty file made at the end of this block.
        EXPECT_TRUE(texture.CreateInput(TfToken("file"), SdfValueTypeNames->Asset)
                        .Set(VtValue(SdfAssetPath{"textures/wall.png"})));
        EXPECT_TRUE(shader.CreateInput(TfToken("diffuseColor"), SdfValueTypeNames->Color3f)
                        .ConnectToSource(texture.GetPrim(), TfToken("rgb")));
        EXPECT_TRUE(material.CreateSurfaceOutput().ConnectToSource(
            shader.CreateOutput(TfToken("surface"), SdfValueTypeNames->Token)));
        materials->Save();
        touch(folder / "assets" / "textures" / "wall.png");
    }
    const UsdStageRefPtr generated = UsdStage::CreateNew((folder / "assets" / "generated.usda").string());
    {
        UsdGeomXform::Define(generated, SdfPath("/generated"));
        // Referencing /Looks onto /generated/Looks makes the material appear at
        // /generated/Looks/mat. The leading ./ ties the path to the folder of the referring layer.
        EXPECT_TRUE(generated->DefinePrim(SdfPath("/generated/Looks"))
                        .GetReferences()
                        .AddReference("./materials.usda", SdfPath("/Looks")));
        const UsdGeomMesh mesh = UsdGeomMesh::Define(generated, SdfPath("/generated/mesh"));
        EXPECT_TRUE(mesh.CreatePointsAttr().Set(VtValue(VtArray<GfVec3f>{{{0, 0, 0}}, {{1, 0, 0}}, {{1, 1, 0}}})));
        EXPECT_TRUE(mesh.CreateFaceVertexIndicesAttr().Set(VtValue(VtArray<std::int32_t>{0, 1, 2})));
        EXPECT_TRUE(mesh.CreateFaceVertexCountsAttr().Set(VtValue(VtArray<std::int32_t>{3})));
        EXPECT_TRUE(mesh.CreateSubdivisionSchemeAttr().Set(VtValue(TfToken("none"))));
        // No prim is defined at this path in the layer itself; it comes in through the reference.
        // The material is therefore built from the stage and the path, and the binding is authored
        // with the path it has in this layer.
        const UsdShadeMaterial material(UsdPrim(generated.get(), SdfPath("/generated/Looks/mat")));
        EXPECT_TRUE(UsdShadeMaterialBindingAPI(mesh.GetPrim()).Bind(material));
        generated->Save();
    }
    const UsdStageRefPtr layer = UsdStage::CreateNew((folder / "layers" / "x.usda").string());
    {
        UsdGeomXform::Define(layer, SdfPath("/x"));
        const UsdPrim instance = layer->DefinePrim(SdfPath("/x/generated"), TfToken("Xform"));
        // Relative to the layers folder, hence the step up before assets.
        EXPECT_TRUE(instance.GetReferences().AddReference("../assets/generated.usda", SdfPath("/generated")));
        EXPECT_TRUE(instance.SetInstanceable(true));
        layer->Save();
    }
    const UsdStageRefPtr root = UsdStage::CreateNew((folder / "root.usda").string());
    EXPECT_TRUE(UsdGeomSetStageMetersPerUnit(root, 1.0));
    UsdGeomXform::Define(root, SdfPath("/root"));
    // The second hop: /x appears at /root/x, so the mesh written as /generated/mesh ends up at
    // /root/x/generated/mesh. The tests below expect that path.
    EXPECT_TRUE(root->DefinePrim(SdfPath("/root/x"), TfToken("Xform"))
                    .GetReferences()
                    .AddReference("layers/x.usda", SdfPath("/x")));
    root->Save();
    std::ofstream(folder / "usdcheck.json") << R"({ "load": { "root.usda": 1 } })" << '\n';
    // Checked on the layer with both a reference and the instanceable flag; the file must parse
    // back to the stage's own data.
    EXPECT_EQ(readUsda(fileText(folder / "layers" / "x.usda"), "x.usda"), layer->GetRootLayer()->data());
}

TEST(UsdCheck, EncoderLayout) {
    const gnrtest::KeptFolder folder = checkFolder();
    // The test body has no expectations of its own; those inside the helper count for whichever
    // test calls it.
    writeEncoderLayout(folder.path());
}

// The same layout composed by the layer's own stage: the mesh through both references, its
// binding resolving to the referenced material, the texture defined in the materials layer.
TEST(StageEncoderLayout, Composes) {
    // A temporary folder and not the kept one, so this test runs the same with and without the
    // usdcheck run.
    const gnrtest::TempDir folder;
    writeEncoderLayout(folder.path());
    const UsdStageRefPtr stage = UsdStage::Open((folder / "root.usda").string());
    ASSERT_NE(stage, nullptr);
    std::vector<std::string> meshes;
    // /root/x/generated is instanceable, and a plain traversal stops at instances. Without the
    // instance proxies the mesh below it would not be found.
    for (const UsdPrim& prim : UsdPrimRange::Stage(stage, UsdTraverseInstanceProxies()))
        if (prim.IsA<UsdGeomMesh>())
            meshes.push_back(prim.GetPath().GetString());
    EXPECT_EQ(meshes, std::vector<std::string>{"/root/x/generated/mesh"});
    const UsdPrim mesh = stage->GetPrimAtPath(SdfPath("/root/x/generated/mesh"));
    EXPECT_TRUE(mesh.IsInstanceProxy());
    const UsdShadeMaterial material = UsdShadeMaterialBindingAPI(mesh).ComputeBoundMaterial();
    ASSERT_TRUE(material);
    // The target was authored as /generated/Looks/mat and has to be mapped through both references
    // to the path in the root stage.
    EXPECT_EQ(material.GetPath().GetString(), "/root/x/generated/Looks/mat");
    const UsdShadeShader surface = material.ComputeSurfaceSource();
    ASSERT_TRUE(surface);
    // These three are filled in by GetConnectedSource.
    UsdShadeConnectableAPI texture;
    TfToken output;
    UsdShadeAttributeType type;
    ASSERT_TRUE(surface.GetInput(TfToken("diffuseColor")).GetConnectedSource(&texture, &output, &type));
    EXPECT_EQ(texture.GetPath().GetString(), "/root/x/generated/Looks/mat/texture");
    const SdfPrimSpecHandleVector stack = texture.GetPrim().GetPrimStack();
    ASSERT_FALSE(stack.empty());
    // The front of the prim stack is the strongest spec, and it must come from the materials
    // layer, three references away from the root. The expected path is made canonical because the
    // temporary folder may be reached through a symbolic link.
    EXPECT_EQ(stack.front()->GetLayer()->GetRealPath(),
              std::filesystem::canonical(folder / "assets" / "materials.usda").generic_string());
    SdfAssetPath file;
    EXPECT_TRUE(UsdShadeShader(texture.GetPrim()).GetInput(TfToken("file")).Get(&file));
    // The value comes back as it was authored, still relative to the materials layer; flattening,
    // in contrast, anchors it.
    EXPECT_EQ(file.path, "textures/wall.png");
}

TEST(UsdCheckRoundTrip, EncoderLayout) {
    const std::optional<SdfLayerData> flat = flattened("EncoderLayout", "root.usda");
    if (!flat)
        GTEST_SKIP() << "outside the usdcheck run";
    const SdfPrimSpec* instance = flat->findPrim(SdfPath("/root/x/generated"));
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->instanceable, true);

    // Without instancing, every target is mapped across the two references.
    const std::optional<SdfLayerData> plain = flattened("EncoderLayout", "uninstanced/root.usda");
    // Asserted and not skipped: the first flattened call has already shown that the run is on.
    ASSERT_TRUE(plain);
    const SdfRelationshipSpec* binding =
        property<SdfRelationshipSpec>(plain->findPrim(SdfPath("/root/x/generated/mesh")), "material:binding");
    ASSERT_NE(binding, nullptr);
    // The mapped path is the one that the layer's own stage gives in the Composes test, so both
    // ways of composing are held to the same result.
    EXPECT_EQ(composed(*binding->targets), std::vector<SdfPath>{SdfPath("/root/x/generated/Looks/mat")});
    const SdfAttributeSpec* surface =
        property<SdfAttributeSpec>(plain->findPrim(SdfPath("/root/x/generated/Looks/mat")), "outputs:surface");
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(composed(*surface->connections),
              std::vector<SdfPath>{SdfPath("/root/x/generated/Looks/mat/surface.outputs:surface")});
    const SdfAttributeSpec* diffuse = property<SdfAttributeSpec>(
        plain->findPrim(SdfPath("/root/x/generated/Looks/mat/surface")), "inputs:diffuseColor");
    ASSERT_NE(diffuse, nullptr);
    // The connection was authored inside the materials layer as /Looks/mat/texture.outputs:rgb, so
    // it has crossed each reference in the chain.
    EXPECT_EQ(composed(*diffuse->connections),
              std::vector<SdfPath>{SdfPath("/root/x/generated/Looks/mat/texture.outputs:rgb")});
    const SdfAttributeSpec* file =
        property<SdfAttributeSpec>(plain->findPrim(SdfPath("/root/x/generated/Looks/mat/texture")), "inputs:file");
    ASSERT_NE(file, nullptr);
    const std::filesystem::path texture = file->defaultValue->Get<SdfAssetPath>().path;
    EXPECT_EQ(texture.filename(), "wall.png");
    // The name alone would also match a wrongly anchored path, so the file itself is looked for,
    // the empty one that writeEncoderLayout made.
    EXPECT_TRUE(std::filesystem::is_regular_file(texture)) << texture; // resolved to the file
}

} // namespace
