/*
 * Tests core::RuleFileMemo, which stands in front of the object cache and remembers the rule file
 * found for a key and a resolve map. The fixture owns a cache and two maps that send the same key
 * to different URIs, and the tests put rule files into the cache under those URIs themselves.
 * Whether a result was remembered or resolved anew is read off pointer identity.
 */
#include "generate/RuleFileMemo.h"

#include "srbasm/RuleFile.h"

#include "gnrtest/CachedRuleFile.h"

#include "gnr/CacheObject.h"
#include "gnr/ResolveMap.h"
#include "gnr/ResolveMapBuilder.h"
#include "gnrx/ResolveMap.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// Library objects are given back through destroy(), not delete, so a unique_ptr to one needs this
// deleter.
template <class Object> struct Destroyer {
    void operator()(const Object* object) const {
        if (object != nullptr)
            object->destroy();
    }
};
template <class Object> using Owned = std::unique_ptr<Object, Destroyer<Object>>;

constexpr wchar_t RULE_FILE[] = L"rules/lot.srb";
constexpr wchar_t FIRST_URI[] = L"file:/nowhere/first.srb";
constexpr wchar_t SECOND_URI[] = L"file:/nowhere/second.srb";

struct RuleFileMemoTest : ::testing::Test {
    Owned<gnr::CacheObject> cache{gnr::CacheObject::create(gnr::CacheObject::CACHE_TYPE_DEFAULT)};
    Owned<const gnr::ResolveMap> first = mapTo(FIRST_URI);
    Owned<const gnr::ResolveMap> second = mapTo(SECOND_URI);

    // Static, so that the initializers of first and second can use it while the fixture is still
    // being built.
    static Owned<const gnr::ResolveMap> mapTo(const wchar_t* uri) {
        Owned<gnr::ResolveMapBuilder> maps(gnr::ResolveMapBuilder::create());
        EXPECT_EQ(maps->addEntry(RULE_FILE, uri), gnr::STATUS_OK);
        return Owned<const gnr::ResolveMap>(maps->createResolveMap());
    }
    // Files a freshly decoded rule file in the cache under the URI.
    void file(const wchar_t* uri) {
        srbasm::RuleFile rules;
        rules.startRule("Lot").code().ret();
        gnrtest::cacheRuleFile(*cache, rules, uri);
    }
    static const gnrx::ResolveMap* map(const Owned<const gnr::ResolveMap>& m) {
        // The memo takes the extension's interface of the map. The pointer is borrowed, and the
        // fixture's Owned has to outlive its use.
        return dynamic_cast<const gnrx::ResolveMap*>(m.get());
    }
};

// A later ask takes the first resolution, even once the cache holds another rule file under the
// URI; another resolve map is another entry.
TEST_F(RuleFileMemoTest, OneResolutionPerKeyAndResolveMap) {
    file(FIRST_URI);
    core::RuleFileMemo memo(cache.get());
    const std::shared_ptr<srb::SRB> resolved = memo.get(RULE_FILE, map(first));
    ASSERT_NE(resolved, nullptr);
    // Flushing and filing again leaves a different object under the same URI, so a memo that went
    // back to the cache would return another pointer.
    cache->flushEntry(gnr::CT_SRB, FIRST_URI);
    file(FIRST_URI);
    EXPECT_EQ(memo.get(RULE_FILE, map(first)), resolved);
    // A new memo over the same cache gets the new object, which proves that the exchange above
    // took place.
    EXPECT_NE(core::RuleFileMemo(cache.get()).get(RULE_FILE, map(first)), resolved) << "the cache's new entry";

    file(SECOND_URI);
    const std::shared_ptr<srb::SRB> other = memo.get(RULE_FILE, map(second));
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other, resolved);
    EXPECT_EQ(memo.get(RULE_FILE, map(second)), other);
    // Asking through the second map has not displaced the entry of the first.
    EXPECT_EQ(memo.get(RULE_FILE, map(first)), resolved);
}

// Each ask after a failure resolves again: it meets its own failure, or the rule file that has
// come meanwhile.
TEST_F(RuleFileMemoTest, AFailedResolutionIsNotKept) {
    core::RuleFileMemo memo(cache.get());
    EXPECT_ANY_THROW(memo.get(RULE_FILE, map(first)));
    EXPECT_ANY_THROW(memo.get(RULE_FILE, map(first)));
    file(FIRST_URI);
    EXPECT_NE(memo.get(RULE_FILE, map(first)), nullptr);
}

TEST_F(RuleFileMemoTest, ConcurrencyThreadsAskingAtOnceShareOneRuleFile) {
    file(FIRST_URI);
    core::RuleFileMemo memo(cache.get());
    // Sized before the threads start: each writes its own element, and the vector is not resized
    // meanwhile.
    std::vector<std::shared_ptr<srb::SRB>> got(8);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < got.size(); ++t)
        threads.emplace_back([&, t] { got[t] = memo.get(RULE_FILE, map(first)); });
    // The results are read only after the joins, which order the writes before the comparisons.
    for (auto& thread : threads)
        thread.join();
    ASSERT_NE(got[0], nullptr);
    for (const auto& g : got)
        EXPECT_EQ(g, got[0]);
}

} // namespace
