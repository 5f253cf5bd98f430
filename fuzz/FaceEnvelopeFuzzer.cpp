// The envelope of one face: an outer ring of 3 to 60 vertices (star-shaped from polar bytes, or
// raw grid points that may cross), optionally with a star-shaped hole and raised vertices, per-side
// angles (negative to above 90) and base heights, the face normal or a tilted direction and a
// maximum height. The result must be null or a mesh with finite coordinates and face indices in
// range; only the documented singular-matrix error may escape.
#include "util/Matrix.h"
#include "util/Mesh.h"
#include "util/envelope/FaceEnvelope.h"
#include "util/mesh/FaceNormals.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <string>
#include <vector>

namespace {

struct Reader {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t pos = 0;
    std::uint8_t byte() { return pos < size ? data[pos++] : 0; }
};

[[noreturn]] void finding(const char* what) {
    std::fprintf(stderr, "gnr fuzz finding: %s\n", what);
    std::abort();
}

// A star-shaped ring around the origin: sorted angles, radii between 1 and 16.
void starRing(Reader& in, std::size_t n, float scale, std::vector<util::Vector3f>& out) {
    std::vector<float> angles(n);
    float sum = 0.0f;
    for (float& a : angles) {
        a = 1.0f + static_cast<float>(in.byte());
        sum += a;
    }
    float t = 0.0f;
    for (std::size_t k = 0; k < n; ++k) {
        const float r = scale * (1.0f + static_cast<float>(in.byte() % 64) / 4.0f);
        const float angle = t / sum * 6.2831855f;
        t += angles[k];
        out.push_back({r * std::cos(angle), r * std::sin(angle), 0.0f});
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Reader in{data, size};
    const std::uint8_t flags = in.byte();
    const bool withHole = (flags & 1) != 0;
    const bool nonPlanar = (flags & 2) != 0;
    const bool gridRing = (flags & 4) != 0;
    const bool tilted = (flags & 8) != 0;
    const std::size_t n = 3 + in.byte() % 58;

    std::vector<util::Vector3f> vertices;
    if (gridRing) {
        for (std::size_t k = 0; k < n; ++k)
            vertices.push_back(
                {static_cast<float>(in.byte() % 32) * 0.5f, static_cast<float>(in.byte() % 32) * 0.5f, 0.0f});
    } else {
        starRing(in, n, 1.0f, vertices);
    }
    if (nonPlanar) {
        for (util::Vector3f& v : vertices)
            v.z = static_cast<float>(in.byte() % 16) * 0.1f;
    }
    std::vector<util::Mesh::Polygon> faces;
    std::vector<std::uint32_t> ring(n);
    std::iota(ring.begin(), ring.end(), 0u);
    faces.emplace_back(ring);
    std::vector<std::uint32_t> holeTable;
    if (withHole) {
        // Inside every star ring: its radius stays below the outer ring's smallest (1).
        const std::size_t m = 3 + in.byte() % 6;
        std::vector<util::Vector3f> hole;
        starRing(in, m, 0.03f, hole);
        std::reverse(hole.begin(), hole.end());
        std::vector<std::uint32_t> holeRing;
        for (const util::Vector3f& p : hole) {
            holeRing.push_back(static_cast<std::uint32_t>(vertices.size()));
            vertices.push_back(p);
        }
        faces.emplace_back(holeRing);
        holeTable = {0, 1, util::HOLE_GROUP_END};
    }
    util::Mesh mesh("fuzz", vertices, faces, holeTable);
    util::mesh::updateFaceNormals(mesh);

    // Sides: one per edge, with angles from -5 to 95 (the operation clamps them to 90).
    std::vector<double> angles(n), baseHeights(n);
    for (std::size_t k = 0; k < n; ++k) {
        angles[k] = std::min(90.0, static_cast<double>(in.byte() % 101) - 5.0);
        const std::uint8_t b = in.byte();
        baseHeights[k] = b < 160 ? 0.0 : static_cast<double>(b % 16) * 0.5;
    }
    std::vector<util::EnvelopeLevel> levels(1);
    levels[0].angles.assign(n, 90.0f);
    std::vector<std::size_t> order(n);
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return baseHeights[a] < baseHeights[b]; });
    for (std::size_t s : order) {
        const float h = static_cast<float>(baseHeights[s]);
        if (h > levels.back().height + 8e-4f) {
            util::EnvelopeLevel next = levels.back();
            next.height = h;
            levels.push_back(next);
        }
        levels.back().angles[s] = static_cast<float>(angles[s]);
    }
    std::vector<std::uint32_t> sides(n);
    std::iota(sides.begin(), sides.end(), 0u);

    util::Vector3f direction = mesh.faces[0].normal;
    if (tilted) {
        direction = direction + util::Vector3f{(in.byte() % 9 - 4) * 0.1f, (in.byte() % 9 - 4) * 0.1f, 0.0f};
        float length = 0.0f;
        util::Vector3f::normalizeGetLength(direction, length);
    }
    const float maxHeight = 0.25f + static_cast<float>(in.byte() % 64) * 0.5f;

    std::wstring warnings;
    std::unique_ptr<util::Mesh> result;
    try {
        result = util::buildFaceEnvelope(mesh, 0, util::Mesh::HoleMap(mesh.holes), maxHeight, levels, baseHeights,
                                         angles, sides, direction, &warnings);
    } catch (const util::Matrixf::SingularMatrixException&) {
        return 0;
    }
    if (!result)
        return 0;
    for (const util::Vector3f& v : result->vertices) {
        if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z))
            finding("the envelope has a vertex that is not finite");
    }
    for (const util::Mesh::Polygon& f : result->faces) {
        for (std::uint32_t i : f.indices) {
            if (i >= result->vertices.size())
                finding("the envelope has a face index beyond its vertices");
        }
    }
    return 0;
}
