// The triangulator on faces of every size: an outer ring of raw points, or a star or comb of
// 1,000 to 5,000 corners with jittered, optionally grid-snapped corners (repeats, touches and
// crossings), and up to three small holes, in the plane z = 0 or tilted. Every result triangle
// must index the result's vertices, with finite positions, and the face map must match.
#include "util/Mesh.h"
#include "util/Triangulator.h"
#include "util/mesh/FaceNormals.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <vector>

namespace {

// Turns one input into a mesh of a single outer face plus optional hole faces, triangulates it and
// aborts on a broken result. Reader hands out the bytes in order: the first holds the option bits,
// the second the ring size, and the rest feed raw corners and holes. The long generated rings use
// cycled() instead, which leaves the read position alone, so hole bytes may also have shaped the
// ring. Past the end byte() gives 0, so no input is too short.
struct Reader {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t pos = 0;
    std::uint8_t byte() { return pos < size ? data[pos++] : 0; }
    // A byte that repeats the input once it is used up, for long generated rings.
    std::uint8_t cycled(std::size_t i) const { return size == 0 ? 0 : data[i % size]; }
    float raw() {
        std::uint8_t b[4] = {byte(), byte(), byte(), byte()};
        float f;
        std::memcpy(&f, b, 4);
        return f;
    }
};

// Aborting makes libFuzzer treat the input as a crash and keep it; the checks below rely on this
// call not returning.
void fail(const char* what) {
    std::fprintf(stderr, "gnr fuzz finding: %s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Reader in{data, size};
    const std::uint8_t flags = in.byte();
    // For example, flags 30 gives kind 2 (comb), three holes and snapping, without tilt.
    const int kind = flags & 3; // 0 raw, 1 star, 2 comb, 3 star
    const int holeCount = (flags >> 2) & 3;
    const bool snapped = (flags & 16) != 0;
    const bool tilted = (flags & 32) != 0;
    const std::size_t large = 1000 + std::size_t{in.byte()} * 16;

    std::vector<util::Vector3f> vertices;
    std::vector<util::Mesh::Polygon> faces;
    // Each corner gets a vertex of its own, even at a repeated position, and its index is taken
    // before the push. Snapping rounds to steps of 0.5, so 0.7 becomes 0.5. Tilted points all lie
    // in the plane y = z.
    const auto add = [&](util::Mesh::Polygon& face, float x, float y) {
        if (snapped) {
            x = std::round(x * 2) / 2;
            y = std::round(y * 2) / 2;
        }
        face.indices.push_back(static_cast<std::uint32_t>(vertices.size()));
        vertices.push_back(tilted ? util::Vector3f{x, 0.5f * y, 0.5f * y} : util::Vector3f{x, y, 0});
    };
    util::Mesh::Polygon outer;
    if (kind == 0) {
        const std::size_t n = in.byte() % 65;
        for (std::size_t k = 0; k < n; ++k) {
            // x is read into a local first because C++ leaves the evaluation order of call
            // arguments open; two reads in one call could swap the coordinates.
            const float x = in.raw();
            add(outer, x, in.raw());
        }
    } else if (kind == 2) {
        const std::size_t teeth = large / 4;
        const auto t = static_cast<float>(teeth);
        add(outer, 0, 0);
        add(outer, 2 * t - 1, 0);
        // Runs from the rightmost tooth back to x = 0, so the ring goes on from the base's right
        // end. Tooth i spans 2i to 2i + 1 with its top between 1 and about 4.98; a zero byte puts
        // it level with the gaps at y = 1. Tooth 0 has no gap after it, which makes exactly 4 *
        // teeth corners.
        for (std::size_t i = teeth; i-- > 0;) {
            const float x = static_cast<float>(i);
            const float lift = (static_cast<int>(in.cycled(i)) - 128) / 64.0f;
            add(outer, 2 * x + 1, 3 + lift);
            add(outer, 2 * x, 3 + lift);
            if (i > 0) {
                add(outer, 2 * x, 1);
                add(outer, 2 * x - 1, 1);
            }
        }
    } else {
        for (std::size_t i = 0; i < large; ++i) {
            const double a = 2 * std::numbers::pi * double(i) / double(large);
            const double radius = (i % 2 == 0 ? 100.0 : 60.0) + (static_cast<int>(in.cycled(i)) - 128) / 3.0;
            add(outer, static_cast<float>(radius * std::cos(a)), static_cast<float>(radius * std::sin(a)));
        }
    }
    faces.push_back(outer);
    std::vector<std::uint32_t> holes;
    for (int h = 0; h < holeCount; ++h) {
        util::Mesh::Polygon hole;
        const std::size_t n = in.byte() % 17;
        for (std::size_t k = 0; k < n; ++k) {
            const float x = static_cast<float>(static_cast<int>(in.byte()) - 128) / 4.0f;
            add(hole, x, static_cast<float>(static_cast<int>(in.byte()) - 128) / 4.0f);
        }
        faces.push_back(hole);
    }
    // The outer face comes first in the group, then its holes: two holes give 0, 1, 2,
    // HOLE_GROUP_END. Without holes the list stays empty.
    if (faces.size() > 1) {
        for (std::uint32_t f = 0; f < faces.size(); ++f)
            holes.push_back(f);
        holes.push_back(util::HOLE_GROUP_END);
    }
    util::Mesh mesh("fuzz", vertices, faces, holes);
    util::mesh::updateFaceNormals(mesh);

    util::Triangulator triangulator;
    std::vector<std::uint32_t> faceMap;
    const auto result = triangulator.triangulate(mesh, &faceMap);
    if (faceMap.size() != result->faces.size())
        fail("face map and faces differ in length");
    for (const util::Mesh::Polygon& t : result->faces) {
        if (t.indices.size() != 3)
            fail("a result face is not a triangle");
        for (std::uint32_t v : t.indices) {
            // Has to come before the position check, which indexes the vertices with v.
            if (v >= result->vertices.size())
                fail("a triangle index beyond the vertices");
            const util::Vector3f& p = result->vertices[v];
            if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
                fail("a non-finite triangle corner");
        }
    }
    return 0;
}
