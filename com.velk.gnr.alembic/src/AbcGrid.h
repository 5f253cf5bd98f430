#pragma once

// The grid of cell transforms below the archive's root: initial shapes are placed into square
// cells of the top-level cell size on the x-z plane. Its cells come with the scene hierarchy.

class AbcGrid {
public:
    explicit AbcGrid(double cellSize) : mCellSize(cellSize) {}
    virtual ~AbcGrid() = default;
    AbcGrid(const AbcGrid&) = delete;
    AbcGrid& operator=(const AbcGrid&) = delete;

    double cellSize() const { return mCellSize; }

private:
    double mCellSize;
};
