// The resolver over a rule package's resolve map and a plain file, the decode source's dumps and
// stages opened through the package.
#include "USDResolverTestSupport.h"

#include "resolver/USDResolver.h"
#include "resolver/USDStageOpening.h"

#include "gnrtest/LogRecorder.h"
#include "gnrx/URI.h"

#include "util/base/StringConversion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <stdexcept>

namespace {

namespace fs = std::filesystem;
using usdtest::decoderFiles;
using usdtest::fileText;

// Stored as scenes/a.usda, so its two paths lead to scenes/sub/b.usda and lib/c.usda. The
// reference takes the prim /c, whose child box then shows up as /a/box.
const std::string LAYER_A = "#usda 1.0\n(\n    subLayers = [@sub/b.usda@]\n)\n"
                            "def Xform \"a\" (\n    references = @../lib/c.usda@</c>\n)\n{\n}\n";
const std::string LAYER_B = "#usda 1.0\ndef Xform \"b\"\n{\n}\n";
// Holds a nested prim, so that a stage can show whether the reference in LAYER_A was really
// followed.
const std::string LAYER_C = "#usda 1.0\ndef Xform \"c\"\n{\n    def Cube \"box\"\n    {\n    }\n}\n";

// The keys are the paths after anchoring. notes.txt has a file type that USD does not support,
// while broken.usda has a good extension and unreadable content, so the two fail at different
// steps.
std::vector<std::pair<std::string, std::string>> sceneItems() {
    return {{"scenes/a.usda", LAYER_A},
            {"scenes/sub/b.usda", LAYER_B},
            {"lib/c.usda", LAYER_C},
            {"scenes/notes.txt", "text"},
            {"scenes/broken.usda", "not a layer"}};
}

// Gives each test a fresh temporary folder and a fresh package map.
class USDResolverTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests may use map
        // without a null check.
        if (!usdtest::adaptorsRunning())
            GTEST_FAIL() << objtest::World::get().whyNotRunning();
        map = std::make_unique<usdtest::PackageMap>(tmp.dir() / "in", sceneItems());
    }

    // Declared before map, so the map is destroyed first and the folder it lies in goes after it.
    usdtest::ScopedTempDirectory tmp;
    std::unique_ptr<usdtest::PackageMap> map;
};

// True for a file directly in the temporary folder whose name starts with gnr_decoder_; rfind with
// position 0 compares at the start only. The extension includes its dot, as in ".usda".
bool isDecoderTempFile(const fs::path& path, const usdtest::ScopedTempDirectory& tmp, const std::string& extension) {
    return path.parent_path() == tmp.path() && path.filename().string().rfind("gnr_decoder_", 0) == 0 &&
           path.extension() == extension;
}

// Each path with and without the package's context: what IsRelativePath, Resolve and
// ResolveWithAssetInfo give, against the fallback's own answers.
TEST_F(USDResolverTest, PathsResolveThroughTheContextElseTheFallback) {
    // An object of its own instead of the shared resolver, so the entry counts start at zero.
    USDResolver resolver;
    usdl::ArDefaultResolver fallback;
    const USDResolverContext value{nullptr, map->get()};
    const usdl::ArResolverContext bound(value);
    const usdl::ArResolverContext none;
    enum class Expect { FALLBACK, FILE, TEMP };
    struct Case {
        std::string path;
        bool withContext;
        Expect expect;
    };
    const std::string plain = map->plainFile.string();
    // The same paths appear with and without the context, so that the context alone makes the
    // difference. A path the map does not know goes to the fallback even with the context.
    const Case cases[] = {
        {"plain.usda", false, Expect::FALLBACK}, {"scenes/a.usda", false, Expect::FALLBACK},
        {plain, false, Expect::FALLBACK},        {"plain.usda", true, Expect::FILE},
        {"scenes/a.usda", true, Expect::TEMP},   {"missing.usda", true, Expect::FALLBACK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + (c.withContext ? " bound" : " unbound"));
        const usdl::ArResolverContext& context = c.withContext ? bound : none;
        usdl::ArAssetInfo info;
        // A leftover value, to show that the call overwrites the info and does not merely leave it
        // alone.
        info.repoPath = "stale";
        const std::string resolved = resolver.ResolveWithAssetInfo(c.path, &info, context);
        // A second resolve of the same path must give the same answer; for a package key that
        // means the same temporary file.
        EXPECT_EQ(resolver.Resolve(c.path, context), resolved);
        switch (c.expect) {
        case Expect::FALLBACK: {
            usdl::ArAssetInfo fallbackInfo;
            EXPECT_EQ(resolved, fallback.ResolveWithAssetInfo(c.path, &fallbackInfo, context));
            EXPECT_EQ(info.repoPath, fallbackInfo.repoPath);
            EXPECT_EQ(resolver.IsRelativePath(c.path, context), fallback.IsRelativePath(c.path, context));
            break;
        }
        case Expect::FILE:
            // The map leads this key to a file already on disk, so the file's own path is given
            // and no temporary entry is needed.
            EXPECT_EQ(fs::path(resolved), map->plainFile);
            EXPECT_EQ(info.repoPath, c.path);
            // A key the map knows does not count as relative, although it has no leading slash.
            EXPECT_FALSE(resolver.IsRelativePath(c.path, context));
            break;
        case Expect::TEMP:
            // At this point the path is only a reserved name; the file itself does not exist yet.
            EXPECT_TRUE(isDecoderTempFile(resolved, tmp, ".usda")) << resolved;
            EXPECT_EQ(info.repoPath, c.path);
            EXPECT_FALSE(resolver.IsRelativePath(c.path, context));
            break;
        }
    }
    // Only the package key made a temporary entry, and nothing is on disk before a fetch.
    EXPECT_EQ(resolver.tempFileCount(value), 1u);
    EXPECT_TRUE(decoderFiles(tmp).empty());
}

// Anchoring follows the key rules, with a context or without one (the relative path then
// percent-encoded).
TEST_F(USDResolverTest, AnchorsByTheKeyRules) {
    USDResolver resolver;
    const usdl::ArResolverContext bound(USDResolverContext{nullptr, map->get()});
    // The relative path is joined to the folder of the anchor: scenes/ and sub/b.usda.
    EXPECT_EQ(resolver.AnchorRelativePath("scenes/a.usda", "sub/b.usda", bound), "scenes/sub/b.usda");
    // The two dots cancel the folder scenes, so the result is exactly the key in the package.
    EXPECT_EQ(resolver.AnchorRelativePath("scenes/a.usda", "../lib/c.usda", bound), "lib/c.usda");
    // The space becomes %20 in the relative part.
    EXPECT_EQ(resolver.AnchorRelativePath("scenes/a.usda", "x y/b.usda", usdl::ArResolverContext()),
              "scenes/x%20y/b.usda");
}

// A package key's temporary file: the same for the same path, on disk only after the fetch, with
// the item's bytes; a path without an entry fetches nothing; clearing removes it.
TEST_F(USDResolverTest, PackageKeysAreFetchedIntoTheirTemporaryFile) {
    USDResolver resolver;
    const USDResolverContext value{nullptr, map->get()};
    const usdl::ArResolverContext context(value);
    const std::string path = resolver.Resolve("lib/c.usda", context);
    EXPECT_EQ(resolver.Resolve("lib/c.usda", context), path);
    // Resolving fixes the name only; the bytes are written by the fetch.
    EXPECT_FALSE(fs::exists(path));
    // True here does not mean that a file was written: a path without a temporary entry also
    // succeeds, and nothing appears on disk.
    EXPECT_TRUE(resolver.FetchToLocalResolvedPath("plain.usda", "", context));
    EXPECT_TRUE(resolver.FetchToLocalResolvedPath("unknown.usda", "", context));
    EXPECT_TRUE(decoderFiles(tmp).empty());
    EXPECT_TRUE(resolver.FetchToLocalResolvedPath("lib/c.usda", path, context));
    EXPECT_EQ(fileText(path), LAYER_C);
    // The second fetch finds the entry filled and succeeds again with the same content.
    EXPECT_TRUE(resolver.FetchToLocalResolvedPath("lib/c.usda", path, context)); // filled once
    EXPECT_EQ(fileText(path), LAYER_C);
    // Another context has entries of its own.
    const USDResolverContext other{reinterpret_cast<gnr::Cache*>(8), map->get()};
    // This context has the same map and differs only in its cache pointer, so the cache is part of
    // what tells two contexts apart.
    EXPECT_NE(resolver.Resolve("lib/c.usda", usdl::ArResolverContext(other)), path);
    // Removes the entries of this context only; the other context keeps its one entry.
    resolver.clearTempFiles(value);
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(resolver.tempFileCount(value), 0u);
    EXPECT_EQ(resolver.tempFileCount(other), 1u);
}

TEST_F(USDResolverTest, BindingKeepsTheStackOfDecodeContextsOnly) {
    USDResolver resolver;
    const usdl::ArResolverContext decode(USDResolverContext{nullptr, map->get()});
    // A context that holds a string instead of the decode context, as code outside this decoder
    // might bind.
    const usdl::ArResolverContext foreign(std::string("other"));
    resolver.BindContext(foreign, nullptr);
    EXPECT_EQ(resolver.boundContexts(), 0u);
    resolver.BindContext(decode, nullptr);
    // Bound twice on purpose: the same context counts twice, as on a stack and unlike in a set.
    resolver.BindContext(decode, nullptr);
    EXPECT_EQ(resolver.boundContexts(), 2u);
    // Unbinding a foreign context must not take a decode context off the stack.
    resolver.UnbindContext(foreign, nullptr);
    EXPECT_EQ(resolver.boundContexts(), 2u);
    resolver.UnbindContext(decode, nullptr);
    resolver.UnbindContext(decode, nullptr);
    // One unbind more than there were binds: on an empty stack it does nothing, and the count
    // stays at zero.
    resolver.UnbindContext(decode, nullptr);
    EXPECT_EQ(resolver.boundContexts(), 0u);
}

// Producers that throw or give nothing leave no file and a fill that does not throw; a later
// fill with bytes still writes.
TEST(FillingScopedFile, FailingProducersLeaveNoFile) {
    const usdtest::ScopedTempDirectory tmp;
    // Counts the producers that really ran.
    int calls = 0;
    // Three ways to get no bytes: an exception, a null result and a default-constructed producer.
    const std::vector<FillingScopedFile::Producer> failing = {[&]() -> FillingScopedFile::Bytes {
                                                                  ++calls;
                                                                  throw std::runtime_error("no bytes");
                                                              },
                                                              [&]() -> FillingScopedFile::Bytes {
                                                                  ++calls;
                                                                  return nullptr;
                                                              },
                                                              FillingScopedFile::Producer()};
    for (const FillingScopedFile::Producer& producer : failing) {
        FillingScopedFile file(producer, ".usda");
        // Stands outside any try block, so an exception that escaped from the fill would fail the
        // test.
        file.fill();
        EXPECT_FALSE(file.filled);
        EXPECT_FALSE(fs::exists(file.file.path));
    }
    // Two of the three producers count their call; the default-constructed one has no code that
    // could.
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(tmp.entries().empty());
    fs::path written;
    {
        // Gives two bytes, both x, so the file must read "xx".
        FillingScopedFile file([] { return std::make_shared<const std::vector<std::uint8_t>>(2, 'x'); }, ".png");
        file.fill();
        EXPECT_TRUE(file.filled);
        // The path is copied out because it is needed after the object, which removes its file
        // when it goes.
        written = file.file.path;
        EXPECT_EQ(fileText(written), "xx");
    }
    EXPECT_FALSE(fs::exists(written));
}

// A writing failure (the name taken meanwhile) is swallowed; the planted file stays untouched.
TEST(FillingScopedFile, WriteFailureIsSwallowed) {
    const usdtest::ScopedTempDirectory tmp;
    // The file's name is fixed on construction while nothing is on disk yet, so the next line can
    // take the name first.
    FillingScopedFile file([] { return std::make_shared<const std::vector<std::uint8_t>>(1, 'n'); }, ".usda");
    usdtest::writeFile(file.file.path, "planted");
    gnrtest::ScopedLogRecorder log;
    file.fill();
    // Stays false after a failed write, so the object does not claim a file with foreign content
    // as its own.
    EXPECT_FALSE(file.filled);
    EXPECT_EQ(fileText(file.file.path), "planted");
    // The test planted this file, so it removes it by itself.
    fs::remove(file.file.path);
}

// The decode source: a known key opens as it is; unknown keys and no map dump the stream with
// the dump extension; the dump goes with the source, also when the open throws.
TEST_F(USDResolverTest, DecodeSourcesDumpWhatTheMapDoesNotKnow) {
    struct Case {
        std::wstring key;
        bool withMap;
        std::string content;
        std::string dumpExtension; // empty: no dump
        std::string openError;     // empty: opens
    };
    const std::string layer = "#usda 1.0\ndef \"x\"\n{\n}\n";
    // In the first row the map knows the key, so the stream is not read and its content does not
    // matter. The other rows dump the stream: the extension comes from the key, and model.us gets
    // .usd. The error texts name the key, not the temporary path.
    const Case cases[] = {
        {L"scenes/a.usda", true, "ignored", "", ""},
        {L"elsewhere/model.usda", true, layer, ".usda", ""},
        {L"file:/nowhere/m.usda", false, layer, ".usda", ""},
        {L"model.usdz", false, "not a package", ".usdz", "USD decoder: failed to open file: model.usdz"},
        {L"model.us", false, layer, ".usd", ""},
        {L"model.us", false, "garbage", ".usd", "USD decoder: failed to open file: model.us"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(util::toOSNarrow(c.key));
        fs::path dumped;
        {
            std::istringstream in(c.content);
            const USDDecodeSource source(in, c.key, c.withMap ? map->get() : nullptr);
            const USDResolverContext context{nullptr, source.resolveMap};
            if (c.dumpExtension.empty()) {
                // The given map is handed on as it is, not wrapped or replaced.
                EXPECT_EQ(source.resolveMap, map->get());
                EXPECT_EQ(source.dumpedFile, nullptr);
                EXPECT_TRUE(decoderFiles(tmp).empty());
            } else {
                ASSERT_NE(source.dumpedFile, nullptr);
                // Copied so that the file can be looked for after the source is gone.
                dumped = source.dumpedFile->path;
                EXPECT_TRUE(isDecoderTempFile(dumped, tmp, c.dumpExtension)) << dumped;
                EXPECT_EQ(fileText(dumped), c.content);
                // The source's map must lead the original key to the dump, so that opening by key
                // works the same way with and without a package.
                const gnrx::URIPtr uri = source.resolveMap->resolveKey(c.key);
                ASSERT_TRUE(uri);
                EXPECT_TRUE(uri->isFilePath());
                EXPECT_EQ(fs::path(uri->getPath()), dumped);
                if (c.withMap) { // the given map's keys are still there
                    EXPECT_TRUE(source.resolveMap->resolveKey(L"plain.usda"));
                }
            }
            try {
                // The stage lives only inside the try block, so it is released before the entries
                // are cleared below.
                const usdl::UsdStageRefPtr stage = openStage(nullptr, source.resolveMap, c.key);
                EXPECT_TRUE(c.openError.empty());
                EXPECT_TRUE(stage != nullptr);
            } catch (const std::runtime_error& e) {
                // Also catches an open that was expected to succeed: its expected text is empty,
                // so the comparison fails and shows the message.
                EXPECT_EQ(e.what(), c.openError);
            }
            // Done while the source still exists, because the context points to the source's map.
            clearResolverTempFiles(context);
        }
        // Empty in the row without a dump, where there is no path to look for.
        if (!dumped.empty()) {
            EXPECT_FALSE(fs::exists(dumped));
        }
        EXPECT_TRUE(decoderFiles(tmp).empty());
    }
}

// A source that cannot make its dump throws from the constructor, so no half-made source is left
// to open.
TEST_F(USDResolverTest, EmptyOrRefusedDumpsAreNoLocalCopy) {
    std::istringstream empty("");
    try {
        // The stream has no bytes at all, which counts as a failed copy and not as an empty layer.
        USDDecodeSource source(empty, L"model.usda", nullptr);
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "USD decoder: could not make a local copy of model.usda");
    }
    // The failed constructor leaves no empty dump behind.
    EXPECT_TRUE(decoderFiles(tmp).empty());
    // No folder to dump into.
    const std::string saved = tmp.path().string();
    ::setenv("TMPDIR", (tmp.path() / "absent").c_str(), 1);
    // The content is a valid layer this time, so the exception can come only from the folder that
    // does not exist.
    std::istringstream layer("#usda 1.0\n");
    gnrtest::ScopedLogRecorder log;
    EXPECT_THROW(USDDecodeSource(layer, L"model.usda", nullptr), std::runtime_error);
    ::setenv("TMPDIR", saved.c_str(), 1);
}

// A layer of the package with a sublayer and a reference: all three resolve through the map as
// anchored keys to temporary files filled as the stage reads them, gone after the clearing.
TEST_F(USDResolverTest, StagesOpenThroughTheMapAndTheirFilesGoWhenCleared) {
    // The same values as in openStage below, so counting and clearing reach the entries that the
    // open made.
    const USDResolverContext context{nullptr, map->get()};
    {
        const usdl::UsdStageRefPtr stage = openStage(nullptr, map->get(), L"scenes/a.usda");
        ASSERT_TRUE(stage != nullptr);
        // One prim for each layer: /a from the root, /b from the sublayer and /a/box through the
        // reference.
        EXPECT_TRUE(stage->GetPrimAtPath(usdl::SdfPath("/a")).IsValid());
        EXPECT_TRUE(stage->GetPrimAtPath(usdl::SdfPath("/b")).IsValid());
        EXPECT_TRUE(stage->GetPrimAtPath(usdl::SdfPath("/a/box")).IsValid());
        // openStage works on the shared resolver, so the count is asked there: one entry each for
        // scenes/a.usda, scenes/sub/b.usda and lib/c.usda.
        EXPECT_EQ(usd::getResolver().tempFileCount(context), 3u);
        const std::vector<std::string> files = decoderFiles(tmp);
        ASSERT_EQ(files.size(), 3u);
        std::vector<std::string> texts;
        for (const std::string& name : files)
            texts.push_back(fileText(tmp.path() / name));
        // Temporary names say nothing about which layer a file holds, so both lists are sorted and
        // compared as contents.
        std::sort(texts.begin(), texts.end());
        std::vector<std::string> expected = {LAYER_A, LAYER_B, LAYER_C};
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(texts, expected);
        // The stage is still open here, so the files can be removed without waiting for it to
        // close.
        clearResolverTempFiles(context);
        EXPECT_TRUE(decoderFiles(tmp).empty());
        // openStage leaves no context bound on the shared resolver, where it would affect later
        // opens.
        EXPECT_EQ(usd::getResolver().boundContexts(), 0u);
    }
    struct Failure {
        std::wstring key;
        std::string message;
    };
    // The first key is refused for its file type. The other two share one message, so the text
    // does not tell unreadable content from a key missing in the package.
    const Failure failures[] = {
        {L"scenes/notes.txt", "USD decoder: not a supported file by USD: scenes/notes.txt"},
        {L"scenes/broken.usda", "USD decoder: failed to open file: scenes/broken.usda"},
        {L"scenes/none.usda", "USD decoder: failed to open file: scenes/none.usda"},
    };
    for (const Failure& f : failures) {
        try {
            openStage(nullptr, map->get(), f.key);
            // Reached only if the open returns; it records a failure without throwing, so the
            // handler below is not entered.
            ADD_FAILURE() << "no exception";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(e.what(), f.message);
        }
        // An open that fails may already have made a temporary entry, so clearing is needed after
        // failures too.
        clearResolverTempFiles(context);
    }
    EXPECT_TRUE(decoderFiles(tmp).empty());
}

// A dumped root's relative references reach nothing beside it in the temporary folder.
TEST_F(USDResolverTest, ADumpedRootReachesNoNeighbourInTheTemporaryFolder) {
    // Lies in the folder into which the root is dumped, and has exactly the name that the root's
    // sublayer asks for.
    usdtest::writeFile(tmp.path() / "neighbour.usda", "#usda 1.0\ndef \"n\"\n{\n}\n");
    std::istringstream in("#usda 1.0\n(\n    subLayers = [@./neighbour.usda@]\n)\n");
    const USDDecodeSource source(in, L"model.usda", nullptr);
    const usdl::UsdStageRefPtr stage = openStage(nullptr, source.resolveMap, L"model.usda");
    // A sublayer that cannot be found does not keep the root from opening.
    ASSERT_TRUE(stage != nullptr);
    // The prim would be here if the relative path were anchored to the dump's place on disk; it is
    // anchored to the key model.usda instead, and the map has no such neighbour.
    EXPECT_FALSE(stage->GetPrimAtPath(usdl::SdfPath("/n")).IsValid());
    // Comes before the end of the test because the context points to the map of source, which must
    // still exist.
    clearResolverTempFiles(USDResolverContext{nullptr, source.resolveMap});
}

} // namespace
