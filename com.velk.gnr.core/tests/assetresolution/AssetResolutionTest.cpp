/*
 * Checks how a rule's asset key turns into an asset: the key is looked up in a map, the URI found
 * goes to the backend, and the result is cached in the shared context by project and key. When a
 * step fails, the processor returns a substitute, adds a message to its own log, and the context
 * keeps a record of the failure. The tests therefore compare three traces: what the map was asked,
 * how often content was decoded, and which messages and records remain. Processors made by one
 * AssetTest share its map and context, so the order of requests matters.
 */
#include "AssetTestSupport.h"

#include "assets/BuiltinAssets.h"
#include "gnrtest/TempDir.h"
#include "util/base/StringConversion.h"

#include "gnrx/URIUtils.h"

#include <barrier>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

using assettest::AssetTest;
using assettest::decodesOf;
using assettest::RecordingMap;

// The message without the "[Method: '...'] " prefix of a rule frame.
std::wstring bare(const std::wstring& message) {
    // The prefix is removed only if the message starts with it and the closing "] " exists;
    // otherwise the message is returned whole. Calling rfind with position 0 tests the start
    // alone, and the + 2 skips the bracket and the space.
    const std::size_t end = message.find(L"] ");
    return message.rfind(L"[Method: ", 0) == 0 && end != std::wstring::npos ? message.substr(end + 2) : message;
}

// The centre of a geometry's box along one axis.
double centre(const util::GeometryPtr& g, int axis) {
    // The box holds the three minima and then the three maxima, so axis and axis + 3 belong
    // together. The cast makes the sum a double, which avoids rounding at large coordinates.
    const std::array<float, 6> box = g->getBoundingBox();
    return (static_cast<double>(box[axis]) + box[axis + 3]) / 2;
}

std::vector<std::wstring> bareAll(const std::vector<std::wstring>& messages) {
    std::vector<std::wstring> out;
    for (const auto& m : messages)
        out.push_back(bare(m));
    return out;
}

TEST(AssetKeyLookup, CandidatesInOrderAndTheFirstHitWins) {
    struct Case {
        std::wstring key, project;
        std::map<std::wstring, std::wstring> entries;
        std::vector<std::wstring> asked;
        std::wstring resolved;
    };
    // A relative key is tried under the assets folder first and then directly under the project;
    // without a project the same two steps have no leading "/p/". A key that starts with a slash
    // is asked as it is. In the case with both entries only "/p/assets/k" is asked, because the
    // search ends at the first hit. The empty key is no special case here and still asks twice.
    const std::vector<Case> cases{
        {L"k", L"p", {}, {L"/p/assets/k", L"/p/k"}, L""},
        {L"k", L"", {}, {L"assets/k", L"k"}, L""},
        {L"/x", L"p", {}, {L"/x"}, L""},
        {L"k", L"p", {{L"/p/k", L"test:b.ast"}}, {L"/p/assets/k", L"/p/k"}, L"/p/k"},
        {L"k", L"p", {{L"/p/assets/k", L"test:a.ast"}, {L"/p/k", L"test:b.ast"}}, {L"/p/assets/k"}, L"/p/assets/k"},
        {L"k", L"", {{L"k", L"test:b.ast"}}, {L"assets/k", L"k"}, L"k"},
        {L"", L"p", {}, {L"/p/assets/", L"/p/"}, L""},
    };
    for (const Case& c : cases) {
        const RecordingMap map(c.entries);
        // The old content shows that a miss clears the output parameter and does not merely leave
        // it alone.
        std::wstring resolved = L"stale";
        const gnrx::URIPtr uri = core::lookupAssetKey(&map, c.key, c.project, resolved);
        EXPECT_EQ(map.asked(), c.asked) << c.key;
        EXPECT_EQ(resolved, c.resolved) << c.key;
        EXPECT_EQ(uri == nullptr, c.resolved.empty()) << c.key;
        if (uri != nullptr) {
            EXPECT_EQ(uri->getText(), c.entries.at(c.resolved));
        }
    }
    std::wstring resolved;
    // Without a map the lookup is a plain miss and returns null.
    EXPECT_EQ(core::lookupAssetKey(nullptr, L"k", L"p", resolved), nullptr);
}

TEST(AssetKeyLookup, BuiltinKeysNeverReachTheMap) {
    // Both places where "builtin:cube" could be found are occupied, so asking the map at all would
    // show in the result or in asked().
    const RecordingMap map({{L"builtin:cube", L"test:evil.ast"}, {L"/p/assets/builtin:cube", L"test:evil.ast"}});
    // Names without a subdivision count get the default one, while "cylinder_5" keeps its own and
    // "cube" has none to add. "Sphere" with a capital is not recognised for this and stays
    // unchanged.
    const std::vector<std::pair<std::wstring, std::wstring>> cases{
        {L"builtin:sphere", L"builtin:sphere_16_16"}, {L"builtin:cylinder", L"builtin:cylinder_16"},
        {L"builtin:cone", L"builtin:cone_16"},        {L"builtin:disk_zx", L"builtin:disk_zx_16"},
        {L"builtin:cube", L"builtin:cube"},           {L"builtin:cylinder_5", L"builtin:cylinder_5"},
        {L"builtin:Sphere", L"builtin:Sphere"},
    };
    for (const auto& [key, expected] : cases) {
        std::wstring resolved;
        const gnrx::URIPtr uri = core::resolveAssetKey(&map, key, L"p", resolved);
        EXPECT_EQ(resolved, expected);
        ASSERT_NE(uri, nullptr);
        // Only the resolved name carries the default count; the URI keeps the key as it was
        // requested.
        EXPECT_EQ(uri->getText(), key);
    }
    EXPECT_TRUE(map.asked().empty());
}

TEST_F(AssetTest, BuiltinKeysReachTheBackendWithoutTheMap) {
    file(L"builtin:cube", L"evil", "at 0 0 0");
    file(L"/p/assets/builtin:cube", L"evil", "at 0 0 0");
    const auto sphere = std::make_shared<core::GeometryImpl>(gnrx::URIUtils::createBuiltinURI(L"sphere_16_16"),
                                                             assettest::squareAt("mySphere", 0, 0, 0));
    // The geometry is registered under the name with counts but requested as "builtin:sphere", so
    // getting this very object proves that the default was filled in before the backend was
    // reached.
    gnrtest::registerBuiltinGeometry(L"sphere_16_16", sphere);
    const auto p = processor();
    EXPECT_EQ(p->getGeometryAsset(L"builtin:sphere").get(), sphere->getCoreGeometry(nullptr).get());
    const util::GeometryPtr cube = p->getGeometryAsset(L"builtin:cube");
    const auto builtinCube = core::BuiltinAssets::getBuiltinGeometry(gnrx::URIUtils::createBuiltinURI(L"cube"));
    EXPECT_EQ(cube.get(), dynamic_cast<const core::GeometryImpl&>(*builtinCube).getCoreGeometry(nullptr).get());
    EXPECT_EQ(decodesOf(L"builtin:cube"), 0);
    EXPECT_TRUE(map.asked().empty());
    EXPECT_TRUE(records().empty());
}

TEST_F(AssetTest, OnlyMapHitsAreRead) {
    gnrtest::TempDir dir;
    const std::filesystem::path secret = dir / "secret.ast";
    // The file really exists and is closed at the end of this statement, so the "not found"
    // results below cannot come from a missing file.
    std::ofstream(secret) << "ok";
    const std::wstring path = secret.wstring();
    file(L"/p/assets/memory.png", L"memory", "ok");
    const gnrx::URIPtr memory = gnrx::URIUtils::createMemoryURI("ok", 2, L".ast");
    // This has to follow file(), whose entry for the same key it replaces with a memory URI.
    map.set(L"/p/assets/memory.png", memory->getText());
    const gnrx::URIPtr zipped = gnrx::URIUtils::createCompositeURI(memory, L"zip", L"/inner.ast", L"", L"");
    // The memory URI sits two archive layers deep, so a check of the outermost scheme, or of one
    // layer only, would let it through.
    const gnrx::URIPtr twice = gnrx::URIUtils::createCompositeURI(zipped, L"zip", L"/deeper.ast", L"", L"");
    ASSERT_TRUE(twice->isComposite());
    map.set(L"/p/assets/nested.png", twice->getText());
    // substr(6) drops the six letters of "memory" and keeps the rest of the URI, so only the case
    // of the scheme differs.
    map.set(L"/p/assets/upper.png", L"MeMoRy" + memory->getText().substr(6)); // schemes ignore case

    struct Case {
        std::wstring key;
        std::wstring message;
    };
    // The first two keys name the existing file, as a URI and as a plain path, yet fail as unknown
    // because a key is only looked up and never opened. The other three are found in the map and
    // are refused for what they point to.
    const std::vector<Case> cases{
        {L"file:" + path, L"Texture not found in ResolveMap."},
        {path, L"Texture not found in ResolveMap."},
        {L"memory.png", L"Memory URIs are not allowed for rule assets."},
        {L"nested.png", L"Memory URIs are not allowed for rule assets."},
        {L"upper.png", L"Memory URIs are not allowed for rule assets."},
    };
    const auto p = processor();
    const auto unknown = core::BuiltinAssets::getBuiltinTexture(core::BuiltinAssets::getUnknownTextureURI());
    for (const Case& c : cases)
        EXPECT_EQ(p->getTextureAsset(c.key), unknown) << c.key;
    const auto found = records();
    // The sizes must agree before the loop indexes both lists; the records stand in the order of
    // the requests.
    ASSERT_EQ(found.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(found[i]->getMessage(), cases[i].message) << cases[i].key;
        EXPECT_EQ(found[i]->getLevel(), 0);
    }
    // Refusal comes before decoding: none of the three contents was touched.
    EXPECT_EQ(
        decodesOf(L"/p/assets/memory.png") + decodesOf(L"/p/assets/nested.png") + decodesOf(L"/p/assets/upper.png"), 0);
}

TEST_F(AssetTest, OneBackendCallPerProjectAndKey) {
    file(L"/p/assets/t.png", L"t", "ok");
    file(L"assets/t.png", L"t0", "ok");
    const auto inP = processor();
    const auto other = processor();
    // Without a project the same key resolves to "assets/t.png", which holds different content.
    const auto noProject = processor(false);
    const auto first = inP->getTextureAsset(L"t.png");
    EXPECT_EQ(other->getTextureAsset(L"t.png"), first);
    EXPECT_EQ(inP->getTextureAsset(L"t.png"), first);
    // Three requests from two processors cost one decode, because the cache belongs to the context
    // and not to the processor.
    EXPECT_EQ(decodesOf(L"/p/assets/t.png"), 1);
    const auto second = noProject->getTextureAsset(L"t.png");
    EXPECT_NE(second, first);
    EXPECT_EQ(decodesOf(L"assets/t.png"), 1);
    // One entry for "t.png" in project p and one for it without a project.
    EXPECT_EQ(loaded.context->assetCaches[core::TEXTURE_ASSETS].size(), 2u);
    // Keys are case-sensitive: another entry, not found.
    inP->getTextureAsset(L"T.png");
    // The failed request takes an entry too, so misses are remembered like hits.
    EXPECT_EQ(loaded.context->assetCaches[core::TEXTURE_ASSETS].size(), 3u);
}

TEST_F(AssetTest, RecordsSubstitutesAndRuleErrors) {
    const auto p = processor();
    const auto unknown = core::BuiltinAssets::getBuiltinTexture(core::BuiltinAssets::getUnknownTextureURI());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(p->getTextureAsset(L"missing.png"), unknown);
    // Each of the three requests adds a message to the processor's log, while the context keeps a
    // single record, since only the first one misses the cache.
    EXPECT_EQ(bareAll(messages(*p, 0)),
              std::vector<std::wstring>(3, L"Texture 'missing.png' (project 'p'): error, using "
                                           L"'builtin:unknowntexture.png'."));
    auto found = records();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0]->getLevel(), 0);
    EXPECT_EQ(found[0]->getKey(), L"missing.png");
    // No map entry was found, so there is no URI to report and its text is empty.
    EXPECT_EQ(found[0]->getURI()->getText(), L"");
    EXPECT_EQ(found[0]->getMessage(), L"Texture not found in ResolveMap.");
    EXPECT_EQ(p->getTextureData(L"missing.png"), dynamic_cast<const core::TextureImpl&>(*unknown).getCoreTexture());

    // The empty texture key: the empty texture and nothing else.
    const auto q = processor();
    EXPECT_EQ(q->getTextureAsset(L""), core::emptyTextureAsset());
    EXPECT_EQ(q->getTextureAsset(L""), q->getTextureAsset(L""));
    EXPECT_EQ(q->getTextureAsset(L"")->getWidth(), 0u);
    // A new processor is used because p already holds three messages. The one record counted next
    // is still that of "missing.png".
    EXPECT_TRUE(q->out().record.srlErrors.empty());
    EXPECT_EQ(records().size(), 1u);
    EXPECT_EQ(q->getTextureData(L""),
              dynamic_cast<const core::TextureImpl&>(*core::emptyTextureAsset()).getCoreTexture());
}

TEST_F(AssetTest, FailuresOfEachKind) {
    // The content steers the test decoder: "fail" and "warn" carry their message, "odd" fails
    // without one, "failwarn" gives an error and a warning together, and "materials" is followed
    // by the number of materials to return.
    file(L"/p/assets/broken.txt", L"broken", "fail decoder says no");
    file(L"/p/assets/odd.csv", L"odd", "odd");
    file(L"/p/assets/three.mat", L"three", "materials 3");
    file(L"/p/assets/none.mat", L"none", "materials 0");
    file(L"/p/assets/both.txt", L"both", "failwarn");
    file(L"/p/assets/warned.csv", L"warned", "warn careful");
    const auto p = processor();

    EXPECT_EQ(p->getTextAsset(L"broken.txt"), core::emptyTextAsset());
    EXPECT_EQ(*core::emptyTextAsset()->getString(), L"");
    EXPECT_EQ(p->getTable(L"odd.csv"), core::emptyTableAsset());
    EXPECT_EQ(core::emptyTableAsset()->getNumRows(), 0u);
    // Several materials are only a warning and the first one is used, whereas zero materials are
    // an error and give the default material.
    const util::Material three = p->getMaterialAsset(L"three.mat");
    EXPECT_EQ(*three.findString(core::builtinShaderKeyIndex()[21]), L"m0");
    EXPECT_EQ(p->getMaterialAsset(L"none.mat"), util::Material());
    EXPECT_EQ(p->getTextAsset(L"both.txt"), core::emptyTextAsset());
    // A warning does not cost the asset: the decoded table is returned, not the empty one.
    EXPECT_NE(p->getTable(L"warned.csv"), core::emptyTableAsset());
    const util::GeometryPtr tooMany = p->getGeometryAsset(L"builtin:cylinder_5000");
    const auto unknownAsset = core::BuiltinAssets::getBuiltinGeometry(core::BuiltinAssets::getUnknownAssetURI());
    EXPECT_EQ(tooMany.get(), dynamic_cast<const core::GeometryImpl&>(*unknownAsset).getCoreGeometry(nullptr).get());
    std::wstring limitText;
    // The expected text is taken from the backend itself, which throws here where the processor
    // would substitute. The assertion after it fails if nothing was thrown.
    try {
        gnrx::DataBackend::resolveGeometry(nullptr, L"builtin:cylinder_5000", nullptr, nullptr);
    } catch (const std::exception& e) {
        limitText = util::fromOSNarrow(e.what());
    }
    ASSERT_FALSE(limitText.empty());

    struct Expected {
        std::int32_t level;
        std::wstring key, uri, message;
    };
    // Grouped by kind (geometry, texture, text, table, material), in insertion order within one.
    const std::vector<Expected> expected{
        {0, L"builtin:cylinder_5000", L"builtin:cylinder_5000", limitText},
        {0, L"broken.txt", L"test:broken.ast", L"decoder says no"},
        {0, L"both.txt", L"test:both.ast", L"broken"}, // the error, not the warning
        {0, L"odd.csv", L"test:odd.ast", L"Unspecified error."},
        {1, L"warned.csv", L"test:warned.ast", L"careful"},
        {1, L"three.mat", L"test:three.ast", L"Multiple materials found (3), using first one.\n"},
        {0, L"none.mat", L"test:none.ast", L"No material found."},
    };
    const auto found = records();
    ASSERT_EQ(found.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(found[i]->getLevel(), expected[i].level) << i;
        EXPECT_EQ(found[i]->getKey(), expected[i].key) << i;
        EXPECT_EQ(found[i]->getURI()->getText(), expected[i].uri) << i;
        EXPECT_EQ(found[i]->getMessage(), expected[i].message) << i;
    }
    // Unlike the records, the log keeps the order of the requests across kinds. The two assets
    // with mere warnings are missing from it, at this level and at level 1 below, so a decoder's
    // warning appears only in the records.
    EXPECT_EQ(bareAll(messages(*p, 0)), (std::vector<std::wstring>{
                                            L"Text file 'broken.txt' (project 'p'): error, using empty string.",
                                            L"Table file 'odd.csv' (project 'p'): error, using empty table.",
                                            L"Material file 'none.mat' (project 'p'): error, using default material.",
                                            L"Text file 'both.txt' (project 'p'): error, using empty string.",
                                            L"Asset 'builtin:cylinder_5000' (project 'p'): error, using '" +
                                                util::toUTF16FromUTF8(tooMany->getName()) + L"'.",
                                        }));
    EXPECT_TRUE(messages(*p, 1).empty());
}

TEST_F(AssetTest, KeysAndProjectsAreNoFormat) {
    const auto p = processor();
    // The key consists of printf conversions and has no map entry, so it ends up in the error
    // message. It must appear there unchanged; used as a format, "%%" would shrink to "%" and "%s"
    // would look for an argument.
    p->getTextAsset(L"%s%d%%");
    ASSERT_EQ(p->out().record.srlErrors.size(), 1u);
    EXPECT_EQ(bare(p->out().record.srlErrors[0]->message),
              L"Text file '%s%d%%' (project 'p'): error, using empty string.");
}

TEST_F(AssetTest, FarGeometryIsCentredWhenAnOffsetIsAsked) {
    file(L"/p/assets/far.obj", L"far", "at 20000 0 0");
    file(L"/p/assets/edge.obj", L"edge", "at 10000 0 0");
    file(L"/p/assets/later.obj", L"later", "at 0 0 -30000");
    file(L"/p/assets/near.obj", L"near", "at 5 0 0");
    const auto p = processor();
    core::GeometryConverter& converter = loaded.context->geometryConverter;

    // The second round shows that a centred geometry is not kept: the cache stays empty, the
    // content is decoded again, and the offset and the warning are produced anew.
    for (int round = 0; round < 2; ++round) {
        std::array<double, 3> offset{0, 0, 0};
        const util::GeometryPtr centred = p->getGeometryAsset(L"far.obj", &offset);
        // The offset receives what was subtracted: a square at x = 20000 comes back around 0, and
        // adding the offset restores its place.
        EXPECT_EQ(offset, (std::array<double, 3>{20000, 0, 0}));
        ASSERT_TRUE(centred);
        EXPECT_NEAR(centre(centred, 0), 0.0, 1e-6);
        // The converter does not know the centred copy, so unlike "edge.obj" below it cannot be
        // mapped back to its asset.
        EXPECT_FALSE(converter.hasGeometry(centred));
        EXPECT_EQ(loaded.context->assetCaches[core::GEOMETRY_ASSETS].size(), 0u);
        EXPECT_EQ(decodesOf(L"/p/assets/far.obj"), round + 1);
    }
    EXPECT_EQ(bareAll(messages(*p, 1)),
              std::vector<std::wstring>(2, L"Asset 'far.obj' (project 'p'): warning: 'Coordinates too large for "
                                           L"instancing.'"));
    EXPECT_TRUE(messages(*p, 0).empty());

    std::array<double, 3> offset{0, 0, 0};
    const util::GeometryPtr edge = p->getGeometryAsset(L"edge.obj", &offset);
    // At exactly 10000 nothing is shifted, so the result is cached as usual and becomes the first
    // entry.
    EXPECT_EQ(offset, (std::array<double, 3>{0, 0, 0}));
    EXPECT_EQ(loaded.context->assetCaches[core::GEOMETRY_ASSETS].size(), 1u);
    // A resolved asset maps back to itself through the converter.
    const std::shared_ptr<gnrx::Geometry> asset = converter.getGeometry(edge);
    EXPECT_EQ(asset->getURI()->getText(), L"test:edge.ast");

    // Asked first without an offset: cached uncentred, and so returned later with offset 0.
    const util::GeometryPtr uncentred = p->getGeometryAsset(L"later.obj");
    // The cache goes before centring: once stored without an offset, the geometry comes back as it
    // is, although -30000 is far enough out to be centred on a first request with an offset. No
    // third warning is logged either.
    EXPECT_EQ(p->getGeometryAsset(L"later.obj", &offset).get(), uncentred.get());
    EXPECT_EQ(offset, (std::array<double, 3>{0, 0, 0}));
    EXPECT_NEAR(centre(uncentred, 2), -30000.0, 1e-3);
    EXPECT_EQ(messages(*p, 1).size(), 2u);
    // The two calls may run in either order; near the origin nothing is shifted, so both return
    // the one cached geometry.
    EXPECT_EQ(p->getGeometryAsset(L"near.obj", &offset).get(), p->getGeometryAsset(L"near.obj").get());
    EXPECT_TRUE(records().empty());
}

TEST_F(AssetTest, ConcurrencyOneRecordAndTheWinnersContent) {
    file(L"/p/assets/shared.png", L"shared", "ok");
    constexpr int kThreads = 8;
    // The vectors get their full size before the threads start and each thread writes only its own
    // slot, so no lock is needed.
    std::vector<std::shared_ptr<gnrx::Texture>> textures(kThreads);
    std::vector<std::shared_ptr<gnrx::CTString>> texts(kThreads);
    std::vector<std::size_t> errorCounts(kThreads);
    // The barrier holds each thread until all eight have built their processor, so that the
    // requests overlap as much as possible.
    std::barrier start(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        // The index is captured by value because the loop goes on changing i while the threads
        // run.
        threads.emplace_back([&, i] {
            const auto p = processor();
            start.arrive_and_wait();
            textures[i] = p->getTextureAsset(L"shared.png");
            texts[i] = p->getTextAsset(L"absent.txt");
            errorCounts[i] = p->out().record.srlErrors.size();
        });
    }
    for (auto& t : threads)
        t.join();
    for (int i = 0; i < kThreads; ++i) {
        // Whichever thread stores its texture first, the others must return that same object, even
        // if they decoded one themselves.
        EXPECT_EQ(textures[i], textures[0]);
        EXPECT_EQ(texts[i], core::emptyTextAsset());
        EXPECT_EQ(errorCounts[i], 1u); // each processor logs its own request
    }
    // More than one decode is allowed, as racing threads may each start before an entry exists.
    EXPECT_GE(decodesOf(L"/p/assets/shared.png"), 1);
    const auto found = records();
    // Eight failed requests for "absent.txt" still leave a single record, beside one message in
    // each processor.
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0]->getKey(), L"absent.txt");
    EXPECT_EQ(loaded.context->assetCaches[core::TEXTURE_ASSETS].size(), 1u);
}

} // namespace
