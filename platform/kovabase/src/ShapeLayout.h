#pragma once

// Where the parts of a shape buffer lie: read from the header's counts, each checked against the
// buffer's length before anything is addressed.

#include <kovabase/KovabaseAPI.h>

#include <cstdint>

namespace KovabaseAPI::detail {

enum class ShapeKind { Null, Point, Multipoint, Multipart, MultiPatch, Unknown };

struct ShapeLayout {
    uint32_t word = 0;
    uint8_t type = 0;
    ShapeKind kind = ShapeKind::Null;
    bool polygon = false;
    bool hasZ = false, hasM = false, hasIDs = false, hasCurves = false;
    uint64_t numPoints = 0, numParts = 0, numCurves = 0, numMs = 0, numIDs = 0, numNormals = 0;
    uint64_t numTex = 0, texDim = 0, numMaterials = 0;
    // Byte positions (0: absent, except `points` of a point).
    uint64_t box = 0, parts = 0, partDescriptors = 0, points = 0, zRange = 0, zs = 0, mRange = 0, ms = 0;
    uint64_t curves = 0, curvesEnd = 0, ids = 0, normals = 0, texParts = 0, texCoords = 0;
    uint64_t compression = 0, materialOffsets = 0, materialData = 0, materialBytes = 0;
};

ShapeKind kindOf(uint8_t type);
// Z and M of a shape type word by its code or flags.
bool wordHasZ(uint32_t word);
bool wordHasM(uint32_t word);

// The layout of `length` bytes; E_INVALID_ARGUMENT when a count or offset does not fit.
int parseLayout(const uint8_t* bytes, uint64_t length, ShapeLayout& layout);

} // namespace KovabaseAPI::detail
