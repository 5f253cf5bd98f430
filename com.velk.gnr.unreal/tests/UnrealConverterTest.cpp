// The PBR converter's expression graphs (checked, and their UV part evaluated), the landscape
// material, and the master converter's properties; every graph passes the graph check.
#include "ObjExportSupport.h"
#include "RecordingCallbacks.h"
#include "UnrealGenerateSupport.h"
#include "UnrealGraphSupport.h"
#include "UnrealTestSupport.h"

#include "unreal/UnrealConstants.h"
#include "unreal/UnrealMaterialExporter.h"
#include "unreal/UnrealNamePreparator.h"
#include "unreal/UnrealTextures.h"
#include "worker/SdkWorker.h"

#include "datasmith/DatasmithExport.h"
#include "datasmithcheck/SceneChecker.h"
#include "gnrtest/TempDir.h"
#include "gnrx/MaterialBuilder.h"
#include "gnrx/URI.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

namespace fs = std::filesystem;
using unreal::MaterialPtr;
using unreal::TexturePtr;
using unrealtest::BOOL;
using unrealtest::COLOR;
using unrealtest::COORDINATE;
using unrealtest::filled;
using unrealtest::FUNCTION;
using unrealtest::GENERIC;
using unrealtest::material;
using unrealtest::PbrMaterialInfo;
using unrealtest::SAMPLE;
using unrealtest::SCALAR;
using unrealtest::texture;

// The opacity sample is left out on purpose: it depends on the blend mode, so the tests look for
// "OpacityMap" separately, while these five are expected in opaque, masked and translucent graphs
// alike.
const std::vector<std::string> SAMPLES{"ColorMap", "NormalMap", "MetallicMap", "RoughnessMap", "EmissiveMap"};

// Channel c holds (u + 10 c, v + 100 c), so a sample reading the wrong channel shows.
std::map<int, std::array<double, 2>> channelValues(double u, double v) {
    // Distinct steps for u and v also reveal swapped axes. With u = 0.5 and v = 0.25, channel 4
    // holds (40.5, 400.25) and channel 1 holds (10.5, 100.25).
    std::map<int, std::array<double, 2>> channels;
    // Channels 0 to 7 are filled, which covers the highest channel that the tests pass to a
    // conversion, 7.
    for (int c = 0; c < 8; ++c)
        channels[c] = {u + 10.0 * c, v + 100.0 * c};
    return channels;
}

// Every expression upstream of the input of target.
std::set<int> upstream(const PbrMaterialInfo& g, int target) {
    // A depth-first walk against the direction of the connections. The target itself is not in the
    // result unless a cycle leads back to it, so an expression without inputs gives an empty set.
    std::set<int> seen;
    std::vector<int> open{target};
    while (!open.empty()) {
        const int t = open.back();
        open.pop_back();
        // An expression is put on the stack when its first insertion into seen succeeds. That
        // makes the walk end on a cycle and keeps shared inputs from being visited twice.
        for (const auto& c : g.connections)
            if (c.target == t && seen.insert(c.source).second)
                open.push_back(c.source);
    }
    return seen;
}

// True if an expression of the given kind feeds the target, directly or through others. The text
// is compared with both the generic class name and the function path, so one helper serves GENERIC
// and FUNCTION searches; kind decides which of the two is meant.
bool hasUpstream(const PbrMaterialInfo& g, int target, int kind, const std::string& what) {
    for (int i : upstream(g, target)) {
        // The source numbers of the connections are used directly as positions in expressions, so
        // they have to be valid indices from 0.
        const auto& e = g.expressions[i];
        if (e.kind == kind && (e.generic == what || e.function == what))
            return true;
    }
    return false;
}

class UnrealConverterTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp makes googletest skip the test body, so no test of this fixture
    // runs its conversions without the world.
    void SetUp() override {
        objtest::World& world = objtest::World::get();
        ASSERT_TRUE(world.running()) << world.whyNotRunning();
    }
    // The exporter is given the scene that mScene holds at this moment, so a test that wants a
    // fresh scene has to replace mScene first. The name preparator is the fixture's one instance
    // and is shared by successive exporters.
    std::unique_ptr<unreal::UnrealMaterialExporter> exporter() {
        return std::make_unique<unreal::UnrealMaterialExporter>(mScene, mPreparator, assets().wstring(), false);
    }
    fs::path assets() const { return fs::path(mDir.path()) / "scene_Assets"; }

    // Finds a scene material by its exact name and casts it to the wanted element type. A missing
    // name throws logic_error and an element of another type throws bad_cast, so the caller never
    // gets null. The reference points into the scene and must not be used after convert has
    // replaced that scene.
    template <class Element> const Element& element(const std::wstring& name) const {
        for (const auto& m : mScene->materials())
            if (m->name() == name)
                return dynamic_cast<const Element&>(*m);
        throw std::logic_error("no material element " + unrealtest::narrow(name));
    }
    // The graph of the PBR element, after the graph check.
    PbrMaterialInfo graph(const std::wstring& name) const {
        // The findings are added as non-fatal failures: the test is marked as failed, but the
        // graph is still returned so that the later expectations can report more detail.
        PbrMaterialInfo g = unrealtest::graphOf(element<IDatasmithUEPbrMaterialElement>(name));
        for (const std::string& finding : unrealtest::checkGraph(g, unrealtest::textureNames(*mScene)))
            ADD_FAILURE() << finding;
        return g;
    }
    // The PBR graph of the material exported through a new exporter.
    PbrMaterialInfo convert(const MaterialPtr& m, const unreal::UVChannels& channels, bool atlas,
                            unreal::OpacityMode mode = unreal::Undecided) {
        // The scene is replaced before the exporter is made, since exporter() picks up the current
        // one. Starting from an empty scene and an empty cache keeps one case from seeing the
        // elements of the case before. The exporter stays in mExporter so that cachedElement can
        // look into its cache afterwards.
        mScene = FDatasmithSceneFactory::CreateScene(L"scene");
        mExporter = exporter();
        return graph(mExporter->exportMaterial(m, channels, atlas, mode));
    }
    // The texture element of the texture in the mode, from the exporter's cache.
    std::string cachedElement(const TexturePtr& t, std::uint8_t mode) const {
        // The key is the texture together with a mode byte, so one texture can have several
        // elements. The text "(none)" marks a missing entry and lets a test compare it like a
        // name. An exporter must have been made before this call.
        const auto found = mExporter->textureNameCache().find(unreal::TextureKey{t, mode});
        return found == mExporter->textureNameCache().end() ? std::string("(none)") : unrealtest::narrow(found->second);
    }
    const IDatasmithTextureElement& textureElement(const std::string& name) const {
        for (const auto& t : mScene->textures())
            if (unrealtest::narrow(t->name()) == name)
                return *t;
        throw std::logic_error("no texture element " + name);
    }
    // Keeps the element's own order and any duplicates, so a test can compare the sequence of
    // properties and not just their presence.
    static std::vector<std::tuple<std::wstring, int, std::wstring>>
    properties(const IDatasmithMasterMaterialElement& m) {
        std::vector<std::tuple<std::wstring, int, std::wstring>> result;
        for (const auto& p : m.properties())
            result.emplace_back(p->name(), p->propertyType(), p->value());
        return result;
    }
    // Returns the value of the first property with this name. Two missing properties both give
    // "(none)" and so compare equal; a test that compares two values has to rule that out as well.
    static std::wstring value(const IDatasmithMasterMaterialElement& m, const std::wstring& name) {
        for (const auto& p : m.properties())
            if (p->name() == name)
                return p->value();
        return L"(none)";
    }

    // Declared first and therefore destroyed last, after the exporter and the scene that were
    // given paths inside it.
    gnrtest::TempDir mDir;
    TSharedRef<IDatasmithScene> mScene = FDatasmithSceneFactory::CreateScene(L"scene");
    std::shared_ptr<unreal::UnrealNamePreparator> mPreparator = std::make_shared<unreal::UnrealNamePreparator>();
    // Null until a test assigns it or calls convert. Tests that put several materials into one
    // scene assign it once and call the exporter themselves.
    std::unique_ptr<unreal::UnrealMaterialExporter> mExporter;
};

// The opacity mode is left undecided, so the exporter has to derive it from the material. The
// expected parent label, blend mode and sidedness then follow from the textures, the opacity and
// the atlas flag.
TEST_F(UnrealConverterTest, PbrMaterialsByModeAndAtlas) {
    const TexturePtr wall = filled(gnrx::Texture::RGB8, 4, 4, {200, 100, 50}, L"wall");
    // The alpha is 255 everywhere, so the cutout has an alpha channel but no transparent pixel.
    // The masked case therefore gets its blend mode without any pixel being cut out.
    const TexturePtr cutout = filled(gnrx::Texture::RGBA8, 4, 4, {200, 100, 50, 255}, L"cutout");
    const struct {
        const char* what;
        MaterialPtr material;
        bool atlas;
        std::string label;
        int blendMode;
        bool twoSided;
    } cases[] = {
        {"opaque", material([&](gnrx::MaterialBuilder& b) {
             b.shader(L"QuarnelPBRShader");
             b.diffuseMap({wall}, {L"wall"});
         }),
         false, "M_OpaqueMaster", 0, true},
        {"masked atlas", material([&](gnrx::MaterialBuilder& b) {
             b.diffuseMap({cutout}, {L"cutout"});
             b.opacitymap_mode(L"mask");
         }),
         true, "M_MaskedAtlasMaster", 1, true},
        {"blend atlas", material([&](gnrx::MaterialBuilder& b) {
             b.diffuseMap({cutout}, {L"cutout"});
             b.opacity(0.5);
         }),
         true, "M_TranslucentAtlasMaster", 2, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The set lacks channel 1, yet the atlas graph is expected to read channels 0, 1 and 2.
        // The evaluator's values come from channelValues and not from this set, so the check below
        // still works.
        const PbrMaterialInfo g = convert(c.material, {0, 2, 4, 6, 7}, c.atlas);
        EXPECT_EQ(g.parentLabel, c.label);
        EXPECT_TRUE(g.hasBlendMode && g.hasTwoSided);
        EXPECT_EQ(g.blendMode, c.blendMode);
        EXPECT_EQ(g.twoSided, c.twoSided);
        for (const std::string& name : SAMPLES)
            EXPECT_EQ(unrealtest::expressionsOf(g, SAMPLE, name).size(), 1u) << name;
        const auto opacitySamples = unrealtest::expressionsOf(g, SAMPLE, "OpacityMap");
        // An opaque graph must have neither the opacity sample nor a connection to the material's
        // opacity input. The other two modes need exactly one sample.
        EXPECT_EQ(opacitySamples.size(), c.blendMode == 0 ? 0u : 1u);
        EXPECT_EQ(unrealtest::feeding(g, -1, 0, "Opacity") != nullptr, c.blendMode != 0);
        // Target -1 stands for the material itself, whose inputs are looked up by name. The inputs
        // of ordinary expressions are looked up by position further down, such as 0 and 1 for the
        // two factors of a product.
        for (const char* input : {"BaseColor", "Metallic", "Roughness", "EmissiveColor", "Normal"})
            EXPECT_NE(unrealtest::feeding(g, -1, 0, input), nullptr) << input;

        for (const std::string& name : SAMPLES) {
            SCOPED_TRACE(name);
            const int s = unrealtest::only(g, SAMPLE, name).index;
            if (c.atlas) {
                // frac(uv0) x uv1 + uv2 over a grid, without a transform chain.
                EXPECT_FALSE(hasUpstream(g, s, FUNCTION, unrealtest::narrow(unreal::CUSTOM_ROTATOR)));
                // Negative coordinates and ones above 1 tell a floor-based fraction from a
                // truncating one. For u = -1.25 the fraction is 0.75, channel 1 holds 8.75 and
                // channel 2 holds 18.75, so the result is 0.75 x 8.75 + 18.75 = 25.3125;
                // truncation would use -0.25 instead.
                for (double u : {-1.25, 0.0, 0.4, 2.75})
                    for (double v : {-0.5, 0.3, 1.0, 3.6}) {
                        const auto at = unrealtest::UVEvaluator(g, channelValues(u, v)).coordinates(s);
                        // Fatal, because the next two lines index the result.
                        ASSERT_EQ(at.size(), 2u);
                        EXPECT_NEAR(at[0], (u - std::floor(u)) * (u + 10) + (u + 20), 1e-9);
                        EXPECT_NEAR(at[1], (v - std::floor(v)) * (v + 100) + (v + 200), 1e-9);
                    }
            } else {
                // Without an atlas the coordinates pass through a switch that selects the UV
                // channel and through the rotator of the transform chain. Their numeric result is
                // tested in the tests of the transforms and of the switches.
                EXPECT_TRUE(hasUpstream(g, s, GENERIC, "StaticSwitch"));
                EXPECT_TRUE(hasUpstream(g, s, FUNCTION, unrealtest::narrow(unreal::CUSTOM_ROTATOR)));
            }
        }
        // An opaque graph has no opacity sample, so front() below would be called on an empty
        // list.
        if (c.blendMode == 0)
            continue;
        // The opacity: the map's alpha times the "Opacity" scalar, or times the vertex colour's alpha.
        const int opacity = opacitySamples.front()->index;
        EXPECT_TRUE(upstream(g, opacity).empty()); // the atlas chain does not feed it
        const auto* product = unrealtest::feeding(g, -1, 0, "Opacity");
        ASSERT_NE(product, nullptr);
        const auto* first = unrealtest::feeding(g, product->source, 0);
        const auto* second = unrealtest::feeding(g, product->source, 1);
        ASSERT_TRUE(first && second);
        // The order of the factors matters to this test: the map has to be on input 0 and the
        // scalar or vertex colour on input 1.
        EXPECT_EQ(first->source, opacity);
        EXPECT_EQ(first->output, 4);
        const auto& factor = g.expressions[second->source];
        // In the masked case the opacity can be changed through a named scalar; in the translucent
        // atlas case it comes from the mesh's vertex colour, where output 4 is the alpha.
        if (c.blendMode == 1) {
            EXPECT_EQ(factor.kind, SCALAR);
            EXPECT_EQ(factor.name, "Opacity");
            EXPECT_EQ(second->output, 0);
        } else {
            EXPECT_EQ(factor.generic, "VertexColor");
            EXPECT_EQ(second->output, 4);
            // The vertex colour is the base colour's factor too.
            const auto* base = unrealtest::feeding(g, -1, 0, "BaseColor");
            EXPECT_EQ(unrealtest::feeding(g, base->source, 1)->source, factor.index);
        }
    }
}

// The material has no textures, but its samples still exist because fallback textures take their
// place. That is enough to check which output of which sample drives which material input.
TEST_F(UnrealConverterTest, ChannelsMetallicAndRoughnessOfTheSamples) {
    const PbrMaterialInfo g =
        convert(material([](gnrx::MaterialBuilder& b) { b.shader(L"QuarnelPBRShader"); }), {0}, false);
    const struct {
        const char* input;
        const char* sample;
        int output;
    } products[] = {{"Metallic", "MetallicMap", 3},
                    {"Roughness", "RoughnessMap", 2},
                    {"EmissiveColor", "EmissiveMap", 0},
                    {"BaseColor", "ColorMap", 0}};
    for (const auto& p : products) {
        SCOPED_TRACE(p.input);
        const auto* product = unrealtest::feeding(g, -1, 0, p.input);
        ASSERT_NE(product, nullptr);
        EXPECT_EQ(g.expressions[product->source].generic, "Multiply");
        // Input 0 of the product has to be the sample; input 1, which is not checked here, is the
        // other factor.
        const auto* sample = unrealtest::feeding(g, product->source, 0);
        ASSERT_NE(sample, nullptr);
        EXPECT_EQ(g.expressions[sample->source].name, p.sample);
        EXPECT_EQ(sample->output, p.output);
    }
    // The normal has no factor: the sample is connected straight to the material, unlike the four
    // inputs above.
    const auto* normal = unrealtest::feeding(g, -1, 0, "Normal");
    ASSERT_NE(normal, nullptr);
    EXPECT_EQ(g.expressions[normal->source].name, "NormalMap");
    EXPECT_EQ(normal->output, 0);
}

TEST_F(UnrealConverterTest, RoughnessColoursAndFallbacks) {
    // "QuarnelShader": 1 - reflectivity; "QuarnelPBRShader": its roughness.
    const PbrMaterialInfo reflective = convert(material([](gnrx::MaterialBuilder& b) {
                                                   b.reflectivity(0.25);
                                                   b.roughness(0.4);
                                               }),
                                               {0}, false);
    EXPECT_FLOAT_EQ(unrealtest::only(reflective, SCALAR, "Roughness").scalar, 0.75f);
    const PbrMaterialInfo pbr = convert(material([](gnrx::MaterialBuilder& b) {
                                            b.shader(L"QuarnelPBRShader");
                                            b.reflectivity(0.25);
                                            b.roughness(0.4);
                                            b.metallic(0.6);
                                            b.diffuseColor({1.0, 0.5, 0.0});
                                        }),
                                        {0}, false);
    EXPECT_FLOAT_EQ(unrealtest::only(pbr, SCALAR, "Roughness").scalar, 0.4f);
    EXPECT_FLOAT_EQ(unrealtest::only(pbr, SCALAR, "Metallic").scalar, 0.6f);

    // The colour bytes 255, 127, 0 (truncated), decoded as sRGB.
    const FColor bytes = unreal::materialColorBytes({1.0, 0.5, 0.0});
    EXPECT_EQ(std::vector<int>({bytes.R, bytes.G, bytes.B, bytes.A}), std::vector<int>({255, 127, 0, 255}));
    // This constructor decodes the sRGB bytes to linear values, so the graph's colour has to be
    // linear too. The comparison below is exact, which works because both sides come from the same
    // bytes.
    const FLinearColor expected(FColor(255, 127, 0));
    EXPECT_EQ(unrealtest::only(pbr, COLOR, "Color").color,
              (std::array<float, 4>{expected.R, expected.G, expected.B, expected.A}));

    // No textures: the four fallbacks, the emissive one black.
    const unreal::DefaultTextures& d = unreal::defaultTextures();
    const struct {
        const char* sample;
        TexturePtr fallback;
        // The mode is part of the cache key: the normal map is looked up under 3 and the others
        // under 0. Metallic and roughness share one texture and one mode, so both samples must
        // name the same element.
        std::uint8_t mode;
    } fallbacks[] = {{"ColorMap", d.diffuse, 0},
                     {"NormalMap", d.normal, 3},
                     {"MetallicMap", d.metallicRoughness, 0},
                     {"RoughnessMap", d.metallicRoughness, 0},
                     {"EmissiveMap", d.blackEmissive, 0}};
    for (const auto& f : fallbacks) {
        SCOPED_TRACE(f.sample);
        EXPECT_EQ(unrealtest::only(pbr, SAMPLE, f.sample).texture, cachedElement(f.fallback, f.mode));
    }
    // The white emissive texture must not even have been requested, or it would have left a cache
    // entry.
    EXPECT_EQ(cachedElement(d.whiteEmissive, 0), "(none)");
    EXPECT_EQ(d.blackEmissive->getBuffer()[0], 0);
}

// The transform array holds scale u, scale v, offset u, offset v and a rotation in degrees. The
// test checks the scalars put into the graph and also evaluates the graph, so a correct scalar
// wired to the wrong place still fails.
TEST_F(UnrealConverterTest, TheTransformChainScalesTurnsAndMovesTheCoordinates) {
    const struct {
        std::vector<double> transform;
        std::vector<double> effective; // with the identity's values for missing entries
    } cases[] = {
        {{1, 1, 0, 0, 0}, {1, 1, 0, 0, 0}},
        {{2, 3, 0.5, 0.25, 90}, {2, 3, 0.5, 0.25, 90}},
        {{2, 3, 0.5}, {2, 3, 0.5, 0, 0}},
        {{}, {1, 1, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.transform));
        const PbrMaterialInfo g = convert(material([&](gnrx::MaterialBuilder& b) {
                                              // For the empty case the key is not set at all,
                                              // which tests a missing transform and not an array
                                              // of length zero.
                                              if (!c.transform.empty())
                                                  b.setFloatArray(L"colormapTrafo", c.transform);
                                          }),
                                          {0}, false);
        const std::vector<double>& t = c.effective;
        // The graph stores the rotation as a fraction of a full turn, so 90 degrees become 90 /
        // 360 = 0.25.
        EXPECT_FLOAT_EQ(unrealtest::only(g, SCALAR, "ColorMapRW").scalar, static_cast<float>(t[4] / 360.0));
        EXPECT_FLOAT_EQ(unrealtest::only(g, SCALAR, "ColorMapSU").scalar, static_cast<float>(t[0]));
        EXPECT_FLOAT_EQ(unrealtest::only(g, SCALAR, "ColorMapTV").scalar, static_cast<float>(t[3]));
        const int s = unrealtest::only(g, SAMPLE, "ColorMap").index;
        // Narrowed to float before the angle is computed, because the graph holds a float scalar.
        // A double here would carry a slightly different angle for rotations whose fraction has no
        // exact float.
        const double angle = static_cast<float>(t[4] / 360.0) * 2.0 * M_PI;
        for (double u : {-1.0, 0.0, 0.25, 1.5})
            for (double v : {-0.75, 0.0, 0.5, 2.0}) {
                const auto at = unrealtest::UVEvaluator(g, channelValues(u, v)).coordinates(s);
                ASSERT_EQ(at.size(), 2u);
                // (a, b) is (u su, -v sv) turned by rw; the result (a + tu, -(b + tv)).
                const double x = u * t[0], y = -v * t[1];
                // For {2, 3, 0.5, 0.25, 90} at u = 0.25 and v = 0.5, x is 0.5 and y is -1.5. The
                // quarter turn gives a = 1.5 and b = 0.5, so the sample reads (1.5 + 0.5, -(0.5 +
                // 0.25)) = (2, -0.75).
                const double a = x * std::cos(angle) - y * std::sin(angle);
                const double b = x * std::sin(angle) + y * std::cos(angle);
                EXPECT_NEAR(at[0], a + t[2], 1e-6);
                EXPECT_NEAR(at[1], -(b + t[3]), 1e-6);
                // The identity has to return the input bit for bit, without the tolerance used
                // above. The comparison uses the effective values, so the material without a
                // transform is held to this too.
                if (t == std::vector<double>{1, 1, 0, 0, 0}) {
                    EXPECT_EQ(at[0], u);
                    EXPECT_EQ(at[1], v);
                }
            }
    }
    // Another shader's material has no transforms at all: the identity chain.
    unreal::TextureNameCache cache;
    // The converter is called directly because the exporter hands a material with an engine path
    // as its shader to the master converter, which builds no graph. The cache is a local of the
    // test and has to outlive the converter that holds its address.
    unreal::UnrealPBRMaterialConverter direct(mScene, &cache, assets().wstring(), mPreparator,
                                              mPreparator->newNamespace(), mPreparator->newNamespace());
    const auto other = direct.convert(material([](gnrx::MaterialBuilder& b) { b.shader(L"/Game/M.M"); }), {0},
                                      L"MI_other", false, unreal::Undecided);
    const PbrMaterialInfo identity = unrealtest::graphOf(dynamic_cast<const IDatasmithUEPbrMaterialElement&>(*other));
    for (const std::string map : {"ColorMap", "NormalMap", "RoughnessMap", "MetallicMap", "EmissiveMap"}) {
        SCOPED_TRACE(map);
        const std::vector<float> values{unrealtest::only(identity, SCALAR, map + "SU").scalar,
                                        unrealtest::only(identity, SCALAR, map + "SV").scalar,
                                        unrealtest::only(identity, SCALAR, map + "TU").scalar,
                                        unrealtest::only(identity, SCALAR, map + "TV").scalar,
                                        unrealtest::only(identity, SCALAR, map + "RW").scalar};
        EXPECT_EQ(values, (std::vector<float>{1, 1, 0, 0, 0}));
    }
    // The rotation of 90 degrees is the "RW" scalar 0.25.
    const PbrMaterialInfo g = convert(material([](gnrx::MaterialBuilder& b) {
                                          b.setFloatArray(L"normalmapTrafo", {1, 1, 0, 0, 90});
                                      }),
                                      {0}, false);
    // Exact equality is fine here, since 0.25 has an exact float representation.
    EXPECT_EQ(unrealtest::only(g, SCALAR, "NormalMapRW").scalar, 0.25f);
}

// Two kinds of switch are covered. A "Custom...UVUsed" switch is true when the map's own channel
// is in use, whereas "DiffuseMapUVUsed" is true when the colour map stays on channel 0.
TEST_F(UnrealConverterTest, UVSwitchesFollowTheMeshChannels) {
    // Without channel 4 the emissive sample reads channel 0; with it, channel 4.
    for (const unreal::UVChannels& channels : {unreal::UVChannels{0}, unreal::UVChannels{0, 4}}) {
        const bool four = channels.count(4) > 0;
        SCOPED_TRACE(four);
        const PbrMaterialInfo g = convert(material(), channels, false);
        EXPECT_EQ(unrealtest::only(g, BOOL, "CustomEmissiveMapUVUsed").boolValue, four);
        // Neither set contains the normal map's own channel, so its switch stays off; adding
        // channel 4 must affect the emissive map alone.
        EXPECT_FALSE(unrealtest::only(g, BOOL, "CustomNormalMapUVUsed").boolValue);
        const auto at = unrealtest::UVEvaluator(g, channelValues(0.5, 0.25))
                            .coordinates(unrealtest::only(g, SAMPLE, "EmissiveMap").index);
        // Channel 4 holds 0.5 + 40 and 0.25 + 400. Evaluating the graph shows that the switch has
        // its two inputs the right way round, which the flag alone would not.
        EXPECT_NEAR(at[0], four ? 40.5 : 0.5, 1e-6);
        EXPECT_NEAR(at[1], four ? 400.25 : 0.25, 1e-6);
    }
    // The dirt map layer in use: channel 1 where the mesh carries it.
    const TexturePtr invalid = texture(gnrx::Texture::RGB8, 1, 1, {0, 0, 0}, L"", gnrx::URI::create());
    const TexturePtr dirt = filled(gnrx::Texture::RGB8, 2, 2, {90, 80, 70}, L"dirt");
    const MaterialPtr dirty = material([&](gnrx::MaterialBuilder& b) {
        b.diffuseMap({invalid, dirt}, {L"", L"dirt"});
    });
    const MaterialPtr colored = material([&](gnrx::MaterialBuilder& b) { b.diffuseMap({dirt}, {L"dirt"}); });
    const struct {
        MaterialPtr m;
        unreal::UVChannels channels;
        bool used;
    } cases[] = {{dirty, {0, 1}, false}, {dirty, {0}, true}, {colored, {0, 1}, true}};
    for (const auto& c : cases) {
        const PbrMaterialInfo g = convert(c.m, c.channels, false);
        EXPECT_EQ(unrealtest::only(g, BOOL, "DiffuseMapUVUsed").boolValue, c.used);
        const auto at = unrealtest::UVEvaluator(g, channelValues(0.5, 0.25))
                            .coordinates(unrealtest::only(g, SAMPLE, "ColorMap").index);
        EXPECT_NEAR(at[0], c.used ? 0.5 : 10.5, 1e-6);
    }
}

TEST_F(UnrealConverterTest, TheLandscapeMaterialSpansTheTerrainOnce) {
    // The landscape has its own export method, so the test cannot use convert and makes the
    // exporter on the fixture's initial scene.
    mExporter = exporter();
    const TexturePtr ground = filled(gnrx::Texture::RGB8, 2, 2, {60, 120, 30}, L"ground");
    const std::wstring name = mExporter->exportLandscapeMaterial(material([&](gnrx::MaterialBuilder& b) {
                                                                     b.name(L"terrain");
                                                                     b.diffuseMap({ground}, {L"ground"});
                                                                 }),
                                                                 1000, 500);
    EXPECT_EQ(name, L"M_terrain");
    const PbrMaterialInfo g = graph(name);
    EXPECT_EQ(g.parentLabel, "M_LandscapeMaster");
    // The landscape graph leaves both settings to its parent material, unlike the mesh materials,
    // which set them.
    EXPECT_FALSE(g.hasBlendMode);
    EXPECT_FALSE(g.hasTwoSided);
    EXPECT_EQ(unrealtest::only(g, SCALAR, "LandscapeSizeX").scalar, 1000.0f);
    EXPECT_EQ(unrealtest::only(g, SCALAR, "LandscapeSizeY").scalar, 500.0f);
    const auto& sample = unrealtest::only(g, SAMPLE, "ColorMap");
    EXPECT_EQ(textureElement(sample.texture).addressX(), 1);
    EXPECT_EQ(textureElement(sample.texture).addressY(), 1);
    const auto coordinates = unrealtest::expressionsOf(g, COORDINATE);
    ASSERT_EQ(coordinates.size(), 1u);
    // There is a single coordinate expression and it names no channel: a landscape has no mesh
    // channels to choose from, so there are no switches or transforms either.
    EXPECT_FALSE(coordinates[0]->hasChannel);
    // The coordinates are divided by the terrain's size: 250 / 1000 and 125 / 500 both give 0.25.
    // The two sizes differ so that exchanged axes would show.
    const auto at = unrealtest::UVEvaluator(g, channelValues(250, 125)).coordinates(sample.index);
    ASSERT_EQ(at.size(), 2u);
    EXPECT_NEAR(at[0], 0.25, 1e-9);
    EXPECT_NEAR(at[1], 0.25, 1e-9);
    const auto* base = unrealtest::feeding(g, -1, 0, "BaseColor");
    ASSERT_NE(base, nullptr);
    // The colour sample feeds the base colour directly, without the product with a "Color" factor
    // that the mesh materials have.
    EXPECT_EQ(base->source, sample.index);
    const auto* roughness = unrealtest::feeding(g, -1, 0, "Roughness");
    ASSERT_NE(roughness, nullptr);
    EXPECT_EQ(g.expressions[roughness->source].kind, SCALAR);
    EXPECT_EQ(g.expressions[roughness->source].scalar, 1.0f);
    // The total covers the wiring not tested one by one: an extra or missing connection fails here
    // even if those above are right.
    EXPECT_EQ(g.connections.size(), 14u);
}

TEST_F(UnrealConverterTest, TextureKindsToMaterialKeys) {
    EXPECT_EQ(unreal::UnrealPBRMaterialConverter::textureKindToKey(0), L"bumpMap");
    EXPECT_EQ(unreal::UnrealPBRMaterialConverter::textureKindToKey(1), L"diffuseMap");
    EXPECT_EQ(unreal::UnrealPBRMaterialConverter::textureKindToKey(8), L"metallicMap");
    // Kinds without a name of their own, such as 9 and 12, get a key built from the number.
    EXPECT_EQ(unreal::UnrealPBRMaterialConverter::textureKindToKey(9), L"s9Map");
    EXPECT_EQ(unreal::UnrealPBRMaterialConverter::textureKindToKey(12), L"s12Map");
}

// Property order and types are compared as one list, so inserting, dropping or moving a property
// in the converter fails this test and has to be matched here.
TEST_F(UnrealConverterTest, TheMasterMaterialHoldsEveryValueInOrder) {
    mExporter = exporter();
    const std::wstring shader = L"/Game/Materials/M_Brick.M_Brick";
    const MaterialPtr plain = material([&](gnrx::MaterialBuilder& b) {
        b.shader(shader);
        b.name(L"brick");
        b.diffuseColor({1.0, 0.5, 0.0});
    });
    // The reference stays valid through the later exports because this test keeps one scene and
    // does not call convert.
    const auto& m =
        element<IDatasmithMasterMaterialElement>(mExporter->exportMaterial(plain, {0}, false, unreal::Undecided));
    EXPECT_EQ(m.customMaterialPath(), shader);
    EXPECT_EQ(m.quality(), 0);
    EXPECT_EQ(m.materialType(), 4);
    // Type 2 is used for numbers and 1 for colours. The count is 10 numbers, 6 maps with 5
    // transform values, which makes 30, then "OpacitySource" and 4 colours: 45 in all.
    std::vector<std::pair<std::wstring, int>> expected;
    for (const wchar_t* name : {L"Opacity", L"Reflectivity", L"BumpValue", L"Shininess", L"IsPbr", L"Metallic",
                                L"Roughness", L"OcclusionMapChannel", L"RoughnessMapChannel", L"MetallicMapChannel"})
        expected.emplace_back(name, 2);
    for (const wchar_t* map :
         {L"ColorMap", L"OpacityMap", L"MetallicMap", L"RoughnessMap", L"EmissiveMap", L"NormalMap"})
        for (const wchar_t* suffix : {L"SU", L"SV", L"TU", L"TV", L"RW"})
            expected.emplace_back(std::wstring(map) + suffix, 2);
    expected.emplace_back(L"OpacitySource", 2);
    for (const wchar_t* name : {L"Color", L"Specular", L"Ambient", L"EmissiveColor"})
        expected.emplace_back(name, 1);
    std::vector<std::pair<std::wstring, int>> actual;
    for (const auto& [name, type, text] : properties(m))
        actual.emplace_back(name, type);
    EXPECT_EQ(actual, expected); // 45 properties, no texture
    // The values are text with a decimal point, even for flags and channel numbers.
    EXPECT_EQ(value(m, L"IsPbr"), L"0.0");
    // These channels count from 0, so roughness in green is 1 and metallic in blue is 2. The
    // graph's sample outputs for the same channels are one higher, 2 and 3, because output 0 is
    // the whole colour.
    EXPECT_EQ(value(m, L"OcclusionMapChannel"), L"0.0");
    EXPECT_EQ(value(m, L"RoughnessMapChannel"), L"1.0");
    EXPECT_EQ(value(m, L"MetallicMapChannel"), L"2.0");
    // Another shader's material has no transforms: the identity's values.
    EXPECT_EQ(value(m, L"ColorMapSU"), L"1.0");
    EXPECT_EQ(value(m, L"NormalMapRW"), L"0.0");
    // The same path as in the graph: 0.5 becomes the byte 127, which decodes to 0.212231. Byte 128
    // would give about 0.2159, so this text also detects rounding.
    EXPECT_EQ(value(m, L"Color"), L"(R=1.000000,G=0.212231,B=0.000000,A=1.000000)");

    // A colour map transform in degrees, unconverted; a three-value array padded.
    const MaterialPtr moved = material([](gnrx::MaterialBuilder& b) {
        b.shader(L"/Game/M.M");
        b.setFloatArray(L"colormapTrafo", {2, 3, 0.5, 0.25, 90});
        b.setFloatArray(L"normalmapTrafo", {2, 3, 0.5});
    });
    const auto& t =
        element<IDatasmithMasterMaterialElement>(mExporter->exportMaterial(moved, {0}, false, unreal::Undecided));
    std::vector<std::wstring> values;
    for (const wchar_t* suffix : {L"SU", L"SV", L"TU", L"TV", L"RW"})
        values.push_back(value(t, std::wstring(L"ColorMap") + suffix));
    // The rotation stays 90.0 here, where the PBR graph would hold 0.25.
    EXPECT_EQ(values, (std::vector<std::wstring>{L"2.0", L"3.0", L"0.5", L"0.25", L"90.0"}));
    values.clear();
    for (const wchar_t* suffix : {L"SU", L"SV", L"TU", L"TV", L"RW"})
        values.push_back(value(t, std::wstring(L"NormalMap") + suffix));
    EXPECT_EQ(values, (std::vector<std::wstring>{L"2.0", L"3.0", L"0.5", L"0.0", L"0.0"}));

    // "IsPbr" 1 only for the PBR shader, which the exporter never sends here.
    unreal::TextureNameCache cache;
    unreal::UnrealMasterMaterialConverter direct(mScene, &cache, assets().wstring(), mPreparator,
                                                 mPreparator->newNamespace(), mPreparator->newNamespace());
    // The element is taken from the return value, so this check does not depend on what the scene
    // holds.
    const auto pbr = direct.convert(material([](gnrx::MaterialBuilder& b) { b.shader(L"QuarnelPBRShader"); }), {},
                                    L"MI_direct", false, unreal::Undecided);
    EXPECT_EQ(value(dynamic_cast<const IDatasmithMasterMaterialElement&>(*pbr), L"IsPbr"), L"1.0");
}

TEST_F(UnrealConverterTest, MasterTexturesAndTheOpacitySource) {
    const TexturePtr rgba = filled(gnrx::Texture::RGBA8, 2, 2, {10, 20, 30, 128}, L"rgba");
    const TexturePtr rgb = filled(gnrx::Texture::RGB8, 2, 2, {10, 20, 30}, L"rgb");
    const TexturePtr grey = filled(gnrx::Texture::GREY8, 2, 2, {77}, L"grey");
    // Sets the engine shader and the name first and runs the edit last, so an edit can add to
    // these values or override them.
    const auto master = [](const wchar_t* name, const std::function<void(gnrx::MaterialBuilder&)>& edit) {
        return material([&](gnrx::MaterialBuilder& b) {
            b.shader(L"/Game/M.M");
            b.name(name);
            edit(b);
        });
    };
    // With the atlas flag the opacity texture is taken as it is.
    unreal::TextureNameCache cache;
    unreal::UnrealMasterMaterialConverter direct(mScene, &cache, assets().wstring(), mPreparator,
                                                 mPreparator->newNamespace(), mPreparator->newNamespace());
    const struct {
        TexturePtr opacity;
        // The expected value is 1.0 when the opacity texture has an alpha channel and 0.0 when it
        // has three channels or one.
        const wchar_t* source;
    } atlased[] = {{rgba, L"1.0"}, {rgb, L"0.0"}, {grey, L"0.0"}};
    for (const auto& a : atlased) {
        const auto e =
            direct.convert(master(L"a", [&](gnrx::MaterialBuilder& b) { b.opacityMap({a.opacity}, {L"o"}); }), {},
                           L"MI_a", true, unreal::Undecided);
        const auto& m = dynamic_cast<const IDatasmithMasterMaterialElement&>(*e);
        EXPECT_EQ(value(m, L"OpacitySource"), a.source);
        // The 45 values without textures plus the one opacity texture.
        EXPECT_EQ(properties(m).size(), 46u);
    }
    EXPECT_TRUE(cache.empty()); // atlas requests bypass the cache

    // Without it, a separate opacity map is combined with the diffuse texture: one element for both.
    mExporter = exporter();
    const auto& both =
        element<IDatasmithMasterMaterialElement>(mExporter->exportMaterial(master(L"both",
                                                                                  [&](gnrx::MaterialBuilder& b) {
                                                                                      b.diffuseMap({rgb}, {L"rgb"});
                                                                                      b.opacityMap({grey}, {L"grey"});
                                                                                      b.normalMap({rgb}, {L"rgb"});
                                                                                  }),
                                                                           {0}, false, unreal::Undecided));
    // The grey map alone gave 0.0 above. Here its values end up in the alpha of the combined
    // texture, so the source is the alpha.
    EXPECT_EQ(value(both, L"OpacitySource"), L"1.0");
    EXPECT_EQ(value(both, L"ColorMap"), value(both, L"OpacityMap"));
    // Needed beside the equality above, which would also hold if both properties were missing and
    // gave "(none)".
    EXPECT_NE(value(both, L"ColorMap"), L"(none)");
    std::vector<std::wstring> textures;
    for (const auto& [name, type, text] : properties(both))
        if (type == 4)
            textures.push_back(name);
    // Textures are listed with the normal map before the opacity map, unlike the transform values,
    // where "OpacityMap" comes second.
    EXPECT_EQ(textures, (std::vector<std::wstring>{L"ColorMap", L"NormalMap", L"OpacityMap"}));
    // rfind with position 0 can match at the start alone, so this is a test for the prefix.
    EXPECT_EQ(value(both, L"NormalMap").rfind(L"T_", 0), 0u);
    const auto& none = element<IDatasmithMasterMaterialElement>(
        mExporter->exportMaterial(master(L"none", [](gnrx::MaterialBuilder&) {}), {0}, false, unreal::Undecided));
    EXPECT_EQ(value(none, L"OpacitySource"), L"0.0");
}

TEST_F(UnrealConverterTest, FailedTextureRequestsAddNoElementAndNoEntry) {
    // A named pipe exists on disk but is not a regular file, and opening one for reading normally
    // blocks while nobody writes to it. The export is expected to throw and not to hang.
    const fs::path fifo = fs::path(mDir.path()) / "pipe.png";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const TexturePtr overFifo =
        texture(gnrx::Texture::RGB8, 1, 1, {1, 2, 3}, L"", gnrx::URI::create(L"file:" + fifo.wstring()));
    // The first shader leads to the PBR converter and the second to the master converter, so both
    // have to clean up after the same failure.
    for (const wchar_t* shader : {L"QuarnelShader", L"/Game/M.M"}) {
        SCOPED_TRACE(unrealtest::narrow(shader));
        // A new exporter per shader, but the same scene: the empty material list at the end of the
        // second round also covers the first.
        mExporter = exporter();
        const MaterialPtr m = material([&](gnrx::MaterialBuilder& b) {
            b.shader(shader);
            b.normalMap({overFifo}, {L"pipe.png"});
        });
        EXPECT_THROW(mExporter->exportMaterial(m, {0}, false, unreal::Undecided), fs::filesystem_error);
        // An entry left behind would answer a later request with the name of a material that the
        // scene does not contain.
        EXPECT_TRUE(mExporter->materialElementCache().empty());
        EXPECT_TRUE(mScene->materials().empty());
    }
}

// The converted materials written as a scene file and read back: the scene checker, xmllint and
// the graph check pass, the graph read back evaluates as the recorded one, and every texture file
// passes its image checker.
TEST_F(UnrealConverterTest, TheGraphsSurviveTheSceneFile) {
    // All five materials go through one exporter into one scene. Using convert would replace the
    // scene and leave just the last material to be written.
    mExporter = exporter();
    const TexturePtr wall = filled(gnrx::Texture::RGB8, 8, 8, {200, 100, 50}, L"wall");
    const TexturePtr mask = filled(gnrx::Texture::GREY8, 8, 8, {255}, L"mask");
    const std::wstring opaque = mExporter->exportMaterial(material([&](gnrx::MaterialBuilder& b) {
                                                              b.name(L"facade");
                                                              b.diffuseMap({wall}, {L"wall"});
                                                              b.setFloatArray(L"colormapTrafo", {2, 3, 0.5, 0.25, 90});
                                                          }),
                                                          {0, 1}, false, unreal::Undecided);
    const std::wstring masked = mExporter->exportMaterial(material([&](gnrx::MaterialBuilder& b) {
                                                              b.name(L"fence");
                                                              b.diffuseMap({wall}, {L"wall"});
                                                              // The mask is a separate grey texture, so this
                                                              // material also takes the path that combines opacity
                                                              // with the diffuse colour.
                                                              b.opacityMap({mask}, {L"mask"});
                                                              b.opacitymap_mode(L"mask");
                                                          }),
                                                          {0}, false, unreal::Undecided);
    const std::wstring atlas = mExporter->exportMaterial(material([&](gnrx::MaterialBuilder& b) {
                                                             b.name(L"atlas");
                                                             b.diffuseMap({wall}, {L"wall"});
                                                             b.opacity(0.5);
                                                         }),
                                                         {0, 1, 2}, true, unreal::Undecided);
    const std::wstring landscape = mExporter->exportLandscapeMaterial(material(), 1000, 500);
    // The engine path as shader sends this material to the master converter, so the file is
    // expected to hold four PBR materials and not five.
    const std::wstring engine = mExporter->exportMaterial(material([&](gnrx::MaterialBuilder& b) {
                                                              b.shader(L"/Game/Materials/M_Brick.M_Brick");
                                                              b.name(L"brick");
                                                              b.diffuseMap({wall}, {L"wall"});
                                                          }),
                                                          {0}, false, unreal::Undecided);

    // The worker has to exist before the job below is given to it; being a local of the test, it
    // stays up for the rest of the body.
    unrealtest::WorkerScope worker;
    FDatasmithSceneExporter sceneExporter;
    sceneExporter.SetName(L"scene");
    sceneExporter.SetOutputPath(fs::path(mDir.path()).wstring().c_str());
    sceneExporter.SetLogger(std::make_shared<FDatasmithLogger>());
    sceneExporter.PreExport();
    bool exported = false;
    // The export runs as a job on the SDK worker and reports through the captured variable. The
    // test relies on run returning after the job has finished. The job's own return value is a
    // constant and says nothing about the export.
    unreal::gSdkWorker->run([&] {
        exported = sceneExporter.Export(mScene, false);
        return true;
    });
    ASSERT_TRUE(exported);
    const fs::path file = util::toOSNarrow(sceneExporter.sceneFilePath());
    EXPECT_EQ(unrealtest::xmllint(file), 0);
    const datasmithcheck::CheckResult check = datasmithcheck::checkScene(file.string());
    for (const std::string& finding : check.findings)
        ADD_FAILURE() << finding;
    const auto& model = check.model;
    ASSERT_EQ(model.pbrMaterials.size(), 4u);
    for (const std::wstring& name : {opaque, masked, atlas, landscape}) {
        SCOPED_TRACE(unrealtest::narrow(name));
        const PbrMaterialInfo& read = model.pbrMaterials.at(unrealtest::narrow(name));
        for (const std::string& finding : unrealtest::checkGraph(read, model.textures))
            ADD_FAILURE() << finding;
        // Taken from the scene in memory, which is still there after the export; graph() checks it
        // once more on the way.
        const PbrMaterialInfo recorded = graph(name);
        EXPECT_EQ(read.parentLabel, recorded.parentLabel);
        EXPECT_EQ(read.expressions.size(), recorded.expressions.size());
        EXPECT_EQ(read.connections.size(), recorded.connections.size());
        // This index is used for both graphs below, so it also requires the expressions to keep
        // their order through the file.
        const int s = unrealtest::only(read, SAMPLE, "ColorMap").index;
        for (double u : {0.0, 0.3, 1.7})
            for (double v : {-0.2, 0.6}) {
                const auto a = unrealtest::UVEvaluator(read, channelValues(u, v)).coordinates(s);
                const auto b = unrealtest::UVEvaluator(recorded, channelValues(u, v)).coordinates(s);
                ASSERT_EQ(a.size(), b.size());
                for (std::size_t i = 0; i < a.size(); ++i)
                    EXPECT_NEAR(a[i], b[i], 1e-6);
            }
    }
    EXPECT_EQ(model.pbrMaterials.at(unrealtest::narrow(masked)).parentLabel, "M_MaskedMaster");
    const auto& brick = model.masterMaterials.at(unrealtest::narrow(engine));
    EXPECT_EQ(brick.path, "/Game/Materials/M_Brick.M_Brick");
    EXPECT_EQ(brick.type, 4);
    // The 45 values plus the one colour texture. Fatal, because the next lines index the list and
    // take its last entry.
    ASSERT_EQ(brick.properties.size(), 46u);
    // Index 4 follows "Opacity", "Reflectivity", "BumpValue" and "Shininess". The texture
    // properties come after all the values, so "ColorMap" is last.
    EXPECT_EQ(brick.properties[4].name, "IsPbr");
    EXPECT_EQ(brick.properties.back().name, "ColorMap");
    EXPECT_EQ(brick.properties.back().type, 4);
    // Whatever lies in the folder is checked as an image, without a filter on the extension, so a
    // file of another kind written there would reach the image checker too.
    for (const auto& entry : fs::directory_iterator(assets())) {
        SCOPED_TRACE(entry.path().string());
        EXPECT_EQ(unrealtest::checkImage(entry.path()), 0);
    }
}

// Through gnr::generate: a textured facade (its texture a 4 x 4 PNG of the resolve map) under the
// default options and with texture atlases, and a mass whose rule sets the material's shader to an
// engine material's path, which the master converter turns into a master material. Every material
// element that reaches the scene passes the graph check, and every texture file its image checker.
class UnrealMaterialExport : public unrealtest::GenerateTest {};

TEST_F(UnrealMaterialExport, GeneratedMaterialsPassTheChecks) {
    const gnr::ResolveMap* wall = pngTexture(L"wall.png", "wall.png");
    // pbr and master are the numbers of materials expected in the file. The folders differ so that
    // one case cannot find the images of another.
    const struct {
        const char* folder;
        const wchar_t* rule;
        bool atlas;
        std::size_t pbr, master;
    } cases[] = {{"png", L"Default$TexturedPNG", false, 1, 0},
                 {"atlas", L"Default$TexturedPNG", true, 1, 0},
                 // The rule names an engine material as the shader and sets a colour: the master
                 // converter makes the one material.
                 {"engine", L"Default$EngineShader", false, 0, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        const datasmithcheck::CheckResult check =
            exportScene({objtest::ruleLot(L"facade", c.rule, wall)}, c.folder,
                        [&](gnr::AttributeMapBuilder& b) { b.setBool(L"useTextureAtlas", c.atlas); });
        // Fatal, since after a failed generation the counts and paths below would report mere
        // consequences.
        ASSERT_EQ(mStatus, gnr::STATUS_OK) << gnr::getStatusDescription(mStatus);
        EXPECT_EQ(check.model.pbrMaterials.size(), c.pbr);
        EXPECT_EQ(check.model.masterMaterials.size(), c.master);
        for (const auto& [name, graph] : check.model.pbrMaterials) {
            SCOPED_TRACE(name);
            for (const std::string& finding : unrealtest::checkGraph(graph, check.model.textures))
                ADD_FAILURE() << finding;
        }
        // The first two cases have no master material and skip this loop; the count check above
        // ensures that the third does not pass by skipping it.
        for (const auto& [name, master] : check.model.masterMaterials) {
            SCOPED_TRACE(name);
            EXPECT_EQ(master.path, "/Game/Materials/M_Brick.M_Brick");
            EXPECT_EQ(master.type, 4);
            ASSERT_EQ(master.properties.size(), 45u); // no texture map
            EXPECT_EQ(master.properties.at(4).name, "IsPbr");
            EXPECT_EQ(master.properties.at(4).value, "0.0");
            // The rule's colour, not the default white.
            const auto colour = std::find_if(master.properties.begin(), master.properties.end(),
                                             [](const auto& p) { return p.name == "Color"; });
            // Guards the dereferences that follow when the property is missing.
            ASSERT_NE(colour, master.properties.end());
            EXPECT_EQ(colour->type, 1);
            EXPECT_EQ(colour->value.rfind("(R=", 0), 0u);
            // The exact colour belongs to the rule, so the test checks just the format and that
            // the value is not plain white.
            EXPECT_EQ(colour->value.find("R=1.000000,G=1.000000,B=1.000000"), std::string::npos) << colour->value;
        }
        const fs::path assets = fs::path(mDir.path()) / c.folder / "default_name_Assets";
        std::vector<std::string> images;
        // Filtered by extension here, so other files in the folder are ignored.
        for (const auto& entry : fs::directory_iterator(assets))
            if (entry.path().extension() == ".png" || entry.path().extension() == ".jpg") {
                SCOPED_TRACE(entry.path().string());
                images.push_back(entry.path().filename().string());
                EXPECT_EQ(unrealtest::checkImage(entry.path()), 0);
            }
        // The facade's own texture: copied as it is, or drawn into an atlas.
        if (c.pbr > 0 && !c.atlas && std::string(c.folder) == "png") {
            EXPECT_NE(std::find(images.begin(), images.end(), "wall.png"), images.end());
            EXPECT_EQ(unrealtest::checkImage(assets / "wall.png"), 0);
            // libpng's simplified reader needs a zeroed structure with the version set before the
            // first call.
            png_image image{};
            image.version = PNG_IMAGE_VERSION;
            ASSERT_NE(png_image_begin_read_from_file(&image, (assets / "wall.png").c_str()), 0);
            EXPECT_EQ(image.width, 4u) << "the facade's texture, not the placeholder";
            // Reading stops after the header, so no finishing call releases libpng's data and it
            // has to be freed explicitly.
            png_image_free(&image);
        }
        if (c.atlas) {
            // The atlas file's name is not fixed by this test, so it asks for at least one image;
            // the loop above has already checked those it found.
            EXPECT_FALSE(images.empty());
        }
    }
}

} // namespace
