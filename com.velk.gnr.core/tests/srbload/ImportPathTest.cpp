/*
 * Checks getImportPath, which takes the pool index of a method and gives the first directory of
 * the file its import prefix was declared with, or an empty string. The prefix is read from the
 * method name, looked up among the declared imports, and the answer is kept per index.
 * importPathSearchCount makes that caching visible: the tests compare it after repeated, failing,
 * refused and concurrent calls.
 */
#include "SrbLoadTestSupport.h"

#include "constants/SharedValues.h"
#include "srbasm/RuleFile.h"
#include "util/base/RuntimeErrorST.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using srb::SRB;

TEST(ImportPath, PrefixesAndPaths) {
    srbasm::RuleFile rf;
    // The directory is the text between a leading slash and the next one, so this path gives
    // "proj". The paths of "rel" and "flat" each lack one of the two slashes and give an empty
    // result.
    rf.import("imp", "/proj/rules/facades.srl");
    rf.import("a.b", "/other/rules/ab.srl");
    rf.import("rel", "proj/rules/rel.srl");
    rf.import("flat", "/flat.srl");
    auto& lot = rf.rule("Lot");
    lot.code().ret();
    auto& seq = rf.opSeq(lot);
    seq.code().ret();
    auto& roof = rf.importedRule("imp", "Roof");
    roof.code().ret();
    auto& roofSeq = rf.opSeq(roof);
    roofSeq.code().ret();
    auto& ab = rf.importedRule("a.b", "Wall");
    ab.code().ret();
    auto& rel = rf.importedRule("rel", "R");
    rel.code().ret();
    auto& flat = rf.importedRule("flat", "F");
    flat.code().ret();
    // Raw methods get their names exactly as written, which allows function names with and without
    // an import prefix.
    auto& fn = rf.rawMethod("Default$_$f_imp$g$0", "()D");
    fn.code().pushFloat(1).ret();
    auto& bareFn = rf.rawMethod("Default$_$f_g$0", "()V");
    bareFn.code().ret();
    auto& plain = rf.rawMethod("plain", "()V");
    plain.code().ret();
    const auto srb = srbasm::loadSRB(rf);
    ASSERT_TRUE(srb->errors().empty());

    const auto& empty = constants::sharedStringValues().empty;
    struct Case {
        const srbasm::Method* method;
        std::wstring expected;
    };
    const std::vector<Case> cases = {
        {&plain, L""},       // no "$"
        {&lot, L""},         // one "$"
        {&seq, L""},         // _$r_Lot: the only "$" of the middle part is the prefix's own
        {&bareFn, L""},      // _$f_ with no further "$"
        {&roof, L"proj"},    // imp
        {&roofSeq, L"proj"}, // _$r_imp$Roof: imp
        {&fn, L"proj"},      // _$f_imp$g: imp
        {&ab, L"other"},     // a$b looked up as a.b
        {&rel, L""},         // no leading "/"
        {&flat, L""},        // no second "/"
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method->name());
        const std::int32_t index = rf.entryIndex(*c.method);
        const auto first = srb->getImportPath(index);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(*first, c.expected);
        if (c.expected.empty()) {
            // Compares pointers, not text: an empty result has to be the one shared empty string.
            EXPECT_EQ(first, empty);
        }
        const std::size_t searches = srb->importPathSearchCount();
        EXPECT_EQ(srb->getImportPath(index), first); // cached: the same string, no new search
        EXPECT_EQ(srb->importPathSearchCount(), searches);
    }
    // Each of the ten indexes cost one search, including those whose name has no prefix or whose
    // path is empty. An empty answer is therefore cached like any other.
    EXPECT_EQ(srb->importPathSearchCount(), cases.size());
}

TEST(ImportPath, UndeclaredPrefixFailsEveryTime) {
    srbasm::RuleFile rf;
    auto& method = rf.rawMethod("Default$nowhere$R", "()V");
    method.code().ret();
    // Loading succeeds although "nowhere" was never imported; the prefix is resolved only when the
    // path is asked for.
    const auto srb = srbasm::loadSRB(rf);
    const std::int32_t index = rf.entryIndex(method);
    for (std::size_t attempt = 1; attempt <= 2; ++attempt) {
        try {
            srb->getImportPath(index);
            FAIL() << "found";
        } catch (const util::RuntimeErrorST& e) {
            EXPECT_STREQ(e.what(), "SPU: internal error - import path not found!");
        }
        EXPECT_EQ(srb->importPathSearchCount(), attempt); // the slot stayed empty
    }
}

TEST(ImportPath, EntryWithoutMethodRecordIsRefused) {
    srbasm::RuleFile rf;
    rf.rule("R").code().pushString(u"text").pop().ret();
    const auto srb = srbasm::loadSRB(rf);
    // Looks for a pool entry that exists but is a string, since an entry of the wrong kind must be
    // refused just like an index outside the pool.
    std::int32_t stringIndex = -1;
    for (std::size_t j = 0; j < srb->entries().size(); ++j)
        if (srb->entry(j) && srb->entry(j)->kind == SRB::KIND_STRING)
            stringIndex = static_cast<std::int32_t>(j);
    ASSERT_GE(stringIndex, 0);
    EXPECT_THROW(srb->getImportPath(stringIndex), std::runtime_error);
    EXPECT_THROW(srb->getImportPath(1), std::runtime_error);
    EXPECT_THROW(srb->getImportPath(60000), std::runtime_error);
    EXPECT_THROW(srb->getImportPath(-1), std::runtime_error);
    // The refusals come before the search is counted, so the counter is still zero.
    EXPECT_EQ(srb->importPathSearchCount(), 0u);
}

TEST(ImportPathConcurrency, OneSearchForOneIndex) {
    // A found path stays cached, so each round needs a newly loaded SRB to give the threads an
    // unfilled slot to race for. Repeating it raises the chance of a real overlap.
    for (int round = 0; round < 20; ++round) {
        srbasm::RuleFile rf;
        rf.import("imp", "/proj/rules/facades.srl");
        auto& roof = rf.importedRule("imp", "Roof");
        roof.code().ret();
        const auto srb = srbasm::loadSRB(rf);
        const std::int32_t index = rf.entryIndex(roof);

        constexpr int threadCount = 4;
        std::atomic<int> ready{0};
        // Sized before the threads start: each one writes its own element, so the vector needs no
        // lock, and it is read only after the joins.
        std::vector<std::shared_ptr<const std::wstring>> results(threadCount);
        std::vector<std::thread> threads;
        for (int t = 0; t < threadCount; ++t)
            threads.emplace_back([&, t] {
                ++ready;
                // Holds the threads back until all four are running, so that their calls fall
                // close together.
                while (ready.load() < threadCount)
                    std::this_thread::yield();
                results[t] = srb->getImportPath(index);
            });
        for (auto& thread : threads)
            thread.join();
        for (const auto& result : results) {
            ASSERT_NE(result, nullptr);
            // The same pointer for each thread, not just equal text, shows that they share one
            // cached string.
            EXPECT_EQ(result, results.front());
            EXPECT_EQ(*result, L"proj");
        }
        EXPECT_EQ(srb->importPathSearchCount(), 1u);
    }
}

} // namespace
