/*
 * Selects the record whose positions later transform calls read, keeping just a raw pointer, so
 * the column's storage must stay in place meanwhile.
 */
#include "util/poly2d/PolygonPointTransformer.h"

namespace util::poly2d {

void TransformToSplitSpace0::setMultiPolygon(const MultiPolygon& record) {
    const MultiPolygon::Positions* column = record.positions;
    if (column == nullptr) {
        const ColumnEntry* entry = record.vertices.find(positionColumnId);
        // A column of another class casts to null and counts as no positions.
        column = entry != nullptr ? dynamic_cast<const MultiPolygon::Positions*>(entry->column) : nullptr;
    }
    positions_ = column != nullptr ? column->data() : nullptr;
}

} // namespace util::poly2d
