// The mesh, material and prim writers over the layer's model: merged arrays and offsets, the uv0
// primvar, bindings and subsets, preview-surface networks, instance prims and attributes.
#include "ObjExportSupport.h"
#include "USDTestSupport.h"

#include "encoder/USDEncoderState.h"

#include "gnr/AttributeMapBuilder.h"
#include "gnrtest/LogRecorder.h"
#include "gnrtest/OwnedObject.h"
#include "gnrx/MaterialBuilder.h"
#include "gnrx/MeshBuilder.h"
#include "gnrx/Texture.h"

#include "util/base/StringConversion.h"

#include <gtest/gtest.h>

#include <set>

namespace {

namespace fs = std::filesystem;
using usdl::SdfPath;

// Accepts a null prim, so the result of findPrim can be passed on unchecked. Properties of another
// kind are skipped even when the name matches. The pointer leads into the prim's own property
// list, so it must not be used after that list changes.
const usdl::SdfAttributeSpec* attribute(const usdl::SdfPrimSpec* prim, const std::string& name) {
    if (prim == nullptr)
        return nullptr;
    for (const usdl::SdfPropertySpec& property : prim->properties)
        if (const auto* a = std::get_if<usdl::SdfAttributeSpec>(&property); a != nullptr && a->name == name)
            return a;
    return nullptr;
}

// The type must be exactly the one held, with no conversion: asking for double where a float is
// stored counts as missing. A miss records a failure and returns T{}, so the test goes on; where
// an empty value is expected, that recorded failure is what tells a missing attribute from an
// empty one.
template <class T> T valueOf(const usdl::SdfPrimSpec* prim, const std::string& name) {
    const usdl::SdfAttributeSpec* a = attribute(prim, name);
    if (a == nullptr || !a->defaultValue || !a->defaultValue->IsHolding<T>()) {
        ADD_FAILURE() << name << " missing or of another type";
        return T{};
    }
    return a->defaultValue->Get<T>();
}

// Flat input for one mesh; an empty list means the part is absent. Faces are slices of indices, as
// long as counts says. Normals and UVs have no indices of their own: meshOf uses the vertex
// indices for them too, so each list given needs an entry for every vertex a face uses.
struct MeshSpec {
    std::vector<double> coords;
    std::vector<std::uint32_t> indices;
    std::vector<std::uint32_t> counts;
    std::vector<double> uvs;                    // none: no UV set
    std::vector<std::uint32_t> materialIndices; // per face
    std::vector<double> normals;
};

std::shared_ptr<gnrx::Mesh> meshOf(const MeshSpec& spec,
                                   const std::vector<std::shared_ptr<gnrx::Material>>& materials) {
    usdtest::ensureRuntime();
    gnrx::MeshBuilder b;
    b.addVertexCoords(spec.coords);
    if (!spec.normals.empty())
        b.addNormalCoords(spec.normals);
    if (!spec.uvs.empty())
        b.addUVCoords(0, spec.uvs);
    // Start of the current face in the flat index list: counts of 3, 3, 3 give the slices
    // beginning at 0, 3 and 6.
    std::size_t at = 0;
    for (std::size_t f = 0; f < spec.counts.size(); ++f) {
        const std::vector<std::uint32_t> face(spec.indices.begin() + static_cast<std::ptrdiff_t>(at),
                                              spec.indices.begin() + static_cast<std::ptrdiff_t>(at + spec.counts[f]));
        // One index list per UV set. It stays empty without UVs, so that no face refers to a set
        // the mesh lacks.
        std::vector<std::vector<std::uint32_t>> uvLists;
        if (!spec.uvs.empty())
            uvLists.push_back(face);
        // Without material indices every face uses material 0; without normals the face gets an
        // empty normal list.
        b.addFace(face, {}, spec.materialIndices.empty() ? 0 : spec.materialIndices[f],
                  spec.normals.empty() ? std::vector<std::uint32_t>{} : face, uvLists);
        at += spec.counts[f];
    }
    for (const auto& m : materials)
        b.addMaterial(m);
    // Faces point at material 0 by default, so a mesh given no materials gets a default one for
    // that index.
    if (materials.empty())
        b.addMaterial(gnrx::MaterialBuilder().createShared());
    return b.createShared();
}

std::shared_ptr<gnrx::Material> material(const std::wstring& name,
                                         const std::function<void(gnrx::MaterialBuilder&)>& edit = {}) {
    usdtest::ensureRuntime();
    gnrx::MaterialBuilder b;
    b.name(name);
    // An empty function would throw when called. The edit runs after the name is set, so it can
    // still change everything.
    if (edit)
        edit(b);
    return b.createShared();
}

// A state with its output in a temporary folder.
struct Fixture {
    // Declared before state, so TMPDIR already names the test folder when the state is built, and
    // the state is destroyed while that folder still exists.
    usdtest::ScopedTempDirectory tmp;
    USDEncoderState state;
    Fixture() {
        usdtest::ensureRuntime(); // before any log is recorded: the start logs of its own
        const gnrtest::Owned<gnr::AttributeMapBuilder> b(gnr::AttributeMapBuilder::create());
        b->setString(L"baseName", L"model");
        const gnrtest::Owned<const gnr::AttributeMap> options(b->createAttributeMap());
        state.setupOutput(options.get());
        state.readLayers(options.get());
    }
    AssetRef asset(const std::string& prim = "/building") {
        // Every call names the same layer file, so assets of one fixture differ in their prim path
        // alone.
        return {state.getStage(state.assetsDirectory / "asset.usda"), SdfPath(prim)};
    }
};

TEST(USDMeshWriter, MergedArraysOffsetsAndPrimvar) {
    Fixture f;
    const auto brick = material(L"brick");
    const MeshSpec quad{{0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}, {0, 1, 2, 3}, {4}, {0, 0, 1, 0, 1, 1, 0, 1}, {}, {}};
    const MeshSpec triangle{{0, 0, 1, 1, 0, 1, 0, 1, 1}, {0, 1, 2}, {3}, {}, {}, {}};
    // The face runs 0, 2, 1 rather than in order, so a wrong offset cannot be hidden by a list
    // that merely counts up.
    const MeshSpec triangleUV{{0, 0, 2, 1, 0, 2, 0, 1, 2}, {0, 2, 1}, {3}, {0, 0, 1, 0, 0, 1}, {}, {}};
    const AssetRef asset = f.asset();
    const WrittenMesh written = f.state.writeMesh(
        asset, {meshOf(quad, {brick}), meshOf(triangle, {brick}), meshOf(triangleUV, {brick})}, {brick, brick, brick});
    const usdl::SdfPrimSpec* mesh = asset.stage->GetRootLayer()->data().findPrim(SdfPath("/building/mesh"));
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(valueOf<usdl::VtArray<std::int32_t>>(mesh, "faceVertexCounts"), (std::vector<std::int32_t>{4, 3, 3}));
    // Each mesh is shifted by the points before it, here 0, 4 and 7, so 0, 2, 1 of the last one
    // becomes 7, 9, 8.
    EXPECT_EQ(valueOf<usdl::VtArray<std::int32_t>>(mesh, "faceVertexIndices"),
              (std::vector<std::int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 9, 8}));
    // UV offsets: 1, then 1 + 4 for the mesh after the one without UVs.
    EXPECT_EQ(valueOf<usdl::VtArray<std::int32_t>>(mesh, "primvars:uv0:indices"),
              (std::vector<std::int32_t>{1, 2, 3, 4, 0, 0, 0, 5, 7, 6}));
    const auto uvs = valueOf<usdl::VtArray<usdl::GfVec2f>>(mesh, "primvars:uv0");
    // One entry in front, then 4 and 3 pairs. The front entry serves the corners of the mesh
    // without UVs, which all index 0, so the primvar still has an index for each of the 10 face
    // corners.
    ASSERT_EQ(uvs.size(), 8u);
    EXPECT_EQ(uvs[0], (usdl::GfVec2f{{0, 0}}));
    // No mesh has normals, yet the attribute is written, with an empty array; valueOf would fail
    // if it were missing.
    EXPECT_EQ(valueOf<usdl::VtArray<usdl::GfVec3f>>(mesh, "normals").size(), 0u);
    EXPECT_EQ(attribute(mesh, "normals")->metadata.size(), 1u) << "interpolation varying";
    EXPECT_EQ(written.materialFaces.size(), 1u);
    // Faces are numbered across the merged mesh. All three inputs share one material, so a single
    // key collects 0, 1 and 2.
    EXPECT_EQ(written.materialFaces.begin()->second, (std::vector<std::int32_t>{0, 1, 2}));
}

TEST(USDMeshWriter, NoUVsNoPrimvarAndBadInput) {
    Fixture f;
    const MeshSpec triangle{{0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 1, 2}, {3}, {}, {}, {}};
    const AssetRef asset = f.asset();
    f.state.writeMesh(asset, {meshOf(triangle, {})}, {});
    const usdl::SdfPrimSpec* mesh = asset.stage->GetRootLayer()->data().findPrim(SdfPath("/building/mesh"));
    // Without any UVs the primvar is left out altogether, unlike the normals, which are written
    // empty.
    EXPECT_EQ(attribute(mesh, "primvars:uv0"), nullptr);
    // The extent is the lowest and the highest corner of the points: (0,0,0), (1,0,0) and (0,1,0)
    // give (0,0,0) and (1,1,0).
    EXPECT_EQ(valueOf<usdl::VtArray<usdl::GfVec3f>>(mesh, "extent"),
              (std::vector<usdl::GfVec3f>{{{0, 0, 0}}, {{1, 1, 0}}}));

    usdl::VtArray<usdl::GfVec3f> points;
    try {
        // Seven numbers are two full triples and one left over, which must be refused rather than
        // cut off.
        usd::appendVec3f(points, std::vector<double>(7, 0.0));
        ADD_FAILURE() << "no exception";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "input vector size must be multiple of 3");
    }
    usdl::VtArray<usdl::GfVec2f> uvs;
    EXPECT_THROW(usd::appendVec2f(uvs, std::vector<double>(3, 0.0)), std::invalid_argument);
}

// 3 normals for 4 points: the list is dropped with a warning, the mesh stays.
TEST(USDMeshWriter, MismatchedNormalsAreDropped) {
    Fixture f;
    // The quad brings 4 points and no normals, the triangle 3 points and 3 normals. The merged
    // mesh thus has 3 normals for 7 points, the numbers the warning names; the counts are compared
    // over the merge and not mesh by mesh.
    const MeshSpec quad{{0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}, {0, 1, 2, 3}, {4}, {}, {}, {}};
    const MeshSpec withNormals{{0, 0, 1, 1, 0, 1, 0, 1, 1}, {0, 1, 2}, {3}, {}, {}, {0, 0, 1, 0, 0, 1, 0, 0, 1}};
    // Starts after the fixture, so only warnings from writing the mesh are compared.
    gnrtest::ScopedLogRecorder log;
    const AssetRef asset = f.asset();
    f.state.writeMesh(asset, {meshOf(quad, {}), meshOf(withNormals, {})}, {});
    const usdl::SdfPrimSpec* mesh = asset.stage->GetRootLayer()->data().findPrim(SdfPath("/building/mesh"));
    EXPECT_TRUE(valueOf<usdl::VtArray<usdl::GfVec3f>>(mesh, "normals").empty());
    EXPECT_EQ(log.lines(gnr::LOG_WARNING),
              std::vector<std::wstring>{L"Ignoring normals of mesh at /building/mesh: 3 normals for 7 points"});
}

TEST(USDMeshWriter, OneMaterialIsTheSiblingAndThreeAreSubsets) {
    Fixture f;
    const auto a = material(L"a");
    const auto b = material(L"b", [](gnrx::MaterialBuilder& m) { m.color_r(0.5); });
    const auto c = material(L"c", [](gnrx::MaterialBuilder& m) { m.color_g(0.5); });
    // Three faces over the same three vertices, with no material indices: all of them use material
    // 0.
    const MeshSpec faces{{0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 1, 2, 0, 2, 1, 1, 2, 0}, {3, 3, 3}, {}, {}, {}};
    {
        const AssetRef one = f.asset("/single");
        const WrittenMesh written = f.state.writeMesh(one, {meshOf(faces, {a})}, {a});
        // Must come between writeMesh and writeMaterialBindings: it enters the materials into
        // materialPaths, where the bindings look them up. MissingMaterialIsOutOfRange shows what
        // happens without it.
        f.state.prepareMaterials({a});
        f.state.writeMaterialBindings(one, written);
        const auto& data = one.stage->GetRootLayer()->data();
        const usdl::SdfPrimSpec* local = data.findPrim(SdfPath("/single/material"));
        ASSERT_NE(local, nullptr);
        ASSERT_EQ(local->references.prependedItems.size(), 1u);
        // The local prim holds no network of its own; it refers to the shared one by a path
        // relative to the asset's layer.
        EXPECT_EQ(local->references.prependedItems[0].assetPath, "materials.usdc");
        EXPECT_EQ(local->references.prependedItems[0].primPath, SdfPath("/Materials/a"));
        // One material for the whole mesh needs no subsets, so the mesh prim has no children.
        EXPECT_TRUE(data.findPrim(SdfPath("/single/mesh"))->children.empty());
    }
    const AssetRef three = f.asset("/building");
    // Face f uses material f, so each of the three materials gets one face and the mesh has to be
    // split into subsets.
    const MeshSpec mixed{{0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 1, 2, 0, 2, 1, 1, 2, 0}, {3, 3, 3}, {}, {0, 1, 2}, {}};
    const WrittenMesh written = f.state.writeMesh(three, {meshOf(mixed, {a, b, c})}, {a, b, c});
    f.state.prepareMaterials({a, b, c});
    f.state.writeMaterialBindings(three, written);
    const usdl::SdfPrimSpec* mesh = three.stage->GetRootLayer()->data().findPrim(SdfPath("/building/mesh"));
    ASSERT_NE(mesh, nullptr);
    std::vector<std::string> subsets;
    for (const usdl::SdfPrimSpec& child : mesh->children) {
        EXPECT_EQ(child.typeName, "GeomSubset");
        subsets.push_back(child.name);
    }
    // Sorted because the order of the subsets is not part of what is checked.
    std::sort(subsets.begin(), subsets.end());
    // Subset names carry the asset prim's name in front, while the local material prims beside the
    // mesh, such as /building/b, do not.
    EXPECT_EQ(subsets, (std::vector<std::string>{"building_a", "building_b", "building_c"}));
    EXPECT_NE(three.stage->GetRootLayer()->data().findPrim(SdfPath("/building/b")), nullptr);
    // Material a was prepared twice, for /single and again here, and still counts once.
    EXPECT_EQ(f.state.materialPaths.size(), 3u);
}

TEST(USDMeshWriter, MissingMaterialIsOutOfRange) {
    Fixture f;
    const auto a = material(L"a");
    const MeshSpec triangle{{0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 1, 2}, {3}, {}, {}, {}};
    const AssetRef asset = f.asset();
    // prepareMaterials is not called after this, so materialPaths has no entry for the material
    // and the binding step throws.
    const WrittenMesh written = f.state.writeMesh(asset, {meshOf(triangle, {a})}, {a});
    try {
        f.state.writeMaterialBindings(asset, written);
        ADD_FAILURE() << "no exception";
    } catch (const std::out_of_range& e) {
        // The text is compared as well as the type, so a lookup that throws out_of_range with
        // other words fails here.
        EXPECT_STREQ(e.what(), "invalid map<K, T> key");
    }
}

std::shared_ptr<gnrx::Texture> texture(gnrx::Texture::PixelFormat format, const std::wstring& name) {
    usdtest::ensureRuntime();
    gnrx::TextureBuilder b;
    // Bytes per pixel. The last arm covers GREY8; a larger format added to the tests needs an arm
    // of its own, or the buffer below would be too short for it.
    const std::size_t bytes = format == gnrx::Texture::RGB8                                        ? 3
                              : format == gnrx::Texture::RGBA8 || format == gnrx::Texture::FLOAT32 ? 4
                              : format == gnrx::Texture::GREY16                                    ? 2
                                                                                                   : 1;
    // Four pixels for the 2 x 2 image, set to zero by the parentheses: 16 bytes for RGBA8, 12 for
    // RGB8.
    auto* pixels = new std::uint8_t[4 * bytes]();
    return b.createTexture(gnrx::URI::create(L"file:/textures/" + name), 2, 2, format, pixels);
}

TEST(USDMaterialWriter, ChannelsByPixelFormat) {
    struct Case {
        gnrx::Texture::PixelFormat format;
        std::vector<std::string> answers; // for r, g, b, a, rgb, rgba
    };
    // A format with one channel answers "r" to every single-letter request but has nothing for a
    // group. RGB8 does not fall back for "a": the empty answer means there is no matching channel.
    // FLOAT32 has four bytes a pixel but one channel, so it goes with GREY8.
    const std::vector<Case> cases{
        {gnrx::Texture::GREY8, {"r", "r", "r", "r", "", ""}},
        {gnrx::Texture::FLOAT32, {"r", "r", "r", "r", "", ""}},
        {gnrx::Texture::RGB8, {"r", "g", "b", "", "rgb", ""}},
        {gnrx::Texture::RGBA8, {"r", "g", "b", "a", "rgb", "rgba"}},
    };
    const std::vector<std::string> requested{"r", "g", "b", "a", "rgb", "rgba"};
    for (const Case& c : cases) {
        const auto t = texture(c.format, L"t.png");
        ASSERT_NE(t, nullptr);
        for (std::size_t i = 0; i < requested.size(); ++i)
            EXPECT_EQ(usd::selectOutputChannel(*t, requested[i]), c.answers[i]) << c.format << " " << requested[i];
    }
    const auto rgba = texture(gnrx::Texture::RGBA8, L"a.png");
    const auto rgb = texture(gnrx::Texture::RGB8, L"o.png");
    gnrtest::ScopedLogRecorder log;
    // Only a texture without alpha causes the fallback. An empty list answers "a" without a
    // warning, so the single line expected below comes from the RGB8 texture.
    EXPECT_EQ(usd::getOpacityChannel({rgba}), "a");
    EXPECT_EQ(usd::getOpacityChannel({}), "a");
    EXPECT_EQ(usd::getOpacityChannel({rgb}), "r");
    EXPECT_EQ(log.lines(gnr::LOG_WARNING),
              std::vector<std::wstring>{L"Encountered opacity map 'file:/textures/o.png' without alpha channel, "
                                        L"falling back to 'red' (first) channel."});
}

// The texture encoders come from the codecs plug-in: these tests start the export tests' world.
void ensureCodecs() {
    objtest::World& world = objtest::World::get();
    // ASSERT_TRUE returns from this helper alone, which is why it returns void; the calling test
    // goes on with the failure recorded.
    ASSERT_TRUE(world.running()) << world.whyNotRunning();
}

// The source an input is connected to: "<prim>.<output>", empty when it has none.
std::string sourceOf(const usdl::SdfPrimSpec* prim, const std::string& input) {
    const usdl::SdfAttributeSpec* a = attribute(prim, input);
    if (a == nullptr || !a->connections)
        return {};
    const usdl::SdfListOp<SdfPath>& c = *a->connections;
    // Connections may be stored as an explicit list or as prepended items, and only the list in
    // use is read.
    const std::vector<SdfPath>& items = c.isExplicit ? c.explicitItems : c.prependedItems;
    // None or several sources give "?", which matches no expected text and so cannot pass for an
    // unconnected input.
    if (items.size() != 1)
        return "?";
    const std::string path = items[0].GetString();
    // Keeps what follows the last slash: /Materials/m/uv0Reader.outputs:result becomes
    // uv0Reader.outputs:result.
    return path.substr(path.rfind('/') + 1);
}

std::vector<std::string> inputsOf(const usdl::SdfPrimSpec* prim) {
    std::vector<std::string> names;
    if (prim != nullptr)
        for (const usdl::SdfPropertySpec& property : prim->properties) {
            // The visit reads the name from whichever kind of property the variant holds, so
            // relationships would be listed too.
            const std::string name = std::visit([](const auto& p) { return p.name; }, property);
            // The 7 is the length of "inputs:". The result is sorted below, so the lists it is
            // compared with must be written in sorted order.
            if (name.rfind("inputs:", 0) == 0)
                names.push_back(name.substr(7));
        }
    std::sort(names.begin(), names.end());
    return names;
}

// One material per case, written into the materials layer: the shader's inputs, what each
// connected input reads (sampler and channel), the samplers' files, the texture files written and
// the warnings.
TEST(USDMaterialWriter, PreviewSurfaceNetworks) {
    // Has to precede texture() and Fixture: both call ensureRuntime, which would start the runtime
    // without plug-ins if nothing had started it yet.
    ensureCodecs();
    const std::wstring PBR = L"QuarnelPBRShader";
    using Maps = std::vector<std::shared_ptr<gnrx::Texture>>;
    struct Case {
        const char* name;
        std::function<void(gnrx::MaterialBuilder&)> edit;
        std::vector<std::string> inputs;              // the shader's inputs, sorted
        std::map<std::string, std::string> connected; // input: "<sampler>.outputs:<channel>"
        std::size_t texturesWritten;
        std::vector<std::wstring> warnings;
        std::map<std::string, float> values; // float inputs with their values
    };
    // The case edits capture these by reference and run only in the loop below, so the textures
    // must stay in this scope.
    const auto rgb = texture(gnrx::Texture::RGB8, L"mr.png");
    const auto grey = texture(gnrx::Texture::GREY8, L"grey.png");
    const auto opacity = texture(gnrx::Texture::RGB8, L"mask.png");
    const auto emissive = texture(gnrx::Texture::RGB8, L"glow.png");
    // In opaque mode none of the opacity inputs appears, and the PBR inputs are written even where
    // the case sets no value or map for them.
    const std::vector<std::string> pbrOpaque{"diffuseColor", "emissiveColor", "metallic", "roughness",
                                             "useSpecularWorkflow"};
    const std::vector<Case> cases{
        {"one RGB8 texture as metallic and roughness",
         [&](gnrx::MaterialBuilder& m) {
             m.shader(PBR);
             m.opacitymap_mode(L"opaque");
             // The same texture serves two inputs: metallic reads its blue channel and roughness
             // its green one. Each input gets its own sampler, the second with "_1" after its
             // name, but the file is written once.
             m.metallicMap(Maps{rgb}, {L"mr.png"});
             m.roughnessMap(Maps{rgb}, {L"mr.png"});
         },
         pbrOpaque,
         {{"metallic", "texSampler_mr_png.outputs:b"}, {"roughness", "texSampler_mr_png_1.outputs:g"}},
         1,
         {},
         {}},
        {"GREY8 roughness map",
         [&](gnrx::MaterialBuilder& m) {
             m.shader(PBR);
             m.opacitymap_mode(L"opaque");
             // Roughness asks for green, which a one-channel texture answers with "r", so the
             // connection reads red.
             m.roughnessMap(Maps{grey}, {L"grey.png"});
         },
         pbrOpaque,
         {{"roughness", "texSampler_grey_png.outputs:r"}},
         1,
         {},
         {}},
        {"GREY8 diffuse map",
         [&](gnrx::MaterialBuilder& m) {
             m.opacitymap_mode(L"opaque");
             // A colour input needs "rgb", which GREY8 cannot give. The input stays, without a
             // connection, and no sampler is made; the texture file is still written, hence the
             // count of 1.
             m.diffuseMap(Maps{grey}, {L"grey.png"});
         },
         {"diffuseColor"},
         {},
         1,
         {L"Ignoring texture at 'file:/textures/grey.png', it is not compatible with the requested color channels "
          L"'rgb' for input 'diffuseColor'."},
         {}},
        {"mask with an RGB8 opacity map",
         [&](gnrx::MaterialBuilder& m) {
             m.opacitymap_mode(L"mask");
             // In mask mode the cutoff becomes opacityThreshold, while the map drives opacity
             // through red, as it has no alpha.
             m.opacitymap_cutoff(0.5);
             m.opacityMap(Maps{opacity}, {L"mask.png"});
         },
         {"diffuseColor", "opacity", "opacityThreshold"},
         {{"opacity", "texSampler_mask_png.outputs:r"}},
         1,
         {L"Encountered opacity map 'file:/textures/mask.png' without alpha channel, falling back to 'red' (first) "
          L"channel."},
         {{"opacityThreshold", 0.5f}}},
        {"blend without a map",
         [](gnrx::MaterialBuilder& m) {
             // Blend writes a threshold of 0 and takes opacity from the material's constant.
             m.opacitymap_mode(L"blend");
             m.opacity(0.25);
         },
         {"diffuseColor", "opacity", "opacityThreshold"},
         {},
         0,
         {},
         {{"opacity", 0.25f}, {"opacityThreshold", 0.0f}}},
        {"opaque", [](gnrx::MaterialBuilder& m) { m.opacitymap_mode(L"opaque"); }, {"diffuseColor"}, {}, 0, {}, {}},
        {"another shader with PBR maps",
         [&](gnrx::MaterialBuilder& m) {
             m.opacitymap_mode(L"blend");
             // The shader name is not set to the PBR one here, so the emissive map and the
             // roughness produce no inputs, no texture file and no warning.
             m.emissiveMap(Maps{emissive}, {L"glow.png"});
             m.roughness(0.3);
         },
         {"diffuseColor", "opacity", "opacityThreshold"},
         {},
         0,
         {},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new state and output folder for each case, so the texture counts below start from
        // zero.
        Fixture f;
        const auto m = material(L"m", c.edit);
        gnrtest::ScopedLogRecorder log;
        f.state.prepareMaterials({m});
        EXPECT_EQ(log.lines(gnr::LOG_WARNING), c.warnings);
        const auto& data = f.state.getStage(f.state.materialsLayerPath)->GetRootLayer()->data();
        const usdl::SdfPrimSpec* shader = data.findPrim(SdfPath("/Materials/m/PBRShader"));
        ASSERT_NE(shader, nullptr);
        EXPECT_EQ(inputsOf(shader), c.inputs);
        std::set<std::string> samplers;
        for (const std::string& input : c.inputs) {
            const std::string source = sourceOf(shader, "inputs:" + input);
            const auto expected = c.connected.find(input);
            // Inputs missing from the expected map are checked too: they must have no connection
            // at all.
            EXPECT_EQ(source, expected == c.connected.end() ? "" : expected->second) << input;
            if (!source.empty())
                samplers.insert(source.substr(0, source.find('.')));
        }
        // Exact comparison of floats works as 0.25, 0.5 and 0 have exact binary forms; a value
        // such as 0.3 would need care with its type.
        for (const auto& [input, value] : c.values)
            EXPECT_EQ(valueOf<float>(shader, "inputs:" + input), value) << input;
        // Every sampler reads its texture file through the reader of uv0.
        for (const std::string& name : samplers) {
            const usdl::SdfPrimSpec* sampler = data.findPrim(SdfPath("/Materials/m/" + name));
            ASSERT_NE(sampler, nullptr) << name;
            const auto file = valueOf<usdl::SdfAssetPath>(sampler, "inputs:file");
            // The next line takes the first entry for this sampler's file, which holds only while
            // a case with samplers has one texture.
            ASSERT_EQ(f.state.textureFiles.size(), 1u);
            EXPECT_EQ(file.path, "textures/" + util::toOSNarrow(f.state.textureFiles.begin()->second));
            EXPECT_EQ(sourceOf(sampler, "inputs:st"), "uv0Reader.outputs:result");
            EXPECT_EQ(valueOf<usdl::TfToken>(sampler, "inputs:wrapS"), usdl::TfToken("repeat"));
            EXPECT_EQ(valueOf<usdl::TfToken>(sampler, "inputs:wrapT"), usdl::TfToken("repeat"));
        }
        // The reader of uv0 must exist exactly when some sampler needs it; a material without
        // samplers gets none.
        EXPECT_EQ(samplers.empty(), data.findPrim(SdfPath("/Materials/m/uv0Reader")) == nullptr);
        EXPECT_EQ(f.state.textureFiles.size(), c.texturesWritten);
        std::size_t files = 0;
        // Counts the files on disk apart from the state's own map, so a texture written twice
        // under two names would show.
        for (const auto& entry : fs::directory_iterator(f.state.texturesDirectory))
            files += entry.is_regular_file() ? 1 : 0;
        EXPECT_EQ(files, c.texturesWritten);
    }
}

// Equal materials share one prim; materials of one name are told apart.
TEST(USDMaterialWriter, OnePrimPerMaterialWithUniqueNames) {
    Fixture f;
    const auto blend = material(L"glass", [](gnrx::MaterialBuilder& m) {
        m.opacity(0.25);
        m.opacitymap_mode(L"blend");
    });
    // Another object with the same contents: it must share the first one's prim, so materials are
    // matched by value and not by pointer.
    const auto again = material(L"glass", [](gnrx::MaterialBuilder& m) {
        m.opacity(0.25);
        m.opacitymap_mode(L"blend");
    });
    // Same name but other contents, so it needs a prim of its own, named glass_1.
    const auto sameName = material(L"glass", [](gnrx::MaterialBuilder& m) { m.opacity(0.5); });
    const auto unnamed = material(L"", [](gnrx::MaterialBuilder& m) { m.opacity(0.75); });
    f.state.prepareMaterials({blend, again, sameName, unnamed});
    // Four materials go in; blend and again fall together, which leaves glass, glass_1 and the one
    // for the empty name.
    EXPECT_EQ(f.state.materialPaths.size(), 3u) << "equal materials share one prim";
    const auto& data = f.state.getStage(f.state.materialsLayerPath)->GetRootLayer()->data();
    EXPECT_NE(data.findPrim(SdfPath("/Materials/glass")), nullptr);
    EXPECT_NE(data.findPrim(SdfPath("/Materials/glass_1")), nullptr) << "two names alike: unique prims";
    EXPECT_NE(data.findPrim(SdfPath("/Materials/material")), nullptr) << "an empty name";
}

TEST(USDPrimWriter, InstancePrimMatrixReferenceAndReports) {
    Fixture f;
    // Only x and z are set, so a swapped axis would show in the matrix row checked below.
    f.state.shapeTranslation[0] = 10;
    f.state.shapeTranslation[2] = 5;
    const AssetRef asset = f.asset();
    const usdl::UsdStageRefPtr layer = f.state.getLayerStage(0);
    auto reports = std::make_shared<gnrx::Reports>();
    auto key = [](const wchar_t* k) { return std::make_shared<const std::wstring>(k); };
    // Two reports under one key: they must end up in one attribute, as an array in this order.
    reports->floats = {{key(L"area"), 12.5}, {key(L"area"), 3.0}};
    reports->bools = {{key(L"3d"), true}};
    // The space cannot stand in a property name and becomes an underscore; likewise "3d" gets one
    // in front, since a name cannot begin with a digit.
    reports->strings = {{key(L"floor count"), std::make_shared<const std::wstring>(L"two")}};
    const std::vector<double> identity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    f.state.writeInstancePrim(layer, SdfPath("/unknown/lot/a"), asset, identity, reports);
    f.state.writeInstancePrim(layer, SdfPath("/unknown/lot/b"), asset, identity, nullptr);
    const auto& data = layer->GetRootLayer()->data();
    const usdl::SdfPrimSpec* a = data.findPrim(SdfPath("/unknown/lot/a"));
    ASSERT_NE(a, nullptr);
    // The flag is optional, and one that was never written counts as false here.
    EXPECT_TRUE(a->instanceable.value_or(false));
    ASSERT_EQ(a->references.prependedItems.size(), 1u);
    // The instance layer and the asset lie in sibling folders, so the path first goes up one
    // level.
    EXPECT_EQ(a->references.prependedItems[0].assetPath, "../assets/asset.usda");
    EXPECT_EQ(a->references.prependedItems[0].primPath, SdfPath("/building"));
    const auto matrix = valueOf<usdl::GfMatrix4d>(a, "xformOp:transform");
    // USD matrices act on row vectors, so the translation is in the last row: the identity with
    // the shape's 10, 0, 5 added.
    EXPECT_EQ(matrix[3], (std::array<double, 4>{10, 0, 5, 1}));
    const usdl::SdfAttributeSpec* area = attribute(a, "Quarnel:Reports:area");
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->variability, usdl::SdfVariability::UNIFORM);
    EXPECT_TRUE(area->custom);
    EXPECT_EQ(area->defaultValue->Get<usdl::VtArray<double>>(), (std::vector<double>{12.5, 3}));
    EXPECT_NE(attribute(a, "Quarnel:Reports:_3d"), nullptr);
    EXPECT_NE(attribute(a, "Quarnel:Reports:floor_count"), nullptr);
    const usdl::SdfPrimSpec* b = data.findPrim(SdfPath("/unknown/lot/b"));
    // The second instance was written with null reports. Each of its property names is tested for
    // the prefix at its start; npos means it is not there.
    for (const usdl::SdfPropertySpec& property : b->properties)
        EXPECT_EQ(std::visit([](const auto& p) { return p.name; }, property).rfind("Quarnel:", 0), std::string::npos);
}

TEST(USDPrimWriter, AttributesByTypeWithoutEmptyArrays) {
    Fixture f;
    const usdl::UsdStageRefPtr layer = f.state.getLayerStage(0);
    const usdl::UsdPrim prim = layer->DefinePrim(SdfPath("/unknown/lot"));
    const gnrtest::Owned<gnr::AttributeMapBuilder> b(gnr::AttributeMapBuilder::create());
    b->setString(L"s", L"text");
    b->setFloat(L"f", 1.5);
    b->setBool(L"b", true);
    b->setInt(L"i", 3);
    const double floats[] = {1, 2};
    b->setFloatArray(L"fa", floats, 2);
    // A null pointer with length 0 gives an empty array, for which no attribute may be written.
    b->setIntArray(L"empty", nullptr, 0);
    // The slash matches the filter passed to writeAttributes, and EXCLUDE leaves such keys out.
    b->setFloat(L"/enc/other", 1);
    // The dot is not allowed in the last part of a property name and is replaced, giving a_b.
    b->setFloat(L"a.b", 2);
    const gnrtest::Owned<const gnr::AttributeMap> map(b->createAttributeMap());
    usd::writeAttributes(prim, usd::RULE_USER_NAMESPACE, *map, L"/", usd::AttributeMode::EXCLUDE);
    const usdl::SdfPrimSpec* spec = prim.spec();
    // The types are checked along with the values: a float attribute is stored as double and an
    // integer as a 32-bit one.
    EXPECT_EQ(valueOf<std::string>(spec, "Quarnel:Rule:User:s"), "text");
    EXPECT_EQ(valueOf<double>(spec, "Quarnel:Rule:User:f"), 1.5);
    EXPECT_EQ(valueOf<bool>(spec, "Quarnel:Rule:User:b"), true);
    EXPECT_EQ(valueOf<std::int32_t>(spec, "Quarnel:Rule:User:i"), 3);
    EXPECT_EQ(valueOf<usdl::VtArray<double>>(spec, "Quarnel:Rule:User:fa"), (std::vector<double>{1, 2}));
    EXPECT_EQ(valueOf<double>(spec, "Quarnel:Rule:User:a_b"), 2);
    EXPECT_EQ(attribute(spec, "Quarnel:Rule:User:empty"), nullptr);
    EXPECT_EQ(attribute(spec, "Quarnel:Rule:User:_enc_other"), nullptr);
    // Eight keys were set; without the empty array and the excluded one, six remain. This also
    // catches attributes written under unexpected names.
    EXPECT_EQ(spec->properties.size(), 6u);
}

} // namespace
