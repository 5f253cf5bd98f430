#pragma once

// The grid of cell transforms below the archive's root: initial shapes are placed into square
// cells of the top-level cell size on the x-z plane. Its cells come with the scene hierarchy.

#include "abcw/Schemas.h"
#include "common/Grid.h"

#include "gnrx/BoundingBox.h"

#include <string>

namespace alembic {

// min x, y, z, then max x, y, z of the box.
abcw::Box toBox(const gnrx::BoundingBox& box);

} // namespace alembic

class AbcGrid : public common::Grid<abcw::Xform, abcw::Object> {
public:
    explicit AbcGrid(double cellSize) : Grid(cellSize) {}
    // Sets each cell transform's child bounds to its cell's box, in key order.
    ~AbcGrid() override;

protected:
    abcw::Xform createCell(abcw::Object& parent, const std::string& name) override;
};
