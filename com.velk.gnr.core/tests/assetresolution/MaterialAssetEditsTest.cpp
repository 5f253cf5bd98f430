// Material edits of rules that resolve textures: substitutes are never memoised, resolved
// textures are.
#include "AssetTestSupport.h"

#include "builtins/MaterialEdits.h"
#include "constants/BuiltinAssetNames.h"
#include "interpreter/BuiltinHandlers.h"
#include "interpreter/BuiltinSignature.h"
#include "material/MaterialSetCache.h"

#include <gtest/gtest.h>

namespace {

using assettest::AssetTest;
using srbasm::Code;
using srbasm::VT;

// Cuts everything up to and including the first "(): ", four characters, so tests compare the text
// after the call's name. A level 0 message is expected to contain that marker.
std::vector<std::wstring> errorsOf(const interptest::Ran& p) {
    std::vector<std::wstring> out;
    for (const auto& e : p->record.srlErrors) {
        if (e->level == 0)
            out.push_back(e->message.substr(e->message.find(L"(): ") + 4));
    }
    return out;
}

class MaterialAssetEdits : public AssetTest {
protected:
    MaterialAssetEdits() {
        // The base constructor has already loaded the rules, so the function added here needs a
        // second load below, and the new context needs its map again.
        Code& c = rules.function("tex", {}, {VT::Void}).code();
        // "missing.png" is left unmapped on purpose while "ok.png" is filed below, so one run
        // contains both a failing and a succeeding edit.
        c.pushString(u"material.colormap").pushString(u"missing.png").builtin("set", "(S,S)V");
        c.pushString(u"material.bumpmap").pushString(u"ok.png").builtin("set", "(S,S)V").ret();
        file(L"ok.png", L"ok", "ok");
        loaded = interptest::load(rules);
        loaded.context->resolveMap = &map;
    }
    // Runs "tex" on the shape (the run works on a copy, its top shape) with the worker's cache.
    interptest::Ran runTex(const interptest::Loaded& l, core::Shape& shape) {
        // Each run has a fresh processor; what carries over between runs is the worker cache and
        // the caches in the context.
        interptest::Ran p{std::make_unique<srb::Processor>(l.context, false, false), {}};
        p.output = p.processor->run(&shape, l.method("Default$tex", "()V"), &worker, 1);
        EXPECT_EQ(p->error, 0) << narrow(p->errorMessage);
        return p;
    }
    static std::string narrow(const std::wstring& w) { return std::string(w.begin(), w.end()); }
    // Like records(), but for a given load, since the test compares two of them.
    std::vector<gnrx::AssetErrorPtr> recordsOf(const interptest::Loaded& l) const {
        std::vector<gnrx::AssetErrorPtr> out;
        for (const core::AssetCache& cache : l.context->assetCaches)
            cache.appendErrors(out);
        return out;
    }

    srb::ProcRunCache worker;
};

// Runs the rule twice on one context, then once on another, all with the same worker. Logging
// happens per run, recording once per context.
TEST_F(MaterialAssetEdits, MissingTexturesLogEveryTimeAndRecordOncePerInitialShape) {
    const std::wstring error = L"Texture 'missing.png' (project ''): error, using 'builtin:unknowntexture.png'.";
    core::Shape first(*loaded.shape()), second(*loaded.shape());
    const auto p1 = runTex(loaded, first);
    const auto p2 = runTex(loaded, second);
    EXPECT_EQ(errorsOf(p1), std::vector<std::wstring>{error});
    EXPECT_EQ(errorsOf(p2), std::vector<std::wstring>{error});
    // The same material object comes out of both runs, although the failed edit was resolved anew
    // in the second.
    EXPECT_EQ(p1->result.get()->material, p2->result.get()->material);
    EXPECT_EQ(assettest::decodesOf(L"ok.png"), 1);

    const auto records = recordsOf(loaded);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]->getLevel(), 0);
    EXPECT_EQ(records[0]->getKey(), L"missing.png");
    // The key led to no URI, so the record carries one with empty text.
    EXPECT_EQ(records[0]->getURI()->getText(), L"");

    // Only the resolved edit was memoised.
    const core::MaterialSetCache& cache = *worker.materialSetCache;
    // Of the two edits in the rule, the one for "ok.png" is stored. A second entry would mean the
    // substitute was memoised and the next run could skip its error.
    EXPECT_EQ(cache.stringEdits.size(), 1u);

    // Another initial shape on the same worker resolves, logs and records on its own.
    interptest::Loaded other = interptest::load(rules);
    // The second load has its own asset caches, so its records start empty even though the worker
    // already met the missing key.
    other.context->resolveMap = &map;
    core::Shape third(*other.shape());
    const auto p3 = runTex(other, third);
    EXPECT_EQ(errorsOf(p3), std::vector<std::wstring>{error});
    ASSERT_EQ(recordsOf(other).size(), 1u);
    EXPECT_EQ(recordsOf(other)[0]->getKey(), L"missing.png");

    // The colour map reads back as the substitute, the bump map as the key that was set.
    srb::Processor reader(loaded.context, false, false);
    reader.pushShape(p1->result.get());
    // The slots hold untyped handlers. The cast must match the signature "()S" asked for below: a
    // processor goes in, a string comes out.
    const auto call = [&](srb::BuiltinId id) {
        const auto handler =
            reinterpret_cast<GC::RuleString (*)(srb::Processor&)>(srb::builtin_detail::gHandlerSlots[id]);
        return *handler(reader);
    };
    EXPECT_EQ(call(srb::builtinId("material$colormap", "()S")), L"builtin:unknowntexture.png");
    EXPECT_EQ(call(srb::builtinId("material$bumpmap", "()S")), L"ok.png");
}

} // namespace
