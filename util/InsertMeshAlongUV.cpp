/*
 * Covers the faces of a shape with copies of an asset mesh, one for each unit cell a face touches
 * in UV space. Per face, the corners are moved to tile space and thinned, the touched cells are
 * listed with the planes of the edges crossing them, and each cell's copy is shifted, cut, mapped
 * onto the face and appended. A mask marking the tile's border vertices runs alongside the
 * vertices up to the final weld, so the two must keep the same length. A face that can't be
 * handled sets a bit in issues and is skipped.
 */
#include "util/InsertMeshAlongUV.h"

#include "util/FaceView.h"
#include "util/PolygonPredicates.h"
#include "util/UVMappers.h"
#include "util/mesh/AttributeCleanup.h"
#include "util/mesh/CutByField.h"
#include "util/mesh/DuplicateFaces.h"
#include "util/mesh/FaceNormals.h"
#include "util/mesh/VertexNormals.h"
#include "util/mesh/VertexWeld.h"
#include "util/polygon/Rect2f.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <utility>
#include <vector>

namespace util {

namespace {

// After assetMatrix the asset is taken as a tile from 0 to 1 in x and z; vertices this close to
// its rim, or beyond it, are marked as border.
constexpr float BORDER_LOW = 0.001f;
constexpr float BORDER_HIGH = 0.999f;
constexpr double HEIGHT_THRESHOLD = 0.0032;
constexpr float CORNER_SNAP = 0.001f;
constexpr float CLEANUP_TOLERANCE = 1e-5f;
// Both limits are compared with twice the area, so the upper one admits faces of up to 10000
// cells.
constexpr double MIN_AREA = 1e-25;
constexpr double MAX_AREA = 20000.0;
constexpr float CELL_TOLERANCE = 1e-5f;
constexpr float MERGE_TOLERANCE = 0.0032f;
// A face's box may span at most this many cells: the area limit alone lets a thin diagonal sliver
// reach billions of cells, all of which the edge and interior passes visit.
constexpr double MAX_BOX_CELLS = double(1u << 24);

// Cell (column i, row j) of tile space to the planes cutting it; an empty list lies wholly inside.
using UVCellMap = std::map<std::pair<std::int32_t, std::int32_t>, std::vector<std::array<float, 4>>>;

// The nearest integer when strictly within 0.001 of it.
float snapToInteger(float x) {
    // Keeps a corner a hair past a grid line from opening another column: ceil(3.0004) - 1 is 3,
    // while the snapped 3 gives 2.
    const float r = std::round(x);
    return std::fabs(x - r) < CORNER_SNAP ? r : x;
}

// The face's corners in tile space with their positions and normals.
struct FaceCorners {
    // Entry j of the lists describes one corner; normals is either empty or as long as the others.
    std::vector<Vector2f> tile;
    std::vector<Vector3f> positions;
    std::vector<Vector3f> normals;

    void clear() {
        tile.clear();
        positions.clear();
        normals.clear();
    }
    void erase(std::size_t j) {
        tile.erase(tile.begin() + std::ptrdiff_t(j));
        positions.erase(positions.begin() + std::ptrdiff_t(j));
        if (!normals.empty())
            normals.erase(normals.begin() + std::ptrdiff_t(j));
    }
};

struct Bounds {
    // Starts inverted, so the first point extended sets both ends.
    float minS = std::numeric_limits<float>::max();
    float minT = std::numeric_limits<float>::max();
    float maxS = -std::numeric_limits<float>::max();
    float maxT = -std::numeric_limits<float>::max();

    void extend(const Vector2f& p) {
        minS = std::min(minS, p.x);
        maxS = std::max(maxS, p.x);
        minT = std::min(minT, p.y);
        maxT = std::max(maxT, p.y);
    }
};

// Removes, in one pass, corners on a chord too short or lying within 1e-5 of the chord through
// their neighbours; the kept corners make up the bounds.
void cleanUp(FaceCorners& c, Bounds& bounds) {
    // Neighbours come from the list as already thinned. In (0,0), (1,0), (2,0), (2,2), (0,2), the
    // second corner lies on its chord and goes, which leaves a quad.
    std::size_t j = 0;
    while (j < c.tile.size()) {
        const std::size_t n = c.tile.size();
        const Vector2f& prev = c.tile[(j + n - 1) % n];
        const Vector2f& next = c.tile[(j + 1) % n];
        const Vector2f& p = c.tile[j];
        const float dx = next.x - prev.x;
        const float dy = next.y - prev.y;
        const float len = std::sqrt(dx * dx + dy * dy);
        // The negated test also catches NaN, and it keeps the divisions below from a zero length.
        if (!(len > 1e-25f) || len < CLEANUP_TOLERANCE) {
            // j stays, as the following corner moves into its place. The references taken above
            // are invalid after the erase, hence the continue.
            c.erase(j);
            continue;
        }
        const float dist = std::fabs(-(p.x - prev.x) * dy / len + (p.y - prev.y) * dx / len);
        if (dist < CLEANUP_TOLERANCE) {
            c.erase(j);
            continue;
        }
        bounds.extend(p);
        ++j;
    }
}

// Twice the signed area, in double.
double doubleSignedArea(const std::vector<Vector2f>& ring) {
    double s = 0;
    const std::size_t n = ring.size();
    for (std::size_t k = 0; k < n; ++k) {
        const Vector2f& prev = ring[(k + n - 1) % n];
        const Vector2f& cur = ring[k];
        // Positive for a counterclockwise ring; the unit square gives 2.
        s += double(prev.x) * double(cur.y) - double(cur.x) * double(prev.y);
    }
    return s;
}

// Guards the casts to 32-bit cell keys; a NaN fails the comparisons as well.
bool inCellRange(double lo, double hi) {
    constexpr double MIN = double(std::numeric_limits<std::int32_t>::min());
    constexpr double MAX = double(std::numeric_limits<std::int32_t>::max());
    return lo >= MIN && hi <= MAX;
}

// Lists the cells the face's edges pass through with their planes, then the cells whose centre
// lies inside the outline.
void buildCellMap(const std::vector<Vector2f>& ring, const Bounds& bounds, bool ccw, UVCellMap& cells) {
    cells.clear();
    const std::size_t n = ring.size();
    for (std::size_t k = 0; k < n; ++k) {
        const Vector2f& a = ring[k];
        const Vector2f& b = ring[(k + 1) % n];
        // An edge from x = 0.2 to 2.5 passes columns 0 to 2, one from 0 to 2 just columns 0 and 1,
        // because the upper end is exclusive.
        const auto i0 = std::int64_t(std::floor(std::min(a.x, b.x)));
        const auto i1 = std::int64_t(std::ceil(std::max(a.x, b.x))) - 1;
        const auto j0 = std::int64_t(std::floor(std::min(a.y, b.y)));
        const auto j1 = std::int64_t(std::ceil(std::max(a.y, b.y))) - 1;
        // An edge lying on a grid line crosses no cell and needs no plane.
        if (i1 < i0 || j1 < j0)
            continue;
        const float dx = b.x - a.x;
        const float dy = b.y - a.y;
        const float len = std::sqrt(dx * dx + dy * dy);
        // The normal points into the face, which is the side the cut keeps. Tile t goes into the
        // third component because the asset lies in x and z with its height in y: a
        // counterclockwise face's edge from (0, 1.5) to (4, 1.5) gives {0, 0, 1, -1.5}.
        const float nx = ccw ? -dy / len : dy / len;
        const float ny = ccw ? dx / len : -dx / len;
        const std::array<float, 4> plane{nx, 0.0f, ny, -(nx * a.x + ny * a.y)};
        for (std::int64_t i = i0; i <= i1; ++i) {
            for (std::int64_t j = j0; j <= j1; ++j) {
                const Rect2f cell{float(i), float(j), float(i + 1), float(j + 1)};
                const std::uint8_t codeA = cell.getRegionCode(a, CELL_TOLERANCE);
                const std::uint8_t codeB = cell.getRegionCode(b, CELL_TOLERANCE);
                // The index ranges cover the edge's whole box, so cells it passes by are sorted
                // out here.
                if (!cell.isSegmentClear(a, b, codeA, codeB))
                    cells[{std::int32_t(i), std::int32_t(j)}].push_back(plane);
            }
        }
    }
    // A cell that no edge crosses is wholly inside or outside, so its centre decides. A face that
    // is exactly one tile has its four edges on grid lines and gets its cell here, with no planes.
    const auto i0 = std::int64_t(std::floor(bounds.minS));
    const auto i1 = std::int64_t(std::ceil(bounds.maxS)) - 1;
    const auto j0 = std::int64_t(std::floor(bounds.minT));
    const auto j1 = std::int64_t(std::ceil(bounds.maxT)) - 1;
    for (std::int64_t i = i0; i <= i1; ++i) {
        for (std::int64_t j = j0; j <= j1; ++j) {
            const std::pair<std::int32_t, std::int32_t> key{std::int32_t(i), std::int32_t(j)};
            if (cells.find(key) == cells.end() && isInsideEvenOdd(double(i) + 0.5, double(j) + 0.5, ring))
                cells.emplace(key, std::vector<std::array<float, 4>>());
        }
    }
}

// The asset copy of one cell, cut by the cell's planes, turned and mapped; false when it was
// dropped (nothing left, or a vertex that could not be mapped).
bool makeCellCopy(const Mesh& prepared, const std::vector<bool>& preparedMask, std::int32_t i, std::int32_t j,
                  const std::vector<std::array<float, 4>>& planes, bool hasHeight, bool ccw, const Mapper& mapper,
                  double height, Mesh& copy, std::vector<bool>& mask, std::vector<float>& distances,
                  std::uint8_t& issues) {
    // copy and mask are buffers shared by all cells, so both start again from the prepared state.
    copy = prepared;
    const float di = float(i), dj = float(j);
    for (Vector3f& v : copy.vertices) {
        v.x += di;
        v.z += dj;
    }
    mask = preparedMask;
    // Each plane trims what the ones before it left. The mask goes along because a cut changes the
    // vertices.
    for (const std::array<float, 4>& plane : planes) {
        mesh::snapToPlane(copy, distances, plane.data(), CELL_TOLERANCE);
        mesh::cutByField(copy, distances, hasHeight, nullptr, false, std::nullopt, false, CELL_TOLERANCE, false, &mask);
        if (copy.isEmpty())
            return false;
    }
    if (ccw)
        mesh::reverseNormals(copy);
    for (Vector3f& v : copy.vertices) {
        // The shift put x and z into the face's tile space, so they serve as the mapper's
        // coordinates, with y scaled by height. One vertex that fails drops the whole copy.
        if (!mapper.map(v.x, v.z, double(v.y) * height, v)) {
            issues |= InsertAlongUVIssues::MappingError;
            return false;
        }
    }
    // Done after the mapping, since that moves the vertices.
    mesh::updateFaceNormals(copy);
    // Evens the mask with the vertex count; added entries count as not on the border.
    mask.resize(copy.vertices.size(), false);
    return true;
}

// Room for one more copy per cell (an eighth more for cut pieces and caps), grown at least
// geometrically: the result's growth, not its copies, would otherwise dominate large faces.
void reserveForCopies(Mesh& result, std::vector<bool>& mask, const Mesh& prepared, std::size_t cells) {
    // For 100 cells of 8 faces, room for 900 more is wanted. Growing to at least double the
    // capacity keeps a run of small faces from reallocating each time.
    const auto grow = [cells](auto& list, std::size_t perCell) {
        const std::size_t estimate = cells * perCell;
        const std::size_t needed = list.size() + estimate + estimate / 8;
        if (list.capacity() < needed)
            list.reserve(std::max(needed, 2 * list.capacity()));
    };
    grow(result.faces, prepared.faces.size());
    grow(result.vertices, prepared.vertices.size());
    grow(mask, prepared.vertices.size());
}

} // namespace

// Returns null when no copy survives. Bits are added to issues and not cleared, so a mesh can come
// back together with issues, and bits the caller had set stay.
std::unique_ptr<Mesh> insertMeshAlongUV(const Mesh& asset, const Matrixf& assetMatrix, std::size_t uvSet,
                                        const Mesh& shape, const Matrixf& shapeMatrix, double height,
                                        bool alongVertexNormals, std::uint8_t& issues) {
    // Shape side: vertices (and normals) in the target space.
    const Mesh::HoleMap holeMap(shape.holes);
    std::vector<Vector3f> shapeVertices(shape.vertices.size());
    for (std::size_t v = 0; v < shape.vertices.size(); ++v)
        Matrixf::transformPoint(shapeMatrix, shape.vertices[v], shapeVertices[v]);
    std::vector<Vector3f> shapeNormals;
    if (alongVertexNormals) {
        std::vector<std::vector<std::int32_t>> primitives;
        mesh::getVertexPrimitives(shape, primitives, &holeMap, nullptr);
        std::vector<Vector3f> averaged;
        mesh::averageFaceNormals(shape, holeMap, primitives, averaged);
        // Cofactors keep normals perpendicular to their surface under uneven scaling; they change
        // the length, so the normals are normalized afterwards.
        Matrixf cof;
        Matrixf::cofactors(shapeMatrix, cof);
        shapeNormals.resize(averaged.size());
        for (std::size_t v = 0; v < averaged.size(); ++v) {
            Matrixf::transformVector(cof, averaged[v], shapeNormals[v]);
            float len;
            Vector3f::normalizeGetLength(shapeNormals[v], len);
        }
    }

    auto result = std::make_unique<Mesh>(asset.name);
    std::vector<bool> resultMask;

    // Asset side: the unit tile without normals, its border vertices marked.
    Mesh prepared(asset);
    // The asset's own normals would not fit once the copies are bent onto a face.
    mesh::removeVertexNormals(prepared);
    prepared.resetCache();
    prepared.transform(assetMatrix);
    // The box of the vertices as they are: the cached box collapses thin axes.
    const std::array<float, 6> box = prepared.getBoundingBox(Matrixf::identity());
    // box[4] - box[1] is the extent in y. An asset 1 high with a height of 0.002 stays under the
    // threshold and counts as flat.
    const bool hasHeight = std::fabs((double(box[4]) - double(box[1])) * height) > HEIGHT_THRESHOLD;
    std::vector<bool> preparedMask(prepared.vertices.size(), false);
    for (std::size_t v = 0; v < prepared.vertices.size(); ++v) {
        const Vector3f& p = prepared.vertices[v];
        preparedMask[v] = p.x < BORDER_LOW || p.x > BORDER_HIGH || p.z < BORDER_LOW || p.z > BORDER_HIGH;
    }

    // A UV set out of range leaves uvs null, and the faces are then reported as NoUVRange.
    const std::vector<Vector2f>* uvs = uvSet < UV_SET_COUNT ? &shape.uvSets[uvSet] : nullptr;
    const std::vector<Mesh::Polygon> noPrimitives;
    FaceCorners corners;
    UVCellMap cells;
    Mesh copy(asset.name);
    std::vector<bool> copyMask;
    std::vector<float> distances;
    for (std::size_t f = 0; f < shape.faces.size(); ++f) {
        // Faces that are holes of another face get no copies.
        if (holeMap.getOuter(std::uint32_t(f)) >= 0)
            continue;
        const Mesh::Polygon& face = shape.faces[f];
        corners.clear();
        bool indicesValid = uvs != nullptr;
        if (uvs != nullptr) {
            const std::span<const std::uint32_t> uvIndices = FaceView(face).uvIndices(uvSet);
            for (std::size_t k = 0; k < uvIndices.size(); ++k) {
                // Checked before use, so a bad index costs this face and not the whole call.
                if (k >= face.indices.size() || uvIndices[k] >= uvs->size() ||
                    face.indices[k] >= shapeVertices.size() ||
                    (alongVertexNormals && face.indices[k] >= shapeNormals.size())) {
                    indicesValid = false;
                    break;
                }
                const Vector2f& uv = (*uvs)[uvIndices[k]];
                // v is negated: 0.25 becomes -0.25 and falls into row -1.
                corners.tile.push_back(Vector2f{snapToInteger(uv.x), snapToInteger(-uv.y)});
                corners.positions.push_back(shapeVertices[face.indices[k]]);
                if (alongVertexNormals)
                    corners.normals.push_back(shapeNormals[face.indices[k]]);
            }
        }
        if (!indicesValid) {
            issues |= InsertAlongUVIssues::NoUVRange;
            continue;
        }
        Bounds bounds;
        // Thinned before the corners are counted, so collinear ones don't cost a triangle or quad
        // its place. A face without UV indices arrives with no corners and fails the test for 3.
        cleanUp(corners, bounds);
        const std::size_t n = corners.tile.size();
        if (n < 3) {
            issues |= InsertAlongUVIssues::NoUVRange;
            continue;
        }
        if (n > 4) {
            issues |= InsertAlongUVIssues::NotTriangleOrQuad;
            continue;
        }
        const double s = doubleSignedArea(corners.tile);
        // A non-finite corner would pass the area tests as NaN and break the cell keys below.
        const bool finite = std::all_of(corners.tile.begin(), corners.tile.end(),
                                        [](const Vector2f& p) { return std::isfinite(p.x) && std::isfinite(p.y); });
        if (!finite || std::fabs(s) < MIN_AREA) {
            issues |= InsertAlongUVIssues::NoUVRange;
            continue;
        }
        if (std::fabs(s) > MAX_AREA) {
            issues |= InsertAlongUVIssues::TooManyUVRanges;
            continue;
        }
        // Must come before buildCellMap, which casts to 32 bits and visits the whole box. A sliver
        // across 5000 by 5000 cells spans 25000000 and exceeds the limit of 16777216, however
        // small its area.
        const double iLo = std::floor(double(bounds.minS)), iHi = std::ceil(double(bounds.maxS));
        const double jLo = std::floor(double(bounds.minT)), jHi = std::ceil(double(bounds.maxT));
        if (!inCellRange(iLo, iHi) || !inCellRange(jLo, jHi) || (iHi - iLo) * (jHi - jLo) > MAX_BOX_CELLS) {
            issues |= InsertAlongUVIssues::TooManyUVRanges;
            continue;
        }
        const bool ccw = s >= 0;
        buildCellMap(corners.tile, bounds, ccw, cells);
        // n is 3 or 4 here, so the two mappers cover every case.
        std::unique_ptr<Mapper> mapper;
        if (n == 3)
            mapper = std::make_unique<BarycentricMapper>(corners.tile, corners.positions, corners.normals, s);
        else
            mapper = std::make_unique<BilinearMapper>(corners.tile, corners.positions, corners.normals, ccw);
        // The cell count is an upper bound, since makeCellCopy may drop copies.
        reserveForCopies(*result, resultMask, prepared, cells.size());
        for (const auto& [key, planes] : cells) {
            if (!makeCellCopy(prepared, preparedMask, key.first, key.second, planes, hasHeight, ccw, *mapper, height,
                              copy, copyMask, distances, issues))
                continue;
            result->append(copy.vertices, copy.normals, copy.uvSets, copy.faces, noPrimitives, noPrimitives, copy.holes,
                           copy.material, copy.faceMaterials, copy.faceMaterialStarts, true);
            // Appended in step with the vertices, so resultMask[v] belongs to vertex v of the
            // result.
            resultMask.insert(resultMask.end(), copyMask.begin(), copyMask.end());
        }
    }

    if (result->isEmpty())
        return nullptr;
    // A negative height mirrors the copies through the face, which turns them inside out.
    if (height < 0)
        mesh::reverseNormals(*result);
    // Joins neighbouring copies, which were built apart and share no vertices up to here.
    mesh::mergeVertices(*result, MERGE_TOLERANCE, 0, 0, false, nullptr, false, &resultMask);
    // Follows the weld, because faces of different copies can name the same vertices just after
    // it.
    if (hasHeight)
        util::mesh::removeDuplicateFaces(*result, 0, false, &resultMask);
    // Tested again, as the steps above may have removed the last faces.
    if (result->isEmpty())
        return nullptr;
    return result;
}

} // namespace util
