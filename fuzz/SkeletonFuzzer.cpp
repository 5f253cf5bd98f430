// The straight-skeleton adapter: float rings with up to three holes and 64 vertices, raw or
// snapped to a small grid (parallel edges, coinciding events and collinear points), through the
// offset, roof and toolbox entry points. Only null, empty results and the specified
// "skeleton computation failed!" may come back.
#include "util/Mesh.h"
#include "util/base/RuntimeErrorST.h"
#include "util/cgal/Offset.h"
#include "util/cgal/Roof.h"
#include "util/cgal/Toolbox.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Reading past the end gives zero bytes and leaves pos at size, so an input of any length yields a
// complete set of settings and vertices.
struct Reader {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t pos = 0;
    std::uint8_t byte() { return pos < size ? data[pos++] : 0; }
    float raw() {
        // Braced initialisers are evaluated left to right, so the four bytes keep their input
        // order. NaN and infinity can come out.
        std::uint8_t b[4] = {byte(), byte(), byte(), byte()};
        float f;
        std::memcpy(&f, b, 4);
        return f;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Reader in{data, size};
    const std::uint8_t flags = in.byte();
    const bool snapped = (flags & 1) != 0;
    // Bit 0 selects snapping, bits 1 and 2 the hole count, bits 3 and 4 the grid unit: flags 0x0B
    // gives snapped coordinates, one hole and a unit of 1.0.
    const int holeCount = (flags >> 1) & 3;
    const float grid[] = {0.5f, 1.0f, 0.25f, 2.0f};
    const float unit = grid[(flags >> 3) & 3];
    // Runs from -8 to 7.9375 in sixteenths; byte 128 gives 0.
    const double d = (static_cast<int>(in.byte()) - 128) / 16.0;
    auto coordinate = [&] { return snapped ? static_cast<float>(in.byte() % 32) * unit : in.raw(); };

    std::vector<util::Vector3f> vertices;
    std::vector<util::Mesh::Polygon> faces;
    std::size_t total = 0;
    for (int ring = 0; ring <= holeCount; ++ring) {
        const std::size_t n = in.byte() % 65;
        util::Mesh::Polygon face;
        // The limit of 64 counts the vertices of all rings together, so a later ring can end up
        // short or empty. Its face is still added, which keeps face numbers equal to ring numbers.
        for (std::size_t k = 0; k < n && total < 64; ++k, ++total) {
            face.indices.push_back(static_cast<std::uint32_t>(vertices.size()));
            const float x = coordinate();
            const float y = coordinate();
            vertices.push_back({x, y, 0});
        }
        faces.push_back(face);
    }
    // One group names the outer face first, then its holes: two holes give 0, 1, 2,
    // HOLE_GROUP_END. A lone outer ring leaves the list empty.
    std::vector<std::uint32_t> holes;
    if (faces.size() > 1) {
        for (std::uint32_t f = 0; f < faces.size(); ++f)
            holes.push_back(f);
        holes.push_back(util::HOLE_GROUP_END);
    }
    const util::Mesh mesh("fuzz", vertices, faces, holes);
    try {
        auto result = cgal::offsetFace(mesh, util::Mesh::HoleMap(mesh.holes), d);
    } catch (const util::RuntimeErrorST& e) {
        if (std::string(e.what()) != "skeleton computation failed!")
            std::abort();
    }

    // Roof settings follow the rings: code, slope or height, eave and gable overhangs.
    const std::uint8_t roofFlags = in.byte();
    const double value = (static_cast<int>(in.byte()) - 32) * 1.5;
    const double overhangX = (static_cast<int>(in.byte()) - 128) / 64.0;
    const double overhangY = (static_cast<int>(in.byte()) - 128) / 64.0;
    std::vector<std::uint64_t> gableFaces;
    try {
        auto roof = cgal::createRoofMesh(mesh, util::Mesh::HoleMap(mesh.holes), 0, roofFlags & 3, value,
                                         (roofFlags & 4) != 0, overhangX, overhangY, gableFaces);
        // A null roof is accepted; otherwise the gable faces must index the returned roof, not the
        // input mesh.
        if (roof)
            for (std::uint64_t g : gableFaces)
                if (g >= roof->faces.size())
                    std::abort();
    } catch (const cgal::SkeletonFailedRT& e) {
        if (std::string(e.what()) != "skeleton computation failed!")
            std::abort();
    }

    // Flat triples with the ring's y as third component, hence the division by 3 for the vertex
    // count.
    std::vector<float> outer;
    for (std::uint32_t i : faces[0].indices)
        outer.insert(outer.end(), {vertices[i].x, 0.0f, vertices[i].y});
    std::vector<float> out;
    cgal::computeOffsetPolygon(static_cast<float>(d), outer.data(), outer.size() / 3, out);
    cgal::computeSkeletonFaces(outer.data(), outer.size() / 3, out);
    return 0;
}
