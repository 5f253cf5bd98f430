#pragma once

// The record of the 2D polygon library: closed rings in the plane whose vertices carry an open
// set of typed columns. Rings are stored one after another and cover all vertices; the inside
// lies to the left of every ring edge (outer rings counter-clockwise, holes clockwise).

#include "util/Vector2.h"
#include "util/poly2d/ColumnSet.h"
#include "util/poly2d/PropertyDataVector.h"

#include <cstdint>
#include <vector>

namespace util::poly2d {

class BoundaryCycle;
class InputSpaceVertices;

// Column id and name of the 2D positions of a record's vertices.
inline constexpr std::uint32_t positionColumnId = 1;
inline constexpr const char* positionColumnName = "position 2D";

class MultiPolygon {
public:
    struct Ring {
        std::uint32_t first = 0; // index of the ring's first vertex
        std::uint32_t count = 0; // number of vertices; the last connects to the first
    };
    using Positions = PropertyDataVector<Vector2<double>>;

    MultiPolygon() = default;
    // Clones every column into an owned entry with the same id and name and copies the rings and
    // the origin. The position pointer is left null: getPositions sets it to the copy's column.
    MultiPolygon(const MultiPolygon& other);
    MultiPolygon& operator=(const MultiPolygon&) = delete;
    ~MultiPolygon();

    // The column with id 1 when it holds 2D double positions, else null; without one, an owned
    // "position 2D" column filled with (0, 0) is registered. Sets the cached position pointer.
    Positions* getPositions();
    // Signed area of the ring (positive counter-clockwise), in double; 0 without positions.
    double getRingArea(std::uint32_t ring) const;
    // Appends the cycle as a ring starting at its vertex start, each vertex taking the values of its
    // input row from the same-id input-row columns (a default where there is none). A record
    // without vertices first adopts the owned input-row columns, except "input vertex id".
    void appendRingFromCycle(const BoundaryCycle& cycle, std::uint32_t start, const InputSpaceVertices& rows);

    ColumnSet vertices;
    std::vector<Ring> rings;
    std::uint64_t sourceMesh = 0;
    std::int32_t sourceFace = 0;
    Positions* positions = nullptr; // the column of id 1, owned by vertices
};

using MultiPolygonList = std::vector<MultiPolygon*>;

// A new heap list of copies of the records, each with its position pointer set again.
MultiPolygonList* copyMultiPolygons(const MultiPolygonList& records);
// Deletes every record of the list, then the list.
void deleteMultiPolygonList(MultiPolygonList* records);

} // namespace util::poly2d
