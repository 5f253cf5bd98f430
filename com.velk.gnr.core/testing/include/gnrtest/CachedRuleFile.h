#pragma once

// An assembled rule file decoded and filed in a cache under its URI, as the data backend files
// what it decodes: generation then finds it without reading any file.

#include "cache/TypedTransientCacheEntry.h"
#include "extension/SRBDecoderFactory.h"

#include "gnr/Cache.h"
#include "gnrx/SRB.h"
#include "srbasm/RuleFile.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace gnrtest {

// Builds, decodes and files the rule file; a failed step fails the calling test.
inline void cacheRuleFile(gnr::Cache& cache, srbasm::RuleFile& rules, const wchar_t* uri) {
    const std::vector<std::uint8_t> bytes = rules.build();
    std::istringstream stream(std::string(bytes.begin(), bytes.end()));
    std::vector<std::shared_ptr<gnrx::Content>> results;
    std::wstring warnings;
    core::SRBDecoder().decode(results, stream, nullptr, uri, nullptr, warnings);
    ASSERT_EQ(results.size(), 1u) << "the assembled rule file does not decode";
    auto entry = std::make_unique<core::TypedTransientCacheEntry<gnrx::SRB>>(
        std::dynamic_pointer_cast<gnrx::SRB>(results.front()), std::wstring());
    void* blob = entry->asBlob();
    void* filed = cache.insertAndGetTransientBlob(gnr::CT_SRB, uri, blob);
    EXPECT_EQ(filed, blob);
    if (filed == blob)
        entry.release(); // the cache owns it now
    cache.releaseTransientBlob(gnr::CT_SRB, uri);
}

} // namespace gnrtest
