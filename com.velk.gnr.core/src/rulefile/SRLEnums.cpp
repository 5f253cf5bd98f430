/*
 * Turns the compile-time selector rows into a two-level map from type name and value name to
 * number. The first call of instance() fills a local table through fill() and addValue() and keeps
 * it as a const static, so later look-ups need no lock. getValue() builds on values(), turning its
 * nullptr for an unknown type into an exception.
 */
#include "rulefile/SRLEnums.h"
#include "rulefile/SelectorTable.h"

#include "util/base/RuntimeErrorST.h"

#include <atomic>

namespace srb {

namespace {

std::atomic<int> gBuildCount{0};

static_assert(sel::kRowCount == 341, "one row per selector value");

} // namespace

const SRLEnums& SRLEnums::instance() {
    // Built by the first caller; concurrent first callers wait until it is complete.
    static const SRLEnums table = [] {
        SRLEnums filled;
        filled.fill();
        // Counted only once fill() has succeeded: if it throws, the static stays unbuilt and the
        // next caller tries again.
        gBuildCount.fetch_add(1, std::memory_order_relaxed);
        return filled;
    }();
    return table;
}

void SRLEnums::fill() {
    // The rows of a type are adjacent; numbers restart at 0 with each type.
    std::string_view type;
    std::int32_t number = 0;
    for (const sel::Row& row : sel::kRows) {
        // Must number as sel::value() does: rows (A, p), (A, q), (B, p) get 0, 1, 0.
        if (row.type != type) {
            type = row.type;
            number = 0;
        }
        addValue(row.type, row.value, number++);
    }
}

std::int32_t SRLEnums::getValue(std::string_view type, std::string_view value) const {
    const ValueMap* entries = values(type);
    if (entries == nullptr)
        throw util::RuntimeErrorST("No enum '" + std::string(type) + "' found in map!");
    const auto found = entries->find(value);
    return found == entries->end() ? -1 : found->second;
}

void SRLEnums::addValue(std::string_view type, std::string_view value, std::int32_t number) {
    auto typeIt = mTypes.find(type);
    if (typeIt == mTypes.end())
        typeIt = mTypes.emplace(std::string(type), ValueMap{}).first;
    // A value name added twice keeps the later number.
    typeIt->second.insert_or_assign(std::string(value), number);
}

const SRLEnums::ValueMap* SRLEnums::values(std::string_view type) const noexcept {
    const auto found = mTypes.find(type);
    return found == mTypes.end() ? nullptr : &found->second;
}

std::size_t SRLEnums::valueCount() const noexcept {
    std::size_t count = 0;
    for (const auto& [name, entries] : mTypes)
        count += entries.size();
    return count;
}

int SRLEnums::buildCount() noexcept {
    return gBuildCount.load(std::memory_order_relaxed);
}

} // namespace srb
