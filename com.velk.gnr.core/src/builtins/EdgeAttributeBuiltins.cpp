// edgeAttr$getBool, edgeAttr$getFloat, edgeAttr$getString: the value of a per-edge attribute of
// the initial shape on the edge the current shape lies along, found by matching
// (EdgeAttributeMatching.h) and a vote of the matched slices weighted by their heights.
#include "builtins/EdgeAttributeMatching.h"
#include "derivation/DerivationContext.h"
#include "interpreter/BuiltinFamilies.h"
#include "interpreter/BuiltinHandlers.h"
#include "interpreter/Processor.h"

#include <cstddef>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace srb {

namespace {

// The list under the name in the table, or null (the table absent or without that name).
template <class T>
const std::vector<T>* listOf(const std::unique_ptr<std::unordered_map<std::wstring, std::vector<T>>>& table,
                             const std::wstring& name) {
    if (!table)
        return nullptr;
    const auto it = table->find(name);
    return it == table->end() ? nullptr : &it->second;
}

// The value voted for, or the fallback: one slice gives its edge's value; several add their
// heights per value, and the first value of the greatest total wins unless the slices without a
// value reach more.
template <class T> T vote(const std::vector<T>& values, const edgeattr::SliceMap& slices, const T& fallback) {
    if (slices.empty())
        return fallback;
    if (slices.size() == 1) {
        const std::uint32_t e = slices.begin()->second.edge;
        return e < values.size() ? values[e] : fallback;
    }
    std::vector<std::pair<const T*, float>> totals;
    float unknown = 0.0f;
    for (const auto& [y0, slice] : slices) {
        const float height = slice.y1 - slice.y0;
        if (slice.edge >= values.size()) {
            unknown += height;
            continue;
        }
        const T& value = values[slice.edge];
        auto it = totals.begin();
        while (it != totals.end() && !(*it->first == value))
            ++it;
        if (it == totals.end())
            totals.emplace_back(&value, height);
        else
            it->second += height;
    }
    const std::pair<const T*, float>* best = nullptr;
    for (const auto& entry : totals) {
        if (best == nullptr || entry.second > best->second)
            best = &entry;
    }
    return best != nullptr && best->second >= unknown ? *best->first : fallback;
}

template <class T>
T lookUp(Processor& p,
         const std::unique_ptr<std::unordered_map<std::wstring, std::vector<T>>> core::EdgeAttributes::*table,
         const GC::RuleString& name, const T& fallback) {
    core::DerivationContext* d = p.derivation();
    core::EdgeAttributes* tables = d != nullptr ? d->edgeAttributes.get() : nullptr;
    const core::Shape* shape = p.topShape();
    if (tables == nullptr || shape == nullptr || !name)
        return fallback;
    const std::vector<T>* values = listOf(tables->*table, *name);
    if (values == nullptr)
        return fallback;
    edgeattr::SliceMap slices;
    edgeattr::matchEdges(tables->worldMesh(), *shape, slices);
    return vote(*values, slices, fallback);
}

const GC::RuleString& emptyText() {
    static const GC::RuleString empty = std::make_shared<const std::wstring>();
    return empty;
}

} // namespace

void registerEdgeAttributeBuiltins() {
    registerBuiltin<builtinId("edgeAttr$getBool", "(S)Z")>([](Processor& p, const GC::RuleString& name) {
        return lookUp<unsigned char>(p, &core::EdgeAttributes::boolArrays, name, 0) != 0;
    });
    registerBuiltin<builtinId("edgeAttr$getFloat", "(S)D")>([](Processor& p, const GC::RuleString& name) {
        return lookUp<double>(p, &core::EdgeAttributes::floatArrays, name, 0.0);
    });
    registerBuiltin<builtinId("edgeAttr$getString", "(S)S")>([](Processor& p, const GC::RuleString& name) {
        core::DerivationContext* d = p.derivation();
        const auto* tables = d != nullptr ? d->edgeAttributes.get() : nullptr;
        if (tables == nullptr || !name || listOf(tables->stringArrays, *name) == nullptr)
            return emptyText();
        const std::wstring value = lookUp<std::wstring>(p, &core::EdgeAttributes::stringArrays, name, std::wstring());
        return GC::RuleString(std::make_shared<const std::wstring>(value));
    });
}

} // namespace srb
