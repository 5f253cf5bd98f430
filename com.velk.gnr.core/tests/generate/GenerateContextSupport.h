#pragma once

// Initial shapes of the builder over an assembled rule file (start rule Lot, rules A and B, the
// float array attribute a) that the cache holds under the URI a resolve map gives for the
// rule-file name, and the generate contexts over them. Derivations run through scripts
// (gentest::ScopedScript).
#include "GenerateTestSupport.h"

#include "generate/GenerateContextImpl.h"

#include "gnr/CacheObject.h"
#include "gnr/InitialShape.h"
#include "gnr/ResolveMap.h"
#include "gnrtest/OwnedObject.h"

#include <atomic>
#include <memory>
#include <vector>

namespace gentest {

using gnrtest::Owned;

class InitialShapes {
public:
    // Shapes named "shape0" ... with their own "/cache/key" values "key0" ... unless sharedKey
    // gives them all one key.
    explicit InitialShapes(std::size_t count, const wchar_t* sharedKey = nullptr,
                           const wchar_t* startRule = L"Default$Lot");
    // The same over a rule file of the test's own; lot(), A() and B() are 0.
    InitialShapes(srbasm::RuleFile& rules, std::size_t count, const wchar_t* startRule = L"Default$Lot");

    std::vector<const gnr::InitialShape*> pointers() const;
    std::int32_t lot() const { return mLot; }
    std::int32_t A() const { return mA; }
    std::int32_t B() const { return mB; }

    Owned<gnr::CacheObject> cache;

private:
    void fill(srbasm::RuleFile& rules, std::size_t count, const wchar_t* sharedKey, const wchar_t* startRule);

    Owned<const gnr::ResolveMap> mResolveMap;
    std::vector<Owned<const gnr::AttributeMap>> mAttributes;
    std::vector<Owned<const gnr::InitialShape>> mShapes;
    std::int32_t mLot = 0;
    std::int32_t mA = 0;
    std::int32_t mB = 0;
};

// A generate context over the shapes with the options.
std::unique_ptr<core::GenerateContextImpl> makeContext(const InitialShapes& shapes,
                                                       const core::GenerateOptions& options, gnr::Cache* cache);

} // namespace gentest
