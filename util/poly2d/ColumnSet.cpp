/*
 * Keeps a set of columns at one common length by passing a change of count to the columns in order
 * and setting count_ once they have followed. Growing and inserting go through applyToAll, which
 * rolls back on an exception; erasing has no rollback. Appending and inserting pair the columns of
 * two sets by id, and a column without a partner is filled with default elements.
 */
#include "util/poly2d/ColumnSet.h"

#include <algorithm>
#include <memory>
#include <typeinfo>

namespace util::poly2d {

namespace {

// Applies op to the columns in order; when one throws, undo restores the columns already
// changed before the exception goes on, so that the set keeps one count.
template <class Op, class Undo> void applyToAll(const std::vector<ColumnEntry>& entries, Op&& op, Undo&& undo) {
    std::size_t done = 0;
    try {
        for (; done < entries.size(); ++done)
            op(entries[done]);
    } catch (...) {
        // The column that threw is not undone, so a column operation must itself leave its column
        // unchanged when it throws.
        for (std::size_t k = 0; k < done; ++k)
            undo(entries[k]);
        throw;
    }
}

} // namespace

const ColumnEntry* ColumnSet::find(std::uint32_t id) const {
    for (const ColumnEntry& entry : entries_)
        if (entry.id == id)
            return &entry;
    return nullptr;
}

bool ColumnSet::addColumn(PropertyData* column, std::uint32_t id, const std::string& name, bool owned) {
    if (find(id) != nullptr)
        return false;
    ColumnEntry entry{name, id, owned, column};
    // With the room reserved first, push_back cannot fail for lack of memory after the column has
    // been resized.
    entries_.reserve(entries_.size() + 1);
    column->resize(count_);
    entries_.push_back(std::move(entry));
    return true;
}

bool ColumnSet::adoptColumns(const ColumnSet& other, std::span<const std::uint32_t> excluded, bool onlyOwned) {
    bool result = true;
    for (const ColumnEntry& entry : other.entries_) {
        if ((onlyOwned && !entry.owned) || std::find(excluded.begin(), excluded.end(), entry.id) != excluded.end())
            continue;
        if (const ColumnEntry* mine = find(entry.id)) {
            if (typeid(*mine->column) != typeid(*entry.column))
                result = false;
            continue;
        }
        // Holds the new column until the set has taken it over. addColumn cannot refuse here,
        // since find has just returned null for the id.
        std::unique_ptr<PropertyData> column(entry.column->createEmpty());
        addColumn(column.get(), entry.id, entry.name, true);
        column.release();
    }
    return result;
}

void ColumnSet::resize(std::uint64_t n) {
    if (n == count_)
        return;
    const std::uint64_t old = count_;
    applyToAll(
        entries_, [n](const ColumnEntry& e) { e.column->resize(n); },
        [old](const ColumnEntry& e) { e.column->resize(old); });
    count_ = n;
}

void ColumnSet::eraseRange(std::uint64_t first, std::uint64_t last) {
    if (first >= last)
        return;
    for (const ColumnEntry& entry : entries_)
        entry.column->eraseRange(first, last);
    count_ -= last - first;
}

void ColumnSet::appendRange(const ColumnSet& other, std::uint64_t first, std::uint64_t last) {
    if (first >= last)
        return;
    const std::uint64_t old = count_;
    const std::uint64_t grown = count_ + (last - first);
    applyToAll(
        entries_,
        [&](const ColumnEntry& e) {
            if (const PropertyData* source = other.column(e.id))
                e.column->appendRange(*source, first, last);
            else
                e.column->resize(grown);
        },
        [old](const ColumnEntry& e) { e.column->resize(old); });
    count_ = grown;
}

void ColumnSet::insertRange(const ColumnSet& other, std::uint64_t first, std::uint64_t last, std::uint64_t position) {
    if (first >= last)
        return;
    const std::uint64_t k = last - first;
    const std::uint64_t grown = count_ + k;
    applyToAll(
        entries_,
        [&](const ColumnEntry& e) {
            if (const PropertyData* source = other.column(e.id)) {
                e.column->insertRange(*source, first, last, position);
                return;
            }
            e.column->resize(grown);
            // Opens the gap by moving the old tail up: with 5 elements, k = 2 and position 3,
            // elements 3 and 4 go to 5 and 6, and 3 and 4 are then reset to the default.
            e.column->copyRange(position, grown - k, position + k);
            e.column->resetRange(position, position + k);
        },
        [&](const ColumnEntry& e) { e.column->eraseRange(position, position + k); });
    count_ = grown;
}

void ColumnSet::destroyColumns() {
    for (ColumnEntry& entry : entries_)
        if (entry.owned)
            delete entry.column;
    // With the entries gone, a second call from ~ColumnSet deletes nothing twice.
    entries_.clear();
}

} // namespace util::poly2d
