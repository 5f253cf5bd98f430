/*
 * Builds initial shapes for generate tests without reading from disk: a rule file assembled in
 * memory goes into the object's own cache under a URI, and a resolve map leads from the rule-file
 * name to that URI. Both constructors create the cache and then call fill(), which also makes one
 * attribute map and one shape per index. makeContext() passes the shapes on as raw pointers, while
 * their InitialShapes object stays the owner.
 */
#include "GenerateContextSupport.h"

#include "gnrtest/CachedRuleFile.h"

#include "gnr/AttributeMapBuilder.h"
#include "gnr/ResolveMapBuilder.h"

#include <gtest/gtest.h>

#include <string>

namespace gentest {

namespace {

constexpr wchar_t RULE_FILE[] = L"rules/lot.srb";
constexpr wchar_t RULE_FILE_URI[] = L"file:/project/bin/lot.srb";
// Corners as x, y, z: a 10 by 10 square at y = 5, x from 100 to 110 and z from 200 to 210. Walked
// as 0, 3, 2, 1 its normal points to +y; 0, 1, 2, 3 would turn it over.
const std::vector<double> LOT{100, 5, 200, 110, 5, 200, 110, 5, 210, 100, 5, 210};
const std::vector<std::uint32_t> INDICES{0, 3, 2, 1};
const std::vector<std::uint32_t> COUNTS{4};

} // namespace

InitialShapes::InitialShapes(std::size_t count, const wchar_t* sharedKey, const wchar_t* startRule)
    : cache(gnr::CacheObject::create(gnr::CacheObject::CACHE_TYPE_DEFAULT)) {
    srbasm::RuleFile rules;
    auto& lotRule = rules.startRule("Lot");
    lotRule.code().ret();
    auto& a = rules.rule("A");
    a.code().ret();
    auto& b = rules.rule("B");
    b.code().ret();
    rules.attr("a", {srbasm::VT::FloatArr}).code().floatArray({0}).ret();
    rules.init().code().ret(); // the attribute is declared; values come from the tests
    // Test scripts compare a derived shape's ruleIndex with these indices to tell the rules apart.
    mLot = rules.entryIndex(lotRule);
    mA = rules.entryIndex(a);
    mB = rules.entryIndex(b);
    fill(rules, count, sharedKey, startRule);
}

InitialShapes::InitialShapes(srbasm::RuleFile& rules, std::size_t count, const wchar_t* startRule)
    : cache(gnr::CacheObject::create(gnr::CacheObject::CACHE_TYPE_DEFAULT)) {
    fill(rules, count, nullptr, startRule);
}

void InitialShapes::fill(srbasm::RuleFile& rules, std::size_t count, const wchar_t* sharedKey,
                         const wchar_t* startRule) {
    gnrtest::cacheRuleFile(*cache, rules, RULE_FILE_URI);

    Owned<gnr::ResolveMapBuilder> maps(gnr::ResolveMapBuilder::create());
    EXPECT_EQ(maps->addEntry(RULE_FILE, RULE_FILE_URI), gnr::STATUS_OK);
    mResolveMap.reset(maps->createResolveMap());

    for (std::size_t i = 0; i < count; ++i) {
        Owned<gnr::AttributeMapBuilder> attributes(gnr::AttributeMapBuilder::create());
        // Shape trees are cached under this value, so shape 0 has its tree under "key0"; a shared
        // key makes all shapes meet at one cache entry.
        const std::wstring key = sharedKey != nullptr ? std::wstring(sharedKey) : L"key" + std::to_wstring(i);
        attributes->setString(L"/cache/key", key.c_str());
        // Kept as a member declared before mShapes, so that the shapes are destroyed before their
        // attribute maps.
        mAttributes.emplace_back(attributes->createAttributeMap());
        Owned<gnr::InitialShapeBuilder> builder(gnr::InitialShapeBuilder::create());
        const std::wstring name = L"shape" + std::to_wstring(i);
        EXPECT_EQ(
            builder->setAttributes(RULE_FILE, startRule, 7, name.c_str(), mAttributes.back().get(), mResolveMap.get()),
            gnr::STATUS_OK);
        EXPECT_EQ(
            builder->setGeometry(LOT.data(), LOT.size(), INDICES.data(), INDICES.size(), COUNTS.data(), COUNTS.size()),
            gnr::STATUS_OK);
        mShapes.emplace_back(builder->createInitialShapeAndReset());
        EXPECT_NE(mShapes.back(), nullptr);
    }
}

// The pointers are borrowed and end with this object; a count of 0 gives an empty list.
std::vector<const gnr::InitialShape*> InitialShapes::pointers() const {
    std::vector<const gnr::InitialShape*> out;
    for (const auto& shape : mShapes)
        out.push_back(shape.get());
    return out;
}

std::unique_ptr<core::GenerateContextImpl> makeContext(const InitialShapes& shapes,
                                                       const core::GenerateOptions& options, gnr::Cache* cache) {
    const std::vector<const gnr::InitialShape*> pointers = shapes.pointers();
    return std::make_unique<core::GenerateContextImpl>(pointers.data(), nullptr, pointers.size(), nullptr, cache,
                                                       std::vector<std::vector<const gnr::OcclusionSet*>>{}, options);
}

} // namespace gentest
