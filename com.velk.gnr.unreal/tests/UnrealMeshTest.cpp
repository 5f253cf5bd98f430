// Mesh building: material slots, the frame conversion and faces of a level, the default and atlas
// mesh-to-material adapters, levels of detail and the failures of the mesh export.
#include "ObjExportSupport.h"
#include "UnrealMeshSupport.h"
#include "UnrealTestSupport.h"

#include "unreal/MeshToMaterialAdapter.h"
#include "unreal/UnrealEncoder.h"
#include "unreal/UnrealMesh.h"

#include "datasmith/DatasmithExport.h"
#include "datasmithcheck/SceneChecker.h"
#include "gnrtest/TempDir.h"
#include "gnrx/StatusException.h"
#include "util/base/StringConversion.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace unrealtest;
using unreal::MaterialPtr;
using unreal::UnrealMesh;

MaterialPtr named(const std::wstring& name, double opacity = 1.0) {
    return material([&](gnrx::MaterialBuilder& b) {
        b.name(name);
        b.opacity(opacity);
    });
}

// The level's mesh as mesh building makes it, and the SDK mesh filled from it.
struct BuiltLevel {
    // Kept beside the SDK mesh so that checks can look at UV sets and slot indices before the SDK
    // layout is applied.
    std::shared_ptr<gnrx::Mesh> mesh;
    FDatasmithMesh sdk;
};

// Runs the two build steps for one level without writing a file: buildLevel makes the mesh, then
// fillDatasmithMesh copies it with that level's face colours. The level must exist, since at()
// throws std::out_of_range for an index past the last one.
BuiltLevel build(const UnrealMesh& mesh, std::size_t level = 0) {
    BuiltLevel built{mesh.buildLevel(*mesh.mLods.at(level)), {}};
    unreal::fillDatasmithMesh(built.mesh, mesh.mLods.at(level)->mFaceColors, built.sdk);
    return built;
}

// Gives an empty vector for a set past the mesh's count, so a channel that was never created and
// one that exists without coordinates compare alike and getUVCoords is not asked for a set out of
// range.
std::vector<double> uvsOf(const gnrx::Mesh& mesh, std::uint32_t set) {
    return set < mesh.getUVSetsCount() ? mesh.getUVCoords(set) : std::vector<double>{};
}

// An encoder over the default steps, its scene exporter ready, and the SDK worker.
class UnrealMeshTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so no test touches an encoder that
    // was not built. The output path has to be in the options before the encoder is made from
    // them.
    void SetUp() override {
        objtest::World& world = objtest::World::get();
        ASSERT_TRUE(world.running()) << world.whyNotRunning();
        mOptions = options(
            [&](gnr::AttributeMapBuilder& b) { b.setString(L"outputPath", fs::path(mDir.path()).wstring().c_str()); });
        // The encoder gets a bare pointer to the options, which is why they are held in a member
        // and not in a local of SetUp.
        mEncoder = std::make_unique<unreal::UnrealEncoder>(unreal::ENCODER_ID, mOptions.get(), nullptr);
        mEncoder->init(mContext);
    }
    // A mesh with no offset, bound to the fixture encoder's material exporter. Without atlases,
    // the UV sets of a mesh alone decide its channels; tests that need an offset set mOffset
    // before they add a level.
    UnrealMesh mesh(const std::shared_ptr<unreal::UnrealTextureAtlases>& atlases = nullptr) const {
        return UnrealMesh({0, 0, 0}, atlases, mEncoder->materialExporter());
    }
    // Valid after SetUp, when init has run. The failure tests depend on the folder being there:
    // one checks that it is still empty, another removes it to make the export fail.
    fs::path assets() const { return fs::path(mDir.path()) / "default_name_Assets"; }

    // Members are destroyed in reverse order, so the encoder goes first, then the context and
    // options it was given, then the directory, and the worker scope last. Keep mEncoder at the
    // end and mWorker at the start.
    WorkerScope mWorker;
    gnrtest::TempDir mDir;
    Owned<const gnr::AttributeMap> mOptions;
    TestContext mContext;
    std::unique_ptr<unreal::UnrealEncoder> mEncoder;
};

// A slot is keyed by material and channel set together, and an existing key is reused. Sets {0, 2}
// become channels {0, 1}, so red with them and red with {0} are two keys.
TEST_F(UnrealMeshTest, SlotsFollowFirstRegistrationPerMaterialAndChannelSetAndAreBoundInSlotOrder) {
    const MaterialPtr red = named(L"red");
    const MaterialPtr blue = named(L"blue");
    UnrealMesh m = mesh();
    // Red with {0, 1} comes first although {0} orders first among the keys.
    mEncoder->addLodLevel(m, {instanceOf({triangle(red, {0, 2})}), instanceOf({triangle(red, {0}), triangle(blue)}),
                              instanceOf({triangle(red, {0})})});
    ASSERT_EQ(m.mMaterialKeys.size(), 3u);
    EXPECT_EQ(m.mMaterialKeys[0].uvChannels, (unreal::UVChannels{0, 1}));
    EXPECT_EQ(m.mMaterialKeys[1].uvChannels, (unreal::UVChannels{0}));
    EXPECT_EQ(m.mMaterialKeys[1].material, red);
    EXPECT_EQ(m.mMaterialKeys[2].material, blue);
    // One triangle per mesh, in the order added: red {0, 1} opens slot 0, red {0} slot 1, blue
    // slot 2, and the last red {0} goes back to slot 1.
    EXPECT_EQ(build(m).mesh->getFaceMaterialIndices(), (std::vector<std::uint32_t>{0, 1, 2, 1}));

    const auto slots = m.collectMaterialSlots();
    ASSERT_EQ(slots.size(), 3u);
    for (std::uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(slots[i].second, i);
    // The element is compared with the list collected just before, so collecting the slots a
    // second time for the same mesh has to give the same materials in the same order.
    const TSharedPtr<IDatasmithMeshElement> element = mEncoder->addMeshElement(m, L"slots");
    ASSERT_NE(element, nullptr);
    ASSERT_EQ(element->slots().size(), 3u);
    for (std::uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(element->slots()[i].index, static_cast<std::int32_t>(i));
        EXPECT_EQ(element->slots()[i].material, slots[i].first);
    }
    EXPECT_EQ(element->lightmapUV(), EDSExportLightmapUV::IfNotPresent);
    EXPECT_NE(slots[0].first, slots[1].first); // one material, two channel sets: two elements
}

// Atlas materials take their slots even when no face uses them, ahead of the materials that come
// with instances.
TEST_F(UnrealMeshTest, AtlasMaterialsHoldTheFirstSlotsInGroupOrder) {
    auto atlases = std::make_shared<unreal::UnrealTextureAtlases>(L"a", std::vector<unreal::MeshPtr>{});
    const MaterialPtr opaque = named(L"opaqueAtlas");
    const MaterialPtr blend = named(L"blendAtlas");
    const MaterialPtr masked = named(L"maskedAtlas");
    // Blend is entered before Opaque, yet both Opaque materials come out first. The slots follow
    // the order of the groups, and within a group the order of its list.
    atlases->mAtlasMaterialsByMode[unreal::Blend] = {blend};
    atlases->mAtlasMaterialsByMode[unreal::Opaque] = {opaque, masked};
    UnrealMesh m = mesh(atlases);
    // This material has no entry in the atlases, so it is registered as an ordinary one and lands
    // in slot 3, after the three atlas materials.
    mEncoder->addLodLevel(m, {instanceOf({triangle(named(L"own"))})});
    ASSERT_EQ(m.mMaterialKeys.size(), 4u);
    EXPECT_EQ(m.mMaterialKeys[0].material, opaque);
    EXPECT_EQ(m.mMaterialKeys[1].material, masked);
    EXPECT_EQ(m.mMaterialKeys[2].material, blend);
    EXPECT_EQ(m.mMaterialKeys[2].requestedMode, unreal::Blend);
    EXPECT_EQ(m.mMaterialKeys[0].uvChannels, (unreal::UVChannels{0}));
    EXPECT_EQ(build(m).mesh->getFaceMaterialIndices(), std::vector<std::uint32_t>{3});
}

TEST_F(UnrealMeshTest, FrameFacesColoursAndNormalsOfALevel) {
    struct Case {
        const char* name;
        std::function<void(UnrealMesh&)> fill;
        std::function<void(const BuiltLevel&)> check;
    };
    const MaterialPtr red = named(L"red");
    // Enters the colour by hand under face index 0 before the instance is added, so the check sees
    // the clamping and conversion of a known value and not a colour worked out by an adapter.
    const auto withFaceColor = [&](UnrealMesh& m) {
        m.addLod()->mFaceColors[0] = {1.2, 0.5, -0.1, 1.0};
        m.mLods[0]->addInstance(instanceOf({triangle(red)}));
    };
    const Case cases[] = {
        {"vertex and normal in the scene's frame, offset subtracted",
         [&](UnrealMesh& m) {
             // Vertex (1, 2, 3) less the offset is (0, 2, 3); swapping y and z and scaling by 100
             // gives (0, 300, 200). The normal (0, 1, 0) is only swapped, to (0, 0, 1), with no
             // offset or scale.
             m.mOffset = {1, 0, 0};
             MeshSpec spec{{1, 2, 3, 2, 2, 3, 1, 3, 3}, {{0, 1, 2}}, {0, 1, 0, 0, 1, 0, 0, 1, 0}, {}, red};
             m.addLod()->addInstance(instanceOf({spec}));
         },
         [](const BuiltLevel& b) {
             EXPECT_EQ(b.sdk.vertices()[0], (std::array<float, 3>{0, 300, 200}));
             EXPECT_EQ(b.sdk.vertices()[1], (std::array<float, 3>{100, 300, 200}));
             EXPECT_EQ(b.sdk.normals()[0], (std::array<float, 3>{0, 0, 1}));
         }},
        {"a face colour on all three corners, clamped, capped and truncated before the round trip", withFaceColor,
         [](const BuiltLevel& b) {
             // 1.2 clamps to 255, 0.5 * 255 = 127.5 truncates to 127, and -0.1 clamps to 0. The
             // expected value goes through the SDK types because Unreal's conversion from FColor
             // decodes sRGB and ToFColor(false) does not encode it again, so a middle byte such as
             // 127 changes.
             const FColor expected = FLinearColor(FColor(255, 127, 0, 255)).ToFColor(false);
             for (int k = 0; k < 3; ++k) {
                 EXPECT_TRUE(b.sdk.colorSet()[k]);
                 EXPECT_EQ(b.sdk.colors()[k], expected);
             }
         }},
        {"faces without a colour get none",
         [&](UnrealMesh& m) {
             // Colours are keyed by the face's index in the level: 1 is the second triangle, and
             // face 0 has no entry.
             m.addLod()->mFaceColors[1] = {0.5, 0.5, 0.5, 1.0};
             m.mLods[0]->addInstance(instanceOf({triangle(red), triangle(red)}));
         },
         [](const BuiltLevel& b) {
             for (int k = 0; k < 3; ++k)
                 EXPECT_FALSE(b.sdk.colorSet()[k]);
             // Colours are stored per corner, three to a face, so index 3 is the first corner of
             // face 1.
             EXPECT_TRUE(b.sdk.colorSet()[3]);
         }},
        {"a quad is skipped, a triangle kept",
         [&](UnrealMesh& m) {
             // The quad comes first, so skipping it must also move the triangle up: it was face 1
             // in the input and is face 0 in the result.
             MeshSpec spec{{0, 0, 0, 1, 0, 0, 1, 0, 1, 0, 0, 1}, {{0, 1, 2, 3}, {0, 1, 2}}, {}, {}, red};
             m.addLod()->addInstance(instanceOf({spec}));
         },
         [](const BuiltLevel& b) {
             EXPECT_EQ(b.sdk.GetFacesCount(), 1);
             EXPECT_EQ(b.sdk.faces()[0].vertices, (std::array<std::int32_t, 3>{0, 1, 2}));
         }},
        {"no normal coordinates give no normals",
         [&](UnrealMesh& m) { m.addLod()->addInstance(instanceOf({triangle(red)})); },
         [](const BuiltLevel& b) {
             for (const auto& n : b.sdk.normals())
                 EXPECT_EQ(n, (std::array<float, 3>{0, 0, 0}));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh mesh for each case, since levels and material slots pile up in the mesh.
        UnrealMesh m = mesh();
        c.fill(m);
        c.check(build(m));
    }
    // The bytes before the round trip through the linear colour, checked apart from the mesh.
    EXPECT_EQ(unreal::toColorBytes({1.2, 0.5, -0.1, 1.0}), FColor(255, 127, 0, 255));
}

TEST_F(UnrealMeshTest, TheDefaultAdapterMapsUVSetsToChannels) {
    struct Case {
        const char* name;
        std::vector<MeshSpec> meshes;
        unreal::UVChannels channels;
        std::function<void(const BuiltLevel&)> check;
    };
    const MaterialPtr red = named(L"red");
    const Case cases[] = {
        {"sets 0, 1 and 5 give channels 0 and 2, V negated",
         {triangle(red, {0, 1, 5})},
         {0, 2},
         [](const BuiltLevel& b) {
             // The triangle's u starts at the set number / 10, which shows where a channel came
             // from: channel 2 starts at 0.5, so it holds set 5. Set 1 has no channel of its own,
             // and channel 1 stays empty.
             EXPECT_EQ(uvsOf(*b.mesh, 0), (std::vector<double>{0, 0, 0.5, -0.25, 0, -0.5}));
             EXPECT_TRUE(uvsOf(*b.mesh, 1).empty());
             EXPECT_EQ(uvsOf(*b.mesh, 2), (std::vector<double>{0.5, 0, 1.0, -0.25, 0.5, -0.5}));
         }},
        {"sets 0 to 9 fill channels 0 to 7",
         {triangle(red, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9})},
         {0, 1, 2, 3, 4, 5, 6, 7},
         [](const BuiltLevel& b) {
             // Indexed by channel, giving the source set. Sets 1 and 3 are absent as they feed no
             // channel, and the order is not ascending: set 5 goes to channel 2 and set 4 to
             // channel 3.
             const std::uint32_t setOfChannel[] = {0, 2, 5, 4, 6, 7, 8, 9};
             for (std::uint32_t c = 0; c < 8; ++c) {
                 ASSERT_EQ(uvsOf(*b.mesh, c).size(), 6u) << c;
                 EXPECT_DOUBLE_EQ(uvsOf(*b.mesh, c)[0], setOfChannel[c] / 10.0) << c;
                 EXPECT_EQ(b.sdk.uvChannels()[c].faceUVs[0], (std::array<std::int32_t, 3>{0, 1, 2})) << c;
             }
         }},
        {"only set 3 gives no UVs",
         {triangle(red, {3})},
         {},
         [](const BuiltLevel& b) {
             // The mesh may still have UV sets here, so each one is checked for being empty
             // instead of expecting a count of zero.
             for (std::uint32_t s = 0; s < b.mesh->getUVSetsCount(); ++s)
                 EXPECT_TRUE(b.mesh->getUVCoords(s).empty());
             for (const auto& channel : b.sdk.uvChannels())
                 EXPECT_TRUE(channel.uvs.empty());
         }},
        {"an empty set counts in the channel count but gets no UVs",
         {triangle(red, {2})},
         {1},
         [](const BuiltLevel& b) {
             // Set 2 maps to channel 1, and a channel 1 needs a channel 0 below it. That one has
             // no coordinates, and its face indices are -1 rather than pointing at a pair that
             // does not exist.
             ASSERT_EQ(b.sdk.GetUVChannelsCount(), 2);
             EXPECT_TRUE(b.sdk.uvChannels()[0].uvs.empty());
             EXPECT_EQ(b.sdk.uvChannels()[0].faceUVs[0], (std::array<std::int32_t, 3>{-1, -1, -1}));
             EXPECT_EQ(b.sdk.uvChannels()[1].uvs.size(), 3u);
         }},
        {"a second mesh's face UV indices follow the first's pairs per channel",
         {triangle(red, {0, 2}), triangle(red, {0, 2})},
         {0, 1},
         [](const BuiltLevel& b) {
             // The first triangle puts three pairs in each channel, so the second one's indices
             // start at 3. Its vertex indices shift by three in the same way.
             for (std::uint32_t c = 0; c < 2; ++c) {
                 EXPECT_EQ(b.sdk.uvChannels()[c].faceUVs[1], (std::array<std::int32_t, 3>{3, 4, 5})) << c;
                 EXPECT_EQ(b.sdk.uvChannels()[c].uvs.size(), 6u) << c;
             }
             EXPECT_EQ(b.sdk.faces()[1].vertices, (std::array<std::int32_t, 3>{3, 4, 5}));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UnrealMesh m = mesh();
        m.addLod()->addInstance(instanceOf(c.meshes));
        // One key even for the case with two meshes, because they share both material and
        // channels.
        ASSERT_EQ(m.mMaterialKeys.size(), 1u);
        EXPECT_EQ(m.mMaterialKeys[0].uvChannels, c.channels);
        c.check(build(m));
    }
    // Sets without a channel also return 0, the same value as set 0. A 0 from this function
    // therefore does not prove that the set is exported.
    EXPECT_EQ(unreal::toUVChannel(1), 0u);
    EXPECT_EQ(unreal::toUVChannel(10), 0u);
}

// Atlases by hand: the source material packed whole at u 0.25 to 0.5, v 0.5 to 0.75.
struct HandAtlases {
    MaterialPtr source = named(L"source");
    MaterialPtr atlasMaterial = named(L"atlas");
    std::shared_ptr<unreal::UnrealTextureAtlases> atlases =
        std::make_shared<unreal::UnrealTextureAtlases>(L"a", std::vector<unreal::MeshPtr>{});

    explicit HandAtlases(bool withEntry = true) {
        auto atlas = std::make_shared<unreal::DrawnAtlas>();
        // The first four numbers are the rectangle in the atlas, the last four the part of the
        // source it covers, here the full 0 to 1.
        if (withEntry)
            atlas->drawn.mappings.push_back({source, 0.5, 0.25, 0.75, 0.5, 1.0, 0.0, 1.0, 0.0});
        // Entered with or without a mapping, so a case without an entry still takes the atlas path
        // and its slot, and fails only to find a rectangle.
        atlases->mMaterialAtlases[source] = {atlas, atlasMaterial};
        atlases->mAtlasMaterialsByMode[unreal::Opaque] = {atlasMaterial};
    }
};

TEST_F(UnrealMeshTest, TheAtlasAdapterMovesUVsIntoTheAtlasAndColoursTheFaces) {
    struct Case {
        const char* name;
        bool withEntry;
        std::uint32_t uvSet;
        std::vector<double> channel0, channel1, channel2;
    };
    // Channel 0 keeps the UV with V negated, channel 1 holds the patch size and channel 2 its
    // corner. For v = 0.4 the fraction of -0.4 is 0.6, and 0.6 * 0.25 - 0.75 = -0.6, the negated
    // atlas position 0.5 + 0.4 * 0.25. Unlike the default adapter, this one accepts set 3 when it
    // is the only set.
    const Case cases[] = {
        {"a whole texture's patch", true, 0, {0.3, -0.4}, {0.25, 0.25}, {0.25, -0.75}},
        {"no entry leaves the UVs and zeros", false, 0, {0.3, 0.4}, {0, 0}, {0, 0}},
        {"the only set 3 is used", true, 3, {0.3, -0.4}, {0.25, 0.25}, {0.25, -0.75}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HandAtlases hand(c.withEntry);
        UnrealMesh m = mesh(hand.atlases);
        MeshSpec spec = triangle(hand.source, {});
        // All three corners share one UV, so every pair in a channel is equal and k % 2 below
        // picks u or v from the two expected numbers.
        spec.uvSets[c.uvSet] = {0.3, 0.4, 0.3, 0.4, 0.3, 0.4};
        m.addLod()->addInstance(instanceOf({spec}));
        ASSERT_EQ(m.mMaterialKeys.size(), 1u);
        EXPECT_EQ(m.mMaterialKeys[0].material, hand.atlasMaterial);
        const BuiltLevel b = build(m);
        EXPECT_EQ(b.mesh->getFaceMaterialIndices(), std::vector<std::uint32_t>{0});
        const std::vector<const std::vector<double>*> expected = {&c.channel0, &c.channel1, &c.channel2};
        for (std::uint32_t ch = 0; ch < 3; ++ch) {
            const std::vector<double> uvs = uvsOf(*b.mesh, ch);
            ASSERT_EQ(uvs.size(), 6u) << ch;
            for (std::size_t k = 0; k < 6; ++k)
                EXPECT_DOUBLE_EQ(uvs[k], (*expected[ch])[k % 2]) << ch << " " << k;
            EXPECT_EQ(b.sdk.uvChannels()[ch].faceUVs[0], (std::array<std::int32_t, 3>{0, 1, 2})) << ch;
        }
        EXPECT_TRUE(b.sdk.colorSet()[0]);
    }

    // A face keeps its first colour.
    HandAtlases hand;
    unreal::AtlasMeshToMaterialAdapter adapter(meshOf(triangle(hand.source)), hand.atlases, hand.source);
    // Face 0 already has a colour and must keep it; face 1 has none and gets white from a source
    // material that was given only a name and full opacity.
    unreal::FaceColors colors{{0, {0.1, 0.2, 0.3, 0.4}}};
    adapter.addFaceColor(colors, 0);
    adapter.addFaceColor(colors, 1);
    EXPECT_EQ(colors.at(0), (std::vector<double>{0.1, 0.2, 0.3, 0.4}));
    EXPECT_EQ(colors.at(1), (std::vector<double>{1, 1, 1, 1}));
}

TEST_F(UnrealMeshTest, LevelsAfterTheFirstAreAddedInLevelOrder) {
    const MaterialPtr red = named(L"red");
    for (std::size_t levels : {1u, 3u}) {
        UnrealMesh m = mesh();
        for (std::size_t k = 0; k < levels; ++k) {
            // Each level has one triangle fewer than the one before, 3, 2 and 1 for three levels,
            // so a swapped or repeated level shows in the face counts.
            std::vector<MeshSpec> triangles(levels - k, triangle(red));
            mEncoder->addLodLevel(m, {instanceOf(triangles)});
        }
        const auto element = mEncoder->addMeshElement(m, L"lod" + std::to_wstring(levels));
        ASSERT_NE(element, nullptr);
        ASSERT_EQ(element->levelCount(), static_cast<std::int32_t>(levels));
        for (std::size_t k = 0; k < levels; ++k)
            EXPECT_EQ(element->levels()[k].faces, static_cast<std::int32_t>(levels - k));
    }
}

TEST_F(UnrealMeshTest, PrototypeInstancesStayOutOfTheLevelOnlyWhileInstancing) {
    const MaterialPtr red = named(L"red");
    const auto prototype = InstanceMaker::make({meshOf(triangle(red))}, nullptr, 0);
    // With instancing off, the prototype's triangle joins the other one in the level, making 2
    // faces; in both instancing modes only the plain instance is left. The first entry spells out
    // std::pair so that the list's type can be deduced.
    for (const auto& [instancing, faces] :
         {std::pair{L"disabled", 2u}, {L"useInstancing", 1u}, {L"instancingHISM", 1u}}) {
        Owned<const gnr::AttributeMap> edited = options([&](gnr::AttributeMapBuilder& b) {
            b.setString(L"outputPath", fs::path(mDir.path()).wstring().c_str());
            b.setString(L"instancing", instancing);
        });
        unreal::UnrealEncoder e(unreal::ENCODER_ID, edited.get(), nullptr);
        e.init(mContext);
        UnrealMesh m = mesh();
        e.addLodLevel(m, {prototype, instanceOf({triangle(red)})});
        EXPECT_EQ(m.mLods[0]->mFaceCount, faces) << util::toOSNarrow(instancing);
    }
}

TEST_F(UnrealMeshTest, ALevelWithoutFacesFailsBeforeAnythingIsWritten) {
    const MaterialPtr red = named(L"red");
    UnrealMesh m = mesh();
    mEncoder->addLodLevel(m, {instanceOf({triangle(red)})});
    MeshSpec quads{{0, 0, 0, 1, 0, 0, 1, 0, 1, 0, 0, 1}, {{0, 1, 2, 3}}, {}, {}, red};
    // Adding the level succeeds, as the quad is merely skipped. The empty level is noticed when
    // addMeshElement builds it, and the valid first level must not have been written by then.
    mEncoder->addLodLevel(m, {instanceOf({quads})});
    try {
        mEncoder->addMeshElement(m, L"quads");
        ADD_FAILURE() << "no exception";
    } catch (const std::range_error& x) {
        EXPECT_STREQ(x.what(), "GNRX mesh violation: mesh must contain one face at least");
    }
    // is_empty throws if the folder is missing, so this also shows that init created it.
    EXPECT_TRUE(fs::is_empty(assets()));
    EXPECT_TRUE(mEncoder->scene()->meshes().empty());
    // The levels are as they were: a second try fails the same way.
    EXPECT_THROW(mEncoder->addMeshElement(m, L"quads"), std::range_error);
}

TEST_F(UnrealMeshTest, AMeshElementTheSdkDoesNotReturnIsStatus43AndNothingIsBound) {
    UnrealMesh m = mesh();
    mEncoder->addLodLevel(m, {instanceOf({triangle(named(L"red"))})});
    // Done after init, which needs the folder in place; with it gone, the mesh file has nowhere to
    // be written.
    fs::remove_all(assets());
    try {
        mEncoder->addMeshElement(m, L"lost");
        ADD_FAILURE() << "no exception";
    } catch (const gnrx::StatusException& x) {
        EXPECT_EQ(x.getStatus(), gnr::STATUS_ENCODE_FAILED);
        EXPECT_NE(std::string(x.what()).find("\"lost\""), std::string::npos) << x.what();
    }
    EXPECT_TRUE(mEncoder->scene()->meshes().empty());
    // No materials either: they may enter the scene only once the mesh element exists.
    EXPECT_TRUE(mEncoder->scene()->materials().empty());
}

TEST_F(UnrealMeshTest, FewerMaterialsThanMeshesIsStatus48AndAddsNothing) {
    const MaterialPtr red = named(L"red");
    const std::vector<MaterialPtr> one{red};
    // Two meshes but a list of one material, passed explicitly because the default would supply
    // one per mesh.
    const auto instance = InstanceMaker::make({meshOf(triangle(red)), meshOf(triangle(red))}, &one);
    UnrealMesh m = mesh();
    const auto lod = m.addLod();
    try {
        lod->addInstance(instance);
        ADD_FAILURE() << "no exception";
    } catch (const gnrx::StatusException& x) {
        EXPECT_EQ(x.getStatus(), gnr::STATUS_ILLEGAL_GEOMETRY);
        EXPECT_NE(std::string(x.what()).find("2 meshes has 1 materials"), std::string::npos) << x.what();
    }
    // The counts are compared before the first mesh is taken, so faces, vertex offset and material
    // keys are all untouched after the exception.
    EXPECT_EQ(lod->mFaceCount, 0u);
    EXPECT_EQ(lod->mVertexOffset, 0u);
    EXPECT_TRUE(m.mMaterialKeys.empty());
}

TEST_F(UnrealMeshTest, ActorNamesComeFromTheAssetFileOrTheShapeName) {
    // The asset's file name wins over the shape name. The last dot and what follows it are cut,
    // then remaining dots become underscores: "a.." turns into "a." and then "a_", and
    // "tree.v2.obj" into "tree_v2". With nothing left to use, the name is "unnamed".
    const std::pair<gnrx::EncodePreparator::FinalizedInstance, std::wstring> cases[] = {
        {InstanceMaker::named(L"shape", gnrx::URI::create(L"file:/assets/tree.obj")), L"tree"},
        {InstanceMaker::named(L"a.", nullptr), L"a"},
        {InstanceMaker::named(L"a..", nullptr), L"a_"},
        {InstanceMaker::named(L"", nullptr), L"unnamed"},
        {InstanceMaker::named(L"", gnrx::URI::create(L"file:/assets/tree.v2.obj")), L"tree_v2"},
    };
    for (const auto& [instance, expected] : cases)
        EXPECT_EQ(mEncoder->makeActorName(instance), expected);
    // Relies on the loop above having taken "tree": the encoder remembers the names it gave out
    // and numbers a repeat.
    EXPECT_EQ(mEncoder->makeActorName(cases[0].first), L"tree_1");
}

// A mesh of two levels, the first packed into an atlas, the second with UV channels 0 and 1,
// written with the scene: the scene checker (assimp for the levels' faces), xmllint and the
// image checkers read it back; GNR_UNREAL_GLB_OUTPUT receives the mesh file for the glTF
// validator.
TEST_F(UnrealMeshTest, AnAtlasMeshOfTwoLevelsIsWrittenAndReadBack) {
    Owned<const gnr::AttributeMap> edited = options([&](gnr::AttributeMapBuilder& b) {
        b.setString(L"outputPath", fs::path(mDir.path()).wstring().c_str());
        b.setBool(L"useUnrealBaseMaterials", true);
    });
    unreal::UnrealEncoder e(unreal::ENCODER_ID, edited.get(), nullptr);
    e.init(mContext);
    const MaterialPtr packed = material([&](gnrx::MaterialBuilder& b) {
        const unreal::TexturePtr t = filled(gnrx::Texture::RGB8, 48, 40, {200, 30, 30}, L"brick");
        b.name(L"packed");
        b.diffuseMap({t}, {t->getURI()->getText()});
    });
    const std::vector level0{instanceOf({triangle(packed), triangle(packed)})};
    const std::vector level1{instanceOf({triangle(named(L"plain"), {0, 2})})};
    // The atlases are made from the first level alone and before the mesh that uses them. The
    // second level's material is therefore not packed and goes through the default adapter, where
    // sets {0, 2} become channels 0 and 1.
    UnrealMesh m({0, 0, 0}, unreal::createTextureAtlases(L"atlasMesh", level0), e.materialExporter());
    e.addLodLevel(m, level0);
    e.addLodLevel(m, level1);
    ASSERT_NE(e.addMeshElement(m, L"atlasMesh"), nullptr);
    // The scene file is read only after finish; everything below works on what is on disk.
    e.finish(mContext);

    const fs::path scene = fs::path(mDir.path()) / "default_name.udatasmith";
    EXPECT_EQ(xmllint(scene), 0);
    const datasmithcheck::CheckResult check = datasmithcheck::checkScene(scene.string());
    for (const std::string& finding : check.findings)
        ADD_FAILURE() << finding;
    ASSERT_EQ(check.model.meshes.count("atlasMesh"), 1u);
    const datasmithcheck::MeshInfo& info = check.model.meshes.at("atlasMesh");
    ASSERT_EQ(info.levels.size(), 2u);
    EXPECT_EQ(info.levels[0].faces, 2);
    EXPECT_EQ(info.levels[0].uvChannels, (std::vector<int>{0, 1, 2}));
    EXPECT_TRUE(info.levels[0].colors);
    EXPECT_EQ(info.levels[1].faces, 1);
    EXPECT_EQ(info.levels[1].uvChannels, (std::vector<int>{0, 1}));
    // One slot for the atlas material that both packed triangles share, one for the plain
    // material.
    EXPECT_EQ(info.slots.size(), 2u);

    int images = 0;
    for (const auto& entry : fs::directory_iterator(assets())) {
        const fs::path& file = entry.path();
        if (file.extension() == ".glb") {
            // Copied only when the variable is set, so an ordinary run leaves nothing outside the
            // temporary directory.
            if (const char* out = std::getenv("GNR_UNREAL_GLB_OUTPUT"))
                fs::copy_file(file, fs::path(out) / file.filename(), fs::copy_options::overwrite_existing);
            continue;
        }
        // Whatever is not a mesh file counts as an image and has to pass the image check.
        ++images;
        EXPECT_EQ(checkImage(file), 0) << file;
    }
    EXPECT_GE(images, 1);
    EXPECT_FALSE(check.model.textures.empty());
}

} // namespace
