/*
 * Copies, measures and frees polygon records. Copying clones each column through its base class,
 * so no column type has to be known here, and getPositions must then set the cached position
 * pointer. Lists hold raw pointers but own their records, so a failed list copy deletes what it
 * has built before rethrowing.
 */
#include "util/poly2d/MultiPolygon.h"

#include <memory>
#include <typeinfo>

namespace util::poly2d {

MultiPolygon::MultiPolygon(const MultiPolygon& other)
    : rings(other.rings), sourceMesh(other.sourceMesh), sourceFace(other.sourceFace) {
    vertices.resize(other.vertices.count());
    for (const ColumnEntry& entry : other.vertices.entries()) {
        std::unique_ptr<PropertyData> column(entry.column->clone());
        vertices.addColumn(column.get(), entry.id, entry.name, true);
        column.release();
    }
}

MultiPolygon::~MultiPolygon() = default;

MultiPolygon::Positions* MultiPolygon::getPositions() {
    if (const ColumnEntry* entry = vertices.find(positionColumnId)) {
        // Another element type under this id gives null and resets the cache; that column is not
        // replaced.
        positions =
            entry->column->elementType() == typeid(Vector2<double>) ? dynamic_cast<Positions*>(entry->column) : nullptr;
        return positions;
    }
    auto column = std::make_unique<Positions>(Vector2<double>{0, 0});
    if (!vertices.addColumn(column.get(), positionColumnId, positionColumnName, true))
        return nullptr;
    positions = column.release();
    return positions;
}

double MultiPolygon::getRingArea(std::uint32_t ring) const {
    const Positions* points = positions;
    // A fresh copy has no cached pointer yet, and this const method looks the column up without
    // storing it.
    if (points == nullptr) {
        const ColumnEntry* entry = vertices.find(positionColumnId);
        points = entry != nullptr ? dynamic_cast<const Positions*>(entry->column) : nullptr;
    }
    const Ring& r = rings[ring];
    if (points == nullptr || r.count == 0)
        return 0;
    const Vector2<double>* p = points->data() + r.first;
    const std::uint32_t n = r.count;
    double sum = 0;
    for (std::uint32_t k = 0; k < n; ++k) {
        // Both neighbours wrap around the ring. The square (0, 0), (1, 0), (1, 1), (0, 1) sums to
        // 0 + 1 + 1 + 0 = 2, so its area is 1; reversed, it is -1.
        const double yNext = p[k + 1 == n ? 0 : k + 1].y;
        const double yPrevious = p[k == 0 ? n - 1 : k - 1].y;
        sum += p[k].x * (yNext - yPrevious);
    }
    return 0.5 * sum;
}

MultiPolygonList* copyMultiPolygons(const MultiPolygonList& records) {
    auto copies = std::make_unique<MultiPolygonList>();
    // With room reserved, push_back does not reallocate and so cannot throw after release has
    // given up the copy, which would leak it.
    copies->reserve(records.size());
    try {
        for (const MultiPolygon* record : records) {
            auto copy = std::make_unique<MultiPolygon>(*record);
            copy->getPositions();
            copies->push_back(copy.release());
        }
    } catch (...) {
        for (MultiPolygon* copy : *copies)
            delete copy;
        throw;
    }
    return copies.release();
}

void deleteMultiPolygonList(MultiPolygonList* records) {
    if (records == nullptr)
        return;
    for (MultiPolygon* record : *records)
        delete record;
    delete records;
}

} // namespace util::poly2d
