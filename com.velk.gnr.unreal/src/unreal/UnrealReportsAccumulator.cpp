/*
 * Gathers shape reports per group key and reduces them once all shapes are in. A set keeps
 * repeated names until finish passes it through condenseReports. There each list goes through its
 * own map, which merges equal names and fixes the output order, while values joined under one name
 * keep the order in which they were appended.
 */
#include "unreal/UnrealReportsAccumulator.h"

#include "util/base/UTF16.h"

#include <map>
#include <string>
#include <utility>

namespace unreal {

namespace {

using NameOrder = std::map<std::wstring, std::wstring, util::UTF16Less>;

// Appends "<text>;" per value under its name, then one string report per name without the last
// ";".
template <class List, class Text>
void appendJoined(const List& list, Text text, std::vector<gnrx::Reports::StringReport>& target) {
    NameOrder joined;
    for (const auto& [name, value] : list)
        if (name)
            joined[*name] += text(value) + L";";
    // A name enters the map only together with a ";", so pop_back never meets an empty string.
    // True and then False give "True;False;", which ends as "True;False".
    for (auto& [name, value] : joined) {
        value.pop_back();
        target.emplace_back(std::make_shared<const std::wstring>(name), std::make_shared<const std::wstring>(value));
    }
}

} // namespace

std::shared_ptr<UnrealReportsAccumulator> UnrealReportsAccumulator::create() {
    return std::make_shared<UnrealReportsAccumulator>();
}

void UnrealReportsAccumulator::add(gnrx::ReportsMap& collection, std::uint32_t groupKey,
                                   const std::shared_ptr<gnrx::Reports>& shapeReports) {
    if (!shapeReports)
        return;
    // operator[] leaves a null pointer for a new key, and that null marks the group's first set.
    std::shared_ptr<gnrx::Reports>& entry = collection[groupKey];
    if (entry)
        entry->append(shapeReports);
    else
        entry = std::make_shared<gnrx::Reports>(*shapeReports);
}

std::shared_ptr<gnrx::Reports> condenseReports(const gnrx::Reports& reports) {
    auto condensed = std::make_shared<gnrx::Reports>();
    std::map<std::wstring, double, util::UTF16Less> sums;
    for (const auto& [name, value] : reports.floats)
        if (name) {
            // The sum starts at 0.0 only for a new name, so 1.5 and 2.0 under one name give 3.5.
            const auto [at, inserted] = sums.try_emplace(*name, 0.0);
            at->second += value;
        }
    for (const auto& [name, sum] : sums)
        condensed->floats.emplace_back(std::make_shared<const std::wstring>(name), sum);
    // Bools and strings are joined in separate calls, so a name present in both lists yields two
    // string reports.
    appendJoined(
        reports.bools, [](bool v) { return std::wstring(v ? L"True" : L"False"); }, condensed->strings);
    appendJoined(
        reports.strings, [](const std::shared_ptr<const std::wstring>& v) { return v ? *v : std::wstring(); },
        condensed->strings);
    return condensed;
}

void UnrealReportsAccumulator::finish(gnrx::ReportsMap& collection) {
    gnrx::ReportsMap condensed;
    // A null set becomes an empty one, so every key survives the swap.
    for (const auto& [key, reports] : collection)
        condensed.emplace(key, reports ? condenseReports(*reports) : std::make_shared<gnrx::Reports>());
    collection.swap(condensed);
}

} // namespace unreal
