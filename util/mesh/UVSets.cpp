/*
 * Projects, shifts, scales, clears, measures and normalises the texture coordinates of one UV set.
 * A set is a coordinate list in uvSets plus, per face, an index list into it, so operations that
 * rebuild the coordinates renumber the faces' indices as well, while shifting and scaling touch
 * the coordinates alone. Normalising gathers a UVBounds, checks its extents and applies the
 * UVTransform that transformFor derives from it.
 */
#include "util/mesh/UVSets.h"
#include "util/FaceView.h"
#include "util/mesh/AttributeCleanup.h"

#include <cmath>
#include <iomanip>
#include <limits>
#include <sstream>

namespace util {

namespace {

// Offset and scale per axis of a normalisation: u' = (u - offset) * scale.
struct UVTransform {
    float uOffset = 0, uScale = 1, vOffset = 0, vScale = 1;
    Vector2f apply(const Vector2f& uv) const { return {(uv.x - uOffset) * uScale, (uv.y - vOffset) * vScale}; }
};

// Starts inverted, so the first coordinate added sets both ends of each axis.
struct UVBounds {
    float uMin = std::numeric_limits<float>::max();
    float uMax = std::numeric_limits<float>::lowest();
    float vMin = std::numeric_limits<float>::max();
    float vMax = std::numeric_limits<float>::lowest();
    void add(const Vector2f& uv) {
        uMin = std::min(uMin, uv.x);
        uMax = std::max(uMax, uv.x);
        vMin = std::min(vMin, uv.y);
        vMax = std::max(vMax, uv.y);
    }
};

// Extents below this count as degenerate; from here up, 1 / extent stays finite in a float.
constexpr float TINY = 1e-25f;

bool knownMode(int mode) {
    return mode >= 0 && mode <= 3;
}

// The normalisation of a mode over the bounds; a degenerate axis stays as it is.
UVTransform transformFor(int mode, const UVBounds& b) {
    // The divisions are not guarded here: normalizeUVs tests the extents that the mode scales
    // before it calls.
    UVTransform t;
    const float du = b.uMax - b.uMin, dv = b.vMax - b.vMin;
    switch (mode) {
    case 0:
        t = {b.uMin, 1.0f / du, b.vMin, 1.0f / dv};
        break;
    case 1: {
        // The smaller scale fits the longer axis onto 0 ... 1. Extents of 4 and 2 give s = 0.25,
        // so u ends at 1 and v at 0.5.
        const float s = std::min(1.0f / du, 1.0f / dv);
        t = {b.uMin, s, b.vMin, s};
        break;
    }
    case 2:
        t.uOffset = b.uMin;
        t.uScale = 1.0f / du;
        break;
    default:
        t.vOffset = b.vMin;
        t.vScale = 1.0f / dv;
        break;
    }
    return t;
}

std::wstring extentText(float extent) {
    std::ostringstream text;
    // Keeps the decimal point independent of the global locale.
    text.imbue(std::locale::classic());
    text << std::fixed << std::setprecision(6) << extent;
    const std::string narrow = text.str();
    return std::wstring(narrow.begin(), narrow.end());
}

} // namespace

namespace mesh {

using Polygon = Mesh::Polygon;
using HoleMap = Mesh::HoleMap;

// Gives each face corner a coordinate of its own, so none are shared afterwards, not even between
// corners at the same vertex.
void projectUVs(Mesh& mesh, std::size_t uvSet, const Matrixf& m) {
    auto& vertices = mesh.vertices;
    auto& uvSets = mesh.uvSets;
    auto& faces = mesh.faces;
    std::vector<Vector2f>& uvs = uvSets.at(uvSet);
    uvs.clear();
    for (Polygon& f : faces) {
        auto& indices = f.uvIndices[uvSet];
        indices.resize(f.indices.size());
        for (std::size_t k = 0; k < f.indices.size(); ++k) {
            const Vector3f& p = vertices.at(f.indices[k]);
            const float x = m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12];
            const float y = m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13];
            const float z = m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14];
            indices[k] = static_cast<std::uint32_t>(uvs.size());
            // Subtracting z lets faces that run along the depth axis vary in u too, where x alone
            // would collapse them to a line. A transformed point (3,2,1) gives (2,2).
            uvs.push_back({x - z, y});
        }
    }
}

void translateUVs(Mesh& mesh, std::size_t uvSet, float du, float dv) {
    auto& uvSets = mesh.uvSets;
    for (Vector2f& uv : uvSets.at(uvSet)) {
        uv.x += du;
        uv.y += dv;
    }
}

void scaleUVs(Mesh& mesh, std::size_t uvSet, float su, float sv) {
    auto& uvSets = mesh.uvSets;
    for (Vector2f& uv : uvSets.at(uvSet)) {
        uv.x *= su;
        uv.y *= sv;
    }
}

} // namespace mesh

// Measures only coordinates that faces use. An empty set leaves min and max untouched; a set with
// coordinates that no face uses leaves min above max.
void Mesh::getUVBounds(std::size_t uvSet, int component, float& min, float& max) const {
    const std::vector<Vector2f>& uvs = uvSets.at(uvSet);
    if (uvs.empty())
        return;
    min = std::numeric_limits<float>::max();
    max = std::numeric_limits<float>::lowest();
    for (const Polygon& f : faces) {
        for (const std::uint32_t i : FaceView(f).uvIndices(uvSet)) {
            if (i >= uvs.size())
                continue;
            const float c = component == 0 ? uvs[i].x : uvs[i].y;
            min = std::min(min, c);
            max = std::max(max, c);
        }
    }
}

namespace mesh {

void deleteUVs(Mesh& mesh, std::size_t uvSet) {
    auto& uvSets = mesh.uvSets;
    auto& faces = mesh.faces;
    uvSets.at(uvSet).clear();
    for (Polygon& f : faces)
        f.uvIndices[uvSet].clear();
}

bool normalizeUVs(Mesh& mesh, std::size_t uvSet, int mode, int scope, std::wstring* message) {
    auto& uvSets = mesh.uvSets;
    auto& faces = mesh.faces;
    auto& holes = mesh.holes;
    std::vector<Vector2f>& uvs = uvSets.at(uvSet);
    if (scope == 1) {
        // Coordinates no face uses would otherwise widen the bounds.
        mesh::removeUnusedUVs(mesh, uvSet);
        UVBounds b;
        for (const Vector2f& uv : uvs)
            b.add(uv);
        if (!knownMode(mode))
            return false;
        const float du = b.uMax - b.uMin, dv = b.vMax - b.vMin;
        // An axis the mode leaves alone may have no extent, so it is not tested.
        const bool checkU = mode != 3, checkV = mode != 2;
        const auto fail = [message](const wchar_t* axis, float extent) {
            if (message)
                *message +=
                    std::wstring(L"Cannot normalize UVs, delta ") + axis + L" is too small: " + extentText(extent);
            return false;
        };
        if (checkU && std::fabs(du) < TINY)
            return fail(L"u", du);
        if (checkV && std::fabs(dv) < TINY)
            return fail(L"v", dv);
        const UVTransform t = transformFor(mode, b);
        for (Vector2f& uv : uvs)
            uv = t.apply(uv);
        return true;
    }
    // Checked before anything changes, so an unknown mode leaves the set as it was.
    if (scope != 0 || !knownMode(mode))
        return false;
    const HoleMap holeMap(holes);
    std::vector<Vector2f> rewritten;
    // An index past the end reads as a default coordinate and gets a valid entry in the new list.
    const auto coordinate = [&uvs](std::uint32_t i) { return i < uvs.size() ? uvs[i] : Vector2f{}; };
    for (std::size_t f = 0; f < faces.size(); ++f) {
        const auto face = static_cast<std::uint32_t>(f);
        // Holes are handled together with their outer face, under one transform, so they stay
        // aligned with it. A hole whose outer index is out of range is treated as a face of its
        // own.
        if (holeMap.getOuter(face) >= 0 && std::size_t(holeMap.getOuter(face)) < faces.size())
            continue;
        std::vector<std::uint32_t> group{face};
        if (const auto* faceHoles = holeMap.getHoles(face)) {
            for (std::uint32_t h : *faceHoles) {
                if (h < faces.size() && h != face)
                    group.push_back(h);
            }
        }
        UVBounds b;
        for (std::uint32_t g : group) {
            for (std::uint32_t i : FaceView(faces[g]).uvIndices(uvSet))
                b.add(coordinate(i));
        }
        const float du = b.uMax - b.uMin, dv = b.vMax - b.vMin;
        // Unlike scope 1 this is no failure: the group keeps its coordinates through the identity
        // transform but is still rewritten, since its indices must point into the new list.
        const bool degenerate =
            mode <= 1 ? (std::fabs(du) < TINY || std::fabs(dv) < TINY) : std::fabs(mode == 2 ? du : dv) < TINY;
        const UVTransform t = degenerate ? UVTransform{} : transformFor(mode, b);
        for (std::uint32_t g : group) {
            for (std::uint32_t& i : faces[g].uvIndices[uvSet]) {
                const Vector2f uv = t.apply(coordinate(i));
                // Each corner gets a new entry because faces sharing a coordinate can need
                // different results: (2,2) becomes (1,1) in a face spanning 0 to 2 and (0,0) in
                // one spanning 2 to 4.
                i = static_cast<std::uint32_t>(rewritten.size());
                rewritten.push_back(uv);
            }
        }
    }
    // Replaced only now, as coordinate reads the old list throughout the loop.
    uvs = std::move(rewritten);
    return true;
}

} // namespace mesh

} // namespace util
