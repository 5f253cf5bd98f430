#pragma once

// A square grid on the x-z plane over cells of an encoder's own kind: every box goes to the cell of
// its centre, and each cell keeps the union of the boxes placed in it.

#include "gnrx/BoundingBox.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace common {

template <class Cell, class Parent> class Grid {
public:
    // (ix, iz), ordered by ix, then iz.
    using Key = std::pair<std::int64_t, std::int64_t>;
    struct Entry {
        Cell cell;
        gnrx::BoundingBox box;
    };

    // A size up to 0.5 makes one cell of everything.
    explicit Grid(double cellSize) : mCellSize(cellSize > 0.5 ? cellSize : std::numeric_limits<double>::max()) {}
    virtual ~Grid() = default;
    Grid(const Grid&) = delete;
    Grid& operator=(const Grid&) = delete;

    double cellSize() const { return mCellSize; }
    bool singleCell() const { return mCellSize == std::numeric_limits<double>::max(); }

    // The key of the box's centre. A centre whose cell index is not a finite 64-bit integer (NaN,
    // infinities, values beyond the range, as an empty or huge box gives) goes to (0, 0).
    Key keyOf(const gnrx::BoundingBox& box) const {
        if (singleCell())
            return {0, 0};
        const std::vector<double> centre = box.getCenter();
        std::int64_t ix = 0;
        std::int64_t iz = 0;
        if (!cellIndex(centre[0], ix) || !cellIndex(centre[2], iz))
            return {0, 0};
        return {ix, iz};
    }

    // "c_<ix>_<iz>".
    virtual std::string cellName(const Key& key) const {
        return "c_" + std::to_string(key.first) + "_" + std::to_string(key.second);
    }

    // The cell of the box, made under the parent on first use; the box joins the cell's box.
    const Cell& getCell(Parent& parent, const gnrx::BoundingBox& box) {
        const Key key = keyOf(box);
        auto it = mCells.find(key);
        if (it != mCells.end()) {
            it->second.box.add(box);
            return it->second.cell;
        }
        Cell cell = createCell(parent, cellName(key));
        return mCells.emplace(key, Entry{std::move(cell), box}).first->second.cell;
    }

    const std::map<Key, Entry>& cells() const { return mCells; }

protected:
    virtual Cell createCell(Parent& parent, const std::string& name) = 0;

    std::map<Key, Entry> mCells;

private:
    bool cellIndex(double coordinate, std::int64_t& index) const {
        const double f = std::floor(coordinate / mCellSize);
        // 2^63 is exact in a double; every finite value in [-2^63, 2^63) converts.
        if (!(f >= -9223372036854775808.0 && f < 9223372036854775808.0))
            return false;
        index = static_cast<std::int64_t>(f);
        return true;
    }

    double mCellSize;
};

} // namespace common
