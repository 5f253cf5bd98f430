// The attributes a derivation read, for the application's attribute-usage listing.
#include "generate/ShapeTree.h"

#include "derivation/DerivationContext.h"

#include "util/base/RuntimeErrorST.h"

#include <algorithm>
#include <unordered_set>

namespace core {

void ShapeTree::extractAttributesUsage(std::vector<std::wstring>& names) const {
    names.clear();
    if (!derivationContext)
        return;
    const DerivationContext& context = *derivationContext;
    const auto& dependencies = context.readAttributes;
    const auto addDependencies = [&dependencies](std::int32_t index, std::unordered_set<std::int32_t>& into) {
        if (const auto found = dependencies.find(index); found != dependencies.end())
            into.insert(found->second.begin(), found->second.end());
    };

    std::unordered_set<std::int32_t> used;
    for (const std::int32_t index : readAttributes)
        addDependencies(index, used);
    // Closed once a whole pass adds nothing: every attribute reached through any chain of
    // initialiser reads. A pass reads a snapshot, so the set is not grown while it is walked.
    for (std::size_t before = 0; before != used.size();) {
        before = used.size();
        const std::vector<std::int32_t> snapshot(used.begin(), used.end());
        for (const std::int32_t index : snapshot)
            addDependencies(index, used);
    }
    used.insert(readAttributes.begin(), readAttributes.end());

    names.reserve(used.size());
    std::wstring name;
    for (const std::int32_t index : used) {
        if (!context.attributeStore.getName(index, name))
            throw util::RuntimeErrorST("id not found");
        if (context.ruleFile && context.ruleFile->hasMethod(name))
            names.push_back(name);
    }
}

bool ShapeTree::hasAccessRecords() const {
    return std::any_of(mRecords.begin(), mRecords.end(),
                       [](const auto& entry) { return entry.second.accessRecord != nullptr; });
}

} // namespace core
