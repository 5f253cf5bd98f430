#pragma once

// A table of property columns that all hold the same number of elements. Columns are visited in
// registration order and matched between two sets by id, never by name.

#include "util/poly2d/PropertyData.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace util::poly2d {

struct ColumnEntry {
    std::string name; // informative only
    std::uint32_t id = 0;
    bool owned = false; // the set deletes an owned column
    PropertyData* column = nullptr;
};

class ColumnSet {
public:
    ColumnSet() = default;
    ColumnSet(const ColumnSet&) = delete;
    ColumnSet& operator=(const ColumnSet&) = delete;
    ~ColumnSet() { destroyColumns(); }

    std::uint64_t count() const { return count_; }
    const std::vector<ColumnEntry>& entries() const { return entries_; }
    // The entry with the id, or null.
    const ColumnEntry* find(std::uint32_t id) const;
    PropertyData* column(std::uint32_t id) const {
        const ColumnEntry* entry = find(id);
        return entry != nullptr ? entry->column : nullptr;
    }

    // Registers the column under the id and brings it to the set's count; false (the column stays
    // with the caller) when the id is registered already.
    bool addColumn(PropertyData* column, std::uint32_t id, const std::string& name, bool owned);
    // Registers an owned, empty column of the same class and default value for every column of
    // other not present here (skipping excluded ids and, with onlyOwned, columns other does not
    // own). False when a same-id column here is of another class; the others are adopted anyway.
    bool adoptColumns(const ColumnSet& other, std::span<const std::uint32_t> excluded, bool onlyOwned);
    void resize(std::uint64_t n);
    void eraseRange(std::uint64_t first, std::uint64_t last);
    // Appends [first, last) of other's same-id columns; columns other lacks get default elements.
    void appendRange(const ColumnSet& other, std::uint64_t first, std::uint64_t last);
    // Inserts [first, last) of other's same-id columns before position; columns other lacks get
    // default elements there.
    void insertRange(const ColumnSet& other, std::uint64_t first, std::uint64_t last, std::uint64_t position);
    // Deletes the owned columns and every entry.
    void destroyColumns();

private:
    std::vector<ColumnEntry> entries_;
    std::uint64_t count_ = 0;
};

} // namespace util::poly2d
