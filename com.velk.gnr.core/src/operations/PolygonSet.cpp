/*
 * Turns outlines in metres into integer polygons, combines them with Boost.Polygon and turns the
 * result into a flat mesh or an area. Coordinates are range-checked once, when makePolygonSet
 * builds a set; the later steps rely on that and don't check again. combinePolygonSets guards the
 * library call: when a boolean throws, it tries again with a slightly displaced second operand.
 * Each call starts its own generator, so equal inputs draw equal displacements.
 */
#include "operations/PolygonSet.h"

#include "util/Mesh.h"
#include "util/base/RuntimeErrorST.h"

#include <boost/polygon/polygon.hpp>

#include <cmath>
#include <stdexcept>

namespace core {

namespace {

namespace bp = boost::polygon;
using BoostPolygonSet = bp::polygon_set_data<std::int32_t>;

// The loop must have passed checkLoop first, since the cast is undefined for values outside 32
// bits. 1.5 m gives 12288 units.
std::int32_t toUnits(double metres) {
    return static_cast<std::int32_t>(std::rint(metres * POLYGON_UNITS_PER_METRE));
}

void checkLoop(const PolygonLoop& loop) {
    for (const auto& p : loop) {
        if (!isPolygonCoordinateInRange(p[0]) || !isPolygonCoordinateInRange(p[1]))
            throw util::RuntimeErrorST("Polygon coordinate out of range.");
    }
}

std::vector<PolygonPoint> closedRing(const PolygonLoop& loop) {
    std::vector<PolygonPoint> ring;
    ring.reserve(loop.size() + 1);
    for (const auto& p : loop)
        ring.emplace_back(toUnits(p[0]), toUnits(p[1]));
    // Needs a non-empty loop, as front() has no value otherwise; makePolygonSet sorts out empty
    // loops before it calls this.
    ring.push_back(ring.front());
    return ring;
}

PolygonSet runBoolean(const PolygonSet& first, const PolygonSet& second, PolygonBooleanOp op) {
    if (testseams::polygonBooleanFails && testseams::polygonBooleanFails())
        throw std::runtime_error("Boost.Polygon internal error.");
    using namespace bp::operators;
    BoostPolygonSet a;
    a.insert(first.begin(), first.end());
    BoostPolygonSet b;
    b.insert(second.begin(), second.end());
    BoostPolygonSet result;
    switch (op) {
    case PolygonBooleanOp::Union:
        result = a | b;
        break;
    case PolygonBooleanOp::Difference:
        result = a - b;
        break;
    // Stands for Intersection: combinePolygonSets lets no value outside the enum through to here.
    default:
        result = a & b;
        break;
    }
    PolygonSet out;
    result.get(out);
    return out;
}

// Twice the absolute area of a closed ring, exact in 64 bits per term.
long double twiceRingArea(const PolygonWithHoles::iterator_type begin, const PolygonWithHoles::iterator_type end) {
    long double sum = 0;
    for (auto it = begin; it != end; ++it) {
        auto next = it + 1;
        if (next == end)
            next = begin;
        // Widening before the multiplication matters: coordinates reach nearly 2^30, so a product
        // reaches nearly 2^60 and would overflow 32 bits. The closing repeat of a ring adds a zero
        // term.
        sum += static_cast<long double>(std::int64_t(it->x()) * std::int64_t(next->y()) -
                                        std::int64_t(next->x()) * std::int64_t(it->y()));
    }
    // The sign only tells the direction of the ring, which makePolygonSet leaves as given, so it
    // is dropped.
    return std::fabs(sum);
}

// One face of new vertices for a ring (an outer ring or a hole); the closing repeat is dropped.
template <typename Ring>
void appendRingFace(const Ring& ring, float height, const util::Vector3f& normal, std::vector<util::Vector3f>& vertices,
                    std::vector<util::Mesh::Polygon>& faces) {
    auto last = ring.end();
    // Handles closed and open rings alike; a kept repeat would give the face two corners at the
    // same place.
    if (ring.size() > 1 && *(last - 1) == *ring.begin())
        --last;
    std::vector<std::uint32_t> indices;
    indices.reserve(ring.size());
    for (auto it = ring.begin(); it != last; ++it) {
        indices.push_back(static_cast<std::uint32_t>(vertices.size()));
        vertices.push_back({static_cast<float>(double(it->x()) / POLYGON_UNITS_PER_METRE),
                            static_cast<float>(double(it->y()) / POLYGON_UNITS_PER_METRE), height});
    }
    util::Mesh::Polygon face(indices);
    face.normal = normal;
    faces.push_back(std::move(face));
}

} // namespace

bool isPolygonCoordinateInRange(double metres) {
    if (!std::isfinite(metres))
        return false;
    // Rounds just as toUnits does, so the test sees the very value that will be stored. The limit
    // of 2^30 - 1024 units is 131071.875 m.
    const double units = std::rint(metres * POLYGON_UNITS_PER_METRE);
    return units >= -double(POLYGON_COORDINATE_LIMIT) && units <= double(POLYGON_COORDINATE_LIMIT);
}

std::unique_ptr<PolygonSet> makePolygonSet(const PolygonLoop& outer, const std::vector<PolygonLoop>* holes) {
    auto set = std::make_unique<PolygonSet>();
    if (outer.empty())
        return set;
    // All loops are checked before any is converted, so a bad hole is found before a coordinate is
    // cast.
    checkLoop(outer);
    if (holes) {
        for (const PolygonLoop& hole : *holes)
            checkLoop(hole);
    }
    PolygonWithHoles polygon;
    const std::vector<PolygonPoint> ring = closedRing(outer);
    polygon.set(ring.begin(), ring.end());
    if (holes) {
        std::vector<bp::polygon_data<std::int32_t>> holeRings;
        for (const PolygonLoop& hole : *holes) {
            if (hole.empty())
                continue;
            const std::vector<PolygonPoint> h = closedRing(hole);
            holeRings.emplace_back(h.begin(), h.end());
        }
        polygon.set_holes(holeRings.begin(), holeRings.end());
    }
    set->push_back(std::move(polygon));
    return set;
}

std::unique_ptr<PolygonSet> copyPolygonSet(const PolygonSet& set) {
    return std::make_unique<PolygonSet>(set);
}

std::int32_t PolygonJitterGenerator::draw(std::int32_t jitter) {
    // The state stays below 714025, so the product plus the increment is at most 2924793193 and
    // fits in 32 unsigned bits. A changed constant has to keep that bound.
    mState = (mState * 4096u + 150889u) % 714025u;
    const float u = static_cast<float>(mState) / 714024.0f;
    // Maps the state from 0..714024 to -1..1 and scales it. The first draw with jitter 8 goes from
    // state 1234 to 207178, a fraction of about 0.29, and returns -3.
    return static_cast<std::int32_t>(std::rint(double(jitter) * (2.0 * double(u) - 1.0)));
}

PolygonSet jitterPolygonSet(const PolygonSet& set, PolygonJitterGenerator& generator, std::int32_t jitter) {
    using namespace bp::operators;
    BoostPolygonSet result;
    std::vector<PolygonPoint> ring;
    for (const PolygonWithHoles& polygon : set) {
        ring.assign(polygon.begin(), polygon.end());
        if (ring.empty())
            continue;
        for (std::size_t i = 0; i + 1 < ring.size(); ++i) {
            // Separate statements fix the order of the draws; as arguments of one call their order
            // would be unspecified and the displacement could differ between compilers.
            const std::int32_t dx = generator.draw(jitter);
            const std::int32_t dy = generator.draw(jitter);
            ring[i] = PolygonPoint(ring[i].x() + dx, ring[i].y() + dy);
        }
        // The closing point takes the moved first point instead of draws of its own, or the ring
        // would no longer be closed.
        ring.back() = ring.front();
        BoostPolygonSet moved;
        moved.insert(bp::polygon_data<std::int32_t>(ring.begin(), ring.end()));
        result = result | moved;
    }
    PolygonSet out;
    result.get(out);
    return out;
}

PolygonSet combinePolygonSets(const PolygonSet& first, const PolygonSet& second, PolygonBooleanOp op,
                              std::int32_t jitter) {
    PolygonSet workingSecond = second;
    // Lives across the attempts, so the second jittered try continues the sequence and gets other
    // displacements than the first.
    PolygonJitterGenerator generator;
    constexpr int attempts = 3;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        PolygonSet workingFirst = first;
        // Must come before runBoolean, which would treat an unknown operation as an intersection.
        if (op != PolygonBooleanOp::Union && op != PolygonBooleanOp::Difference && op != PolygonBooleanOp::Intersection)
            return workingFirst;
        try {
            return runBoolean(workingFirst, workingSecond, op);
        } catch (const std::runtime_error&) {
        }
        // Starts from the original second operand each time, so displacements don't add up and
        // stay within the jitter per axis. Attempt 0 runs on the unchanged input, attempts 1 and 2
        // on jittered copies; after the last failure no further copy is made.
        if (attempt + 1 < attempts)
            workingSecond = jitterPolygonSet(second, generator, jitter);
    }
    return {};
}

void unionPolygonSetInto(PolygonSet& target, const PolygonSet& other) {
    // The result is complete before it is assigned, so target and other may be the same set.
    target = combinePolygonSets(target, other, PolygonBooleanOp::Union, POLYGON_JITTER);
}

std::unique_ptr<util::Mesh> polygonSetToMesh(const std::string& name, const util::Material& material,
                                             const PolygonSet& set, float height) {
    std::vector<util::Vector3f> vertices;
    std::vector<util::Mesh::Polygon> faces;
    std::vector<std::uint32_t> holeTable;
    for (const PolygonWithHoles& polygon : set) {
        const std::uint32_t outerFace = static_cast<std::uint32_t>(faces.size());
        appendRingFace(polygon, height, {0.0f, 0.0f, 1.0f}, vertices, faces);
        if (polygon.size_holes() == 0)
            continue;
        // A group is the outer face, its holes, then the end mark. If the first polygon has one
        // hole, the second none and the third one, the table reads 0, 1, end, 3, 4, end.
        holeTable.push_back(outerFace);
        for (auto hole = polygon.begin_holes(); hole != polygon.end_holes(); ++hole) {
            holeTable.push_back(static_cast<std::uint32_t>(faces.size()));
            appendRingFace(*hole, height, {0.0f, 0.0f, -1.0f}, vertices, faces);
        }
        holeTable.push_back(util::HOLE_GROUP_END);
    }
    return std::make_unique<util::Mesh>(name, vertices, std::vector<util::Vector3f>{},
                                        std::vector<std::vector<util::Vector2f>>{}, faces, material, holeTable);
}

double getPolygonSetArea(const PolygonSet& set) {
    long double twice = 0;
    for (const PolygonWithHoles& polygon : set) {
        twice += twiceRingArea(polygon.begin(), polygon.end());
        for (auto hole = polygon.begin_holes(); hole != polygon.end_holes(); ++hole)
            twice -= twiceRingArea(hole->begin(), hole->end());
    }
    // Halved only once, after summing. A square of 1 m has 8192 x 8192 = 67108864 square units,
    // which POLYGON_SQUARE_METRES_PER_UNIT turns back into 1.
    return static_cast<double>(twice / 2);
}

} // namespace core
