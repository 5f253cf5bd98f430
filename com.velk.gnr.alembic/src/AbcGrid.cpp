#include "AbcGrid.h"

#include <exception>

namespace alembic {

abcw::Box toBox(const gnrx::BoundingBox& box) {
    const std::vector<double>& min = box.getMin();
    const std::vector<double>& max = box.getMax();
    return {min[0], min[1], min[2], max[0], max[1], max[2]};
}

} // namespace alembic

AbcGrid::~AbcGrid() {
    for (auto& [key, entry] : mCells) {
        try {
            entry.cell.setChildBounds(alembic::toBox(entry.box));
        } catch (const std::exception&) {
            // Only a closed archive refuses bounds, and a destructor must not throw.
        }
    }
}

abcw::Xform AbcGrid::createCell(abcw::Object& parent, const std::string& name) {
    return abcw::Xform::create(parent, name);
}
