// Corners inserted along a run of a face's boundary at given arc lengths, with the corners of
// each segment between them.
#include "util/mesh/PerimeterSplits.h"

#include "util/PolygonMath.h"
#include "util/mesh/FaceCut.h"

#include <stdexcept>

namespace util {

namespace {
constexpr float ON_CORNER = 8e-4f;
}

namespace mesh {

using Polygon = Mesh::Polygon;

void insertPerimeterSplits(Mesh& mesh, std::size_t faceIndex, const std::vector<std::uint32_t>& run,
                           const std::vector<float>& runEnds, const std::vector<float>& splits,
                           std::vector<std::vector<std::uint32_t>>& segments) {
    auto& vertices = mesh.vertices;
    auto& faces = mesh.faces;
    segments.clear();
    if (run.empty())
        return;
    const Polygon source = faces.at(faceIndex);
    const std::size_t n = source.indices.size();
    // The walk below steps around the face until it meets run[k]. A corner not below n would never
    // be met and the loop would not end.
    for (std::uint32_t corner : run) {
        if (corner >= n)
            throw std::out_of_range("perimeter run corner out of range");
    }
    if (runEnds.size() < run.size())
        throw std::invalid_argument("perimeter run end positions missing");
    segments.resize(splits.size() + 1);

    Polygon result;
    const auto append = [&](std::size_t corner) {
        Polygon::appendCorner(result, source, corner, false);
        return static_cast<std::uint32_t>(result.indices.size() - 1);
    };
    std::size_t current = run[0];
    std::size_t firstLands = 0; // where the face's corner 0 lands
    append(current);
    segments[0].push_back(0);
    std::size_t k = 0;
    const auto step = [&] {
        current = (current + 1) % n;
        const std::uint32_t at = append(current);
        if (current == 0)
            firstLands = at;
        return at;
    };

    // Splits must ascend, because k and current only move forward. With run {0, 1}, runEnds {2, 5}
    // and a split at 3, the walk passes corner 1 into segment 0, then cuts that edge at (3 - 2) /
    // (5 - 2) = 1/3; the new corner opens segment 1.
    for (std::size_t j = 0; j < splits.size(); ++j) {
        const float s = splits[j];
        bool runEnded = false;
        while (true) {
            while (current != run[k]) {
                const std::uint32_t at = step();
                if (current == run[k])
                    segments[j].push_back(at);
            }
            if (s <= runEnds[k])
                break;
            if (++k == run.size()) {
                runEnded = true;
                break;
            }
        }
        // A split beyond the run's end adds no corner, and neither do those after it; their
        // segments stay empty.
        if (runEnded)
            break;
        const float prev = k > 0 ? runEnds[k - 1] : 0.0f;
        const float e = runEnds[k];
        if (s - prev > ON_CORNER && e - s > ON_CORNER) {
            mesh::addCrossingCorner(mesh, result, source, run[k], (s - prev) / (e - prev));
            segments[j + 1].push_back(static_cast<std::uint32_t>(result.indices.size() - 1));
        } else if (s - prev <= ON_CORNER && !segments[j].empty()) {
            // A split at the start of an edge reuses the corner there, which moves from the
            // segment it closed to the one it opens. A split close to the edge's end needs nothing
            // here: the walk for the next split puts that corner into the following segment.
            segments[j + 1].push_back(segments[j].back());
            segments[j].pop_back();
        }
    }
    // Copies the rest of the boundary, stopping before run[0], which is already the first corner
    // of the result.
    while ((current + 1) % n != run[0])
        step();

    const std::size_t size = result.indices.size();
    if (firstLands != 0) {
        // The result began at run[0], so it is turned until the old corner 0 is first again, and
        // the listed positions turn with it. With size 5 and firstLands 3, position 3 becomes 0
        // and position 0 becomes 2.
        result.rotate(size - firstLands);
        for (auto& segment : segments) {
            for (std::uint32_t& p : segment)
                p = static_cast<std::uint32_t>((p + size - firstLands) % size);
        }
    }
    result.normal = source.normal;
    result.edgeNormals = source.edgeNormals;
    computePolygonNormal(vertices, &result.indices, result.normal);
    faces[faceIndex] = std::move(result);
    mesh.resetCache();
}

} // namespace mesh

} // namespace util
