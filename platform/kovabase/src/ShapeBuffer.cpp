// Shape buffers: the layouts of shapebuffer/ShapeBufferLayouts.h and shapebuffer/MultiPatchLayout.h,
// every header field read and written through shapebuffer/LittleEndian.h.

#include "ShapeLayout.h"

#include <shapebuffer/LittleEndian.h>
#include <shapebuffer/MultiPatchLayout.h>
#include <shapebuffer/ShapeBufferLayouts.h>

#include <util/base/TestSeam.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

namespace testseams {
// A test refuses a shape buffer's growth to `size` bytes by answering true.
GNR_TEST_SEAM bool kovabaseRefuseAllocation(uint64_t size);
} // namespace testseams

namespace KovabaseAPI {

namespace le = common::mpr::le;
namespace mpr = common::mpr;
namespace sbl = shapebuffer::layout;
using detail::ShapeKind;
using detail::ShapeLayout;

namespace detail {

namespace {

// The range test relies on the general codes being contiguous. For these codes the high bits of
// the type word say what the buffer carries; for the others the code alone does.
bool general(uint8_t type) {
    return type >= sbl::TYPE_GENERAL_POLYLINE && type <= mpr::TYPE_GENERAL_MULTIPATCH;
}

} // namespace

// Takes the low byte of the type word, without flags. Polylines and polygons share the Multipart
// kind because their bytes are laid out alike; callers that must tell them apart compare the code
// again.
ShapeKind kindOf(uint8_t type) {
    switch (type) {
    case sbl::TYPE_NULL:
        return ShapeKind::Null;
    case sbl::TYPE_POINT:
    case sbl::TYPE_POINT_Z:
    case sbl::TYPE_POINT_ZM:
    case sbl::TYPE_POINT_M:
    case sbl::TYPE_GENERAL_POINT:
        return ShapeKind::Point;
    case sbl::TYPE_MULTIPOINT:
    case sbl::TYPE_MULTIPOINT_Z:
    case sbl::TYPE_MULTIPOINT_ZM:
    case sbl::TYPE_MULTIPOINT_M:
    case sbl::TYPE_GENERAL_MULTIPOINT:
        return ShapeKind::Multipoint;
    case sbl::TYPE_POLYLINE:
    case sbl::TYPE_POLYLINE_Z:
    case sbl::TYPE_POLYLINE_ZM:
    case sbl::TYPE_POLYLINE_M:
    case sbl::TYPE_GENERAL_POLYLINE:
    case sbl::TYPE_POLYGON:
    case sbl::TYPE_POLYGON_Z:
    case sbl::TYPE_POLYGON_ZM:
    case sbl::TYPE_POLYGON_M:
    case sbl::TYPE_GENERAL_POLYGON:
        return ShapeKind::Multipart;
    case mpr::TYPE_MULTIPATCH_M:
    case mpr::TYPE_MULTIPATCH:
    case mpr::TYPE_GENERAL_MULTIPATCH:
        return ShapeKind::MultiPatch;
    default:
        return ShapeKind::Unknown;
    }
}

// A fixed code is judged by the code alone, so a stray Z flag on it changes nothing. Both fixed
// multipatch codes count as having Z, as their layout holds it unconditionally.
bool wordHasZ(uint32_t word) {
    const auto type = static_cast<uint8_t>(word & 0xffu);
    if (general(type)) {
        return (word & mpr::FLAG_Z) != 0;
    }
    switch (type) {
    case sbl::TYPE_POINT_Z:
    case sbl::TYPE_POINT_ZM:
    case sbl::TYPE_POLYLINE_Z:
    case sbl::TYPE_POLYLINE_ZM:
    case sbl::TYPE_POLYGON_Z:
    case sbl::TYPE_POLYGON_ZM:
    case sbl::TYPE_MULTIPOINT_Z:
    case sbl::TYPE_MULTIPOINT_ZM:
    case mpr::TYPE_MULTIPATCH_M:
    case mpr::TYPE_MULTIPATCH:
        return true;
    default:
        return false;
    }
}

// Mirrors wordHasZ, except that of the two fixed multipatch codes just one carries M values.
bool wordHasM(uint32_t word) {
    const auto type = static_cast<uint8_t>(word & 0xffu);
    if (general(type)) {
        return (word & mpr::FLAG_M) != 0;
    }
    switch (type) {
    case sbl::TYPE_POINT_ZM:
    case sbl::TYPE_POINT_M:
    case sbl::TYPE_POLYLINE_ZM:
    case sbl::TYPE_POLYLINE_M:
    case sbl::TYPE_POLYGON_ZM:
    case sbl::TYPE_POLYGON_M:
    case sbl::TYPE_MULTIPOINT_ZM:
    case sbl::TYPE_MULTIPOINT_M:
    case mpr::TYPE_MULTIPATCH_M:
        return true;
    default:
        return false;
    }
}

namespace {

// Reads the header of `bytes` field by field; every step is checked against the length.
class Reader {
public:
    Reader(const uint8_t* bytes, uint64_t length) : bytes_(bytes), length_(length) {}
    uint64_t position = 0;
    // Dividing the remaining bytes avoids an overflow in count * size, and testing position first
    // keeps the subtraction from wrapping. With length 100, position 44 and size 16, 56 / 16 gives
    // room for 3 elements, so a count of 4 is refused.
    bool fits(uint64_t count, uint64_t size) const {
        return position <= length_ && (size == 0 || count <= (length_ - position) / size);
    }
    // Skips count * size bytes when they are there.
    bool skip(uint64_t count, uint64_t size, uint64_t& at) {
        if (!fits(count, size)) {
            return false;
        }
        // The section's start is recorded before the cursor moves. When the bytes do not fit,
        // neither the start nor the position changes.
        at = position;
        position += count * size;
        return true;
    }
    // Reads a signed 32-bit count and refuses negative ones, so each accepted count is below 2^31.
    // Later products with small element sizes, and the casts back to int in the getters, depend on
    // that bound.
    bool count(uint64_t& out) {
        if (!fits(1, 4)) {
            return false;
        }
        const auto value = static_cast<int32_t>(le::getU32(bytes_ + position));
        position += 4;
        if (value < 0) {
            return false;
        }
        out = static_cast<uint64_t>(value);
        return true;
    }
    uint64_t remaining() const { return position < length_ ? length_ - position : 0; }

private:
    const uint8_t* bytes_;
    uint64_t length_;
};

// Z range and values, then M range and values, for n points.
bool readZM(Reader& in, ShapeLayout& l, uint64_t n) {
    // Z must be consumed before M, since the position of the M section follows from the length of
    // the Z section. Each range is a pair of doubles, low then high, placed ahead of its values.
    if (l.hasZ && !(in.skip(2, 8, l.zRange) && in.skip(n, 8, l.zs))) {
        return false;
    }
    if (l.hasM) {
        // Here M has no count of its own in the bytes, so it takes the point count.
        l.numMs = n;
        return in.skip(2, 8, l.mRange) && in.skip(n, 8, l.ms);
    }
    return true;
}

// Expects the cursor just past the part offsets. The fixed codes end after Z and optional M; the
// general code goes on with counted sections for M, IDs, normals, textures and materials, in that
// order.
bool readMultiPatch(Reader& in, ShapeLayout& l) {
    if (!in.skip(l.numParts, 4, l.partDescriptors) || !in.skip(l.numPoints, 16, l.points)) {
        return false;
    }
    if (l.type != mpr::TYPE_GENERAL_MULTIPATCH) {
        l.hasZ = true;
        return readZM(in, l, l.numPoints);
    }
    if (l.hasZ && !(in.skip(2, 8, l.zRange) && in.skip(l.numPoints, 8, l.zs))) {
        return false;
    }
    // A general multipatch may end right after its Z values. It then has no M, whatever its type
    // word says, and the remaining counts stay at their defaults.
    if (in.remaining() == 0) {
        l.hasM = false;
        return true;
    }
    if (!in.count(l.numMs)) {
        return false;
    }
    // The stored count overrides the M flag of the type word: a flagged buffer with a count of
    // zero is treated as having no M, and then no M range is expected either.
    l.hasM = l.numMs > 0;
    if (l.hasM && !(in.skip(2, 8, l.mRange) && in.skip(l.numMs, 8, l.ms))) {
        return false;
    }
    // Each count is present even when its section is empty, so a zero ID count is followed at once
    // by the normals count. A normal takes 12 bytes, three floats.
    if (!in.count(l.numIDs) || !in.skip(l.numIDs, 4, l.ids) || !in.count(l.numNormals) ||
        !in.skip(l.numNormals, 12, l.normals) || !in.count(l.numTex)) {
        return false;
    }
    l.hasIDs = l.numIDs > 0;
    if (l.numTex > 0) {
        // The dimension and the per-part texture starts are stored only when there are textures. A
        // zero dimension would make the coordinates vanish while textures are claimed, so it is
        // refused.
        if (!in.count(l.texDim) || l.texDim == 0 || !in.skip(l.numParts, 4, l.texParts)) {
            return false;
        }
        // numTex and texDim are below 2^31 each: their product fits.
        if (!in.skip(l.numTex * l.texDim, 4, l.texCoords)) {
            return false;
        }
    }
    if (!in.count(l.numMaterials)) {
        return false;
    }
    if (l.numMaterials > 0) {
        // There is one offset more than there are materials, so 3 materials have 4 offsets.
        if (!in.skip(1, 4, l.compression) || !in.skip(l.numMaterials + 1, 4, l.materialOffsets)) {
            return false;
        }
        // No size is stored for the material data, so it takes every byte left. The buffer's
        // length must therefore be exact, or trailing bytes would count as material data.
        l.materialData = in.position;
        l.materialBytes = in.remaining();
    }
    return true;
}

} // namespace

// Finds where each section of a shape lies without copying values; the positions in l are byte
// offsets from bytes. The result describes the buffer as it is now and goes stale once its counts,
// type or length change.
int parseLayout(const uint8_t* bytes, uint64_t length, ShapeLayout& l) {
    // Starting from a fresh layout keeps sections of an earlier parse from showing through, also
    // when this one fails halfway.
    l = ShapeLayout{};
    if (length == 0) {
        return S_OK;
    }
    // A non-empty shape needs at least the four bytes of its type word, which are read before the
    // cursor exists to check them.
    if (bytes == nullptr || length < 4) {
        return E_INVALID_ARGUMENT;
    }
    l.word = le::getU32(bytes);
    l.type = static_cast<uint8_t>(l.word & 0xffu);
    l.kind = kindOf(l.type);
    l.hasZ = wordHasZ(l.word);
    l.hasM = wordHasM(l.word);
    const bool isGeneral = general(l.type);
    l.hasIDs = isGeneral && (l.word & mpr::FLAG_IDS) != 0;
    Reader in(bytes, length);
    in.position = 4;
    switch (l.kind) {
    case ShapeKind::Null:
        return S_OK;
    case ShapeKind::Unknown:
        return E_INVALID_ARGUMENT;
    case ShapeKind::Point:
        // A point stores neither box nor count nor ranges. With Z, M and ID the coordinates lie at
        // 4, Z at 20, M at 28 and the ID at 36, 40 bytes in all.
        l.numPoints = 1;
        if (!in.skip(1, 16, l.points) || (l.hasZ && !in.skip(1, 8, l.zs)) || (l.hasM && !in.skip(1, 8, l.ms)) ||
            (l.hasIDs && !in.skip(1, 4, l.ids))) {
            return E_INVALID_ARGUMENT;
        }
        l.numMs = l.hasM ? 1 : 0;
        l.numIDs = l.hasIDs ? 1 : 0;
        return S_OK;
    case ShapeKind::Multipoint:
        // The box takes bytes 4 to 35, the count 36 to 39, and the points begin at 40. For 2
        // points with Z, the points end at 72, the Z range at 88 and the Z values at 104.
        if (!in.skip(4, 8, l.box) || !in.count(l.numPoints) || !in.skip(l.numPoints, 16, l.points) ||
            !readZM(in, l, l.numPoints) || (l.hasIDs && !in.skip(l.numPoints, 4, l.ids))) {
            return E_INVALID_ARGUMENT;
        }
        l.numIDs = l.hasIDs ? l.numPoints : 0;
        return S_OK;
    case ShapeKind::Multipart:
        l.polygon = l.type == sbl::TYPE_POLYGON || l.type == sbl::TYPE_POLYGON_Z || l.type == sbl::TYPE_POLYGON_ZM ||
                    l.type == sbl::TYPE_POLYGON_M || l.type == sbl::TYPE_GENERAL_POLYGON;
        l.hasCurves = isGeneral && (l.word & mpr::FLAG_CURVES) != 0;
        // Both counts come before either array, so the part offsets begin at byte 44. With 2 parts
        // the points begin at 52.
        if (!in.skip(4, 8, l.box) || !in.count(l.numParts) || !in.count(l.numPoints) ||
            !in.skip(l.numParts, 4, l.parts) || !in.skip(l.numPoints, 16, l.points) || !readZM(in, l, l.numPoints)) {
            return E_INVALID_ARGUMENT;
        }
        l.numIDs = l.hasIDs ? l.numPoints : 0;
        if (l.hasCurves) {
            if (!in.count(l.numCurves)) {
                return E_INVALID_ARGUMENT;
            }
            // Segments differ in size by type, so they are not walked here; only their start and
            // the end of their room are recorded.
            l.curves = in.position;
            // The IDs of a curved buffer are its last bytes, after the curves' room.
            l.curvesEnd = length;
            if (l.hasIDs) {
                // This check also protects the subtraction below: the IDs cannot start before the
                // curves do, nor can the offset wrap below zero.
                if (!in.fits(l.numPoints, 4)) {
                    return E_INVALID_ARGUMENT;
                }
                l.ids = length - 4 * l.numPoints;
                l.curvesEnd = l.ids;
            }
            return S_OK;
        }
        // Without curves there is no spare room, so the IDs follow the Z and M sections directly.
        return l.hasIDs && !in.skip(l.numPoints, 4, l.ids) ? E_INVALID_ARGUMENT : S_OK;
    case ShapeKind::MultiPatch:
        // The header and part offsets match those of a polyline; what differs, from the part
        // descriptors on, is left to readMultiPatch.
        if (!in.skip(4, 8, l.box) || !in.count(l.numParts) || !in.count(l.numPoints) ||
            !in.skip(l.numParts, 4, l.parts) || !readMultiPatch(in, l)) {
            return E_INVALID_ARGUMENT;
        }
        return S_OK;
    }
    return E_INVALID_ARGUMENT;
}

} // namespace detail

// ---- ShapeBuffer

namespace {

// Beyond any buffer of int32 counts (and refused before the allocator sees it).
constexpr uint64_t MAX_BUFFER_SIZE = uint64_t{1} << 40;

// Makes room for size bytes but never shrinks, so a reused buffer keeps its largest block.
// Existing bytes survive a growth, and on failure the old block and its capacity are left as they
// were. Success may move the block, which invalidates pointers handed out earlier.
bool grow(uint8_t*& bytes, uint64_t& capacity, uint64_t size) {
    if (size <= capacity) {
        return true;
    }
    // The second test matters where size_t is narrower than 64 bits, since the cast below would
    // then cut the size short.
    if (size > MAX_BUFFER_SIZE || size > std::numeric_limits<size_t>::max()) {
        return false;
    }
    // The seam's address is tested first, so it is called only when it has a definition.
    if (&testseams::kovabaseRefuseAllocation != nullptr && testseams::kovabaseRefuseAllocation(size)) {
        return false;
    }
    // The result goes into a separate pointer because realloc returns null on failure while the
    // old block stays allocated; assigning it to bytes directly would lose that block.
    auto* grown = static_cast<uint8_t*>(std::realloc(bytes, static_cast<size_t>(size)));
    if (grown == nullptr) {
        return false;
    }
    bytes = grown;
    capacity = size;
    return true;
}

// Common entry check of the typed accessors: parses the buffer afresh and insists on the caller's
// kind, so a polygon opened through the multipoint class gives E_INVALID_ARGUMENT.
int layoutOf(const ShapeBuffer& buffer, ShapeKind kind, ShapeLayout& layout) {
    // The length can be set from outside the class, and a value above the capacity would let the
    // parser read past the block.
    if (buffer.length > buffer.capacity) {
        return E_INVALID_ARGUMENT;
    }
    if (const int status = detail::parseLayout(buffer.bytes, buffer.length, layout); status != S_OK) {
        return status;
    }
    return layout.kind == kind ? S_OK : E_INVALID_ARGUMENT;
}

// The section of a parsed layout: its position, its element count, whether it is there.
struct Section {
    uint64_t at = 0;
    uint64_t count = 0;
    bool present = false;
};

// Shared body of the array getters. The section callable picks one section from the parsed layout,
// with its count in elements of T rather than in bytes. A valid shape without that section gives
// E_NOT_FOUND, while bytes that do not parse or are of another kind give the parser's error.
template <class T, class F>
int sectionPointer(const ShapeBuffer& buffer, ShapeKind kind, F&& section, T*& out, uint64_t* values) {
    // Cleared before anything can fail, so after an error the caller holds a null pointer and,
    // when asked for, a zero count.
    out = nullptr;
    if (values != nullptr) {
        *values = 0;
    }
    ShapeLayout layout;
    if (const int status = layoutOf(buffer, kind, layout); status != S_OK) {
        return status;
    }
    const Section s = section(layout);
    if (!s.present) {
        return E_NOT_FOUND;
    }
    // Points into the buffer's own block, so writes go straight to the shape. The pointer must not
    // be kept across a growth or a new Setup.
    out = reinterpret_cast<T*>(buffer.bytes + s.at);
    if (values != nullptr) {
        *values = s.count;
    }
    return S_OK;
}

Section pointsOf(const ShapeLayout& l) {
    // Counts doubles, two per point: 3 points report 6 values.
    return {l.points, 2 * l.numPoints, true};
}
Section zsOf(const ShapeLayout& l) {
    return {l.zs, l.numPoints, l.hasZ};
}
Section msOf(const ShapeLayout& l) {
    // Uses the M count and not the point count, because a general multipatch stores its own.
    return {l.ms, l.numMs, l.hasM};
}
Section idsOf(const ShapeLayout& l) {
    // Presence follows the count and not the flag, so a shape flagged for IDs but holding no
    // points reports E_NOT_FOUND.
    return {l.ids, l.numIDs, l.numIDs > 0};
}
Section extentOf(const ShapeLayout& l) {
    // Four doubles: low x, low y, high x, high y, the order calculateExtent writes.
    return {l.box, 4, true};
}
Section zExtentOf(const ShapeLayout& l) {
    return {l.zRange, 2, l.hasZ};
}
Section mExtentOf(const ShapeLayout& l) {
    return {l.mRange, 2, l.hasM};
}
Section partsOf(const ShapeLayout& l) {
    return {l.parts, l.numParts, true};
}

// The member pointer selects which count of the layout to return. The cast cannot lose bits, since
// parsed counts fit an int32. On failure out is left unchanged.
int countOf(const ShapeBuffer& buffer, ShapeKind kind, uint64_t ShapeLayout::*member, int& out) {
    ShapeLayout layout;
    if (const int status = layoutOf(buffer, kind, layout); status != S_OK) {
        return status;
    }
    out = static_cast<int>(layout.*member);
    return S_OK;
}

// Box, Z range and M range from the values the buffer holds (M values that are NaN hold no value).
int calculateExtent(ShapeBuffer& buffer, ShapeKind kind) {
    // Parsing first proves that the box, ranges and values all lie inside the buffer, so the reads
    // and writes below need no further checks. The kinds that reach this function all have a box.
    ShapeLayout l;
    if (const int status = layoutOf(buffer, kind, l); status != S_OK) {
        return status;
    }
    const auto range = [&](uint64_t at, uint64_t count, uint64_t stride, double& low, double& high) {
        // Starting from an inverted range lets the first real value set both ends. Values NaN, 3,
        // 1 give 1 to 3; no values, or nothing but NaN, leave low above high, which is stored as 0
        // to 0.
        low = std::numeric_limits<double>::infinity();
        high = -low;
        for (uint64_t i = 0; i < count; ++i) {
            const double value = le::getF64(buffer.bytes + at + i * stride);
            if (!std::isnan(value)) {
                low = std::min(low, value);
                high = std::max(high, value);
            }
        }
        if (low > high) {
            low = high = 0.0;
        }
    };
    double low = 0.0, high = 0.0;
    // x and y are interleaved, so a stride of 16 bytes visits one of them per point; starting 8
    // bytes later visits y. The box keeps both lows before both highs, hence x goes to offsets 0
    // and 16 and y to 8 and 24.
    range(l.points, l.numPoints, 16, low, high);
    le::setF64(buffer.bytes + l.box, low);
    le::setF64(buffer.bytes + l.box + 16, high);
    range(l.points + 8, l.numPoints, 16, low, high);
    le::setF64(buffer.bytes + l.box + 8, low);
    le::setF64(buffer.bytes + l.box + 24, high);
    if (l.hasZ) {
        range(l.zs, l.numPoints, 8, low, high);
        le::setF64(buffer.bytes + l.zRange, low);
        le::setF64(buffer.bytes + l.zRange + 8, high);
    }
    // Walks numMs values, which for a general multipatch may come from a count of its own.
    if (l.hasM) {
        range(l.ms, l.numMs, 8, low, high);
        le::setF64(buffer.bytes + l.mRange, low);
        le::setF64(buffer.bytes + l.mRange + 8, high);
    }
    return S_OK;
}

// Counts arrive as int and are widened to uint64_t for the size sums; a negative one would turn
// into a huge number there.
bool validCount(int count) {
    return count >= 0;
}

} // namespace

// Reserves room but sets no shape. A constructor has no status to return, so a refused allocation
// is thrown, whereas Allocate and Setup report it.
ShapeBuffer::ShapeBuffer(uint64_t size) {
    if (size > 0 && !Allocate(size)) {
        throw std::bad_alloc();
    }
}

ShapeBuffer::~ShapeBuffer() {
    // The block comes from realloc, so free is its matching release; free also accepts the null of
    // a buffer that never grew.
    std::free(bytes);
}

// Raises the capacity without touching the length: new bytes are uninitialised and are not part of
// the shape until the length covers them.
bool ShapeBuffer::Allocate(uint64_t size) {
    return grow(bytes, capacity, size);
}

// Common start of the Setup methods. When memory is refused, the former shape stays whole.
int ShapeBuffer::reset(uint64_t size) {
    if (!Allocate(size)) {
        return E_OUT_OF_MEMORY;
    }
    if (size > 0) {
        // Zeroing covers reused memory too. Setup writes just the type word and the counts, so the
        // box, ranges and values read as zero until the caller fills them.
        std::memset(bytes, 0, static_cast<size_t>(size));
    }
    length = size;
    return S_OK;
}

// Returns the whole type word, flags included. A length of zero is a null shape and needs no
// block.
int ShapeBuffer::GetShapeType(ShapeType& type) const {
    if (length == 0) {
        type = shapeNull;
        return S_OK;
    }
    if (length < 4 || length > capacity) {
        return E_INVALID_ARGUMENT;
    }
    type = static_cast<ShapeType>(static_cast<int32_t>(le::getU32(bytes)));
    return S_OK;
}

// Judges by the type word alone, so success does not mean that the rest of the buffer parses.
int ShapeBuffer::GetGeometryType(GeometryType& type) const {
    ShapeType shape = shapeNull;
    if (const int status = GetShapeType(shape); status != S_OK) {
        return status;
    }
    const uint8_t code = static_cast<uint8_t>(static_cast<uint32_t>(shape) & 0xffu);
    switch (detail::kindOf(code)) {
    case ShapeKind::Null:
        type = geometryNull;
        return S_OK;
    case ShapeKind::Point:
        type = geometryPoint;
        return S_OK;
    case ShapeKind::Multipoint:
        type = geometryMultipoint;
        return S_OK;
    case ShapeKind::MultiPatch:
        type = geometryMultiPatch;
        return S_OK;
    case ShapeKind::Multipart: {
        const bool polygon = code == sbl::TYPE_POLYGON || code == sbl::TYPE_POLYGON_Z || code == sbl::TYPE_POLYGON_ZM ||
                             code == sbl::TYPE_POLYGON_M || code == sbl::TYPE_GENERAL_POLYGON;
        type = polygon ? geometryPolygon : geometryPolyline;
        return S_OK;
    }
    case ShapeKind::Unknown:
        break;
    }
    return E_INVALID_ARGUMENT;
}

bool ShapeBuffer::IsEmpty() const {
    ShapeType type = shapeNull;
    // A buffer whose type cannot be read counts as empty as well. A shape with a type but no
    // points does not.
    return GetShapeType(type) != S_OK || type == shapeNull;
}

void ShapeBuffer::SetEmpty() {
    // The block and its capacity are kept for the next shape.
    length = 0;
}

namespace {

// Flag bits carry meaning for the general codes alone, so a fixed code answers false even when the
// bit is set.
bool generalWith(ShapeType type, uint32_t flag) {
    const auto word = static_cast<uint32_t>(type);
    const auto code = static_cast<uint8_t>(word & 0xffu);
    return code >= sbl::TYPE_GENERAL_POLYLINE && code <= mpr::TYPE_GENERAL_MULTIPATCH && (word & flag) != 0;
}

} // namespace

bool ShapeBuffer::HasZs(ShapeType type) {
    // These queries look at the type value passed in, not at a buffer, so they can be used to size
    // a shape before it exists.
    return detail::wordHasZ(static_cast<uint32_t>(type));
}
bool ShapeBuffer::HasMs(ShapeType type) {
    return detail::wordHasM(static_cast<uint32_t>(type));
}
bool ShapeBuffer::HasIDs(ShapeType type) {
    return generalWith(type, mpr::FLAG_IDS);
}
bool ShapeBuffer::HasCurves(ShapeType type) {
    return generalWith(type, mpr::FLAG_CURVES);
}
bool ShapeBuffer::HasNormals(ShapeType type) {
    return generalWith(type, mpr::FLAG_NORMALS);
}
bool ShapeBuffer::HasTextures(ShapeType type) {
    return generalWith(type, mpr::FLAG_TEXTURES);
}
bool ShapeBuffer::HasMaterials(ShapeType type) {
    return generalWith(type, mpr::FLAG_MATERIALS);
}

// ---- PointShapeBuffer

int PointShapeBuffer::Setup(ShapeType type) {
    const auto word = static_cast<uint32_t>(type);
    if (detail::kindOf(static_cast<uint8_t>(word & 0xffu)) != ShapeKind::Point) {
        return E_INVALID_ARGUMENT;
    }
    // 20 bytes are the type word and two doubles. A point with Z and an ID takes 20 + 8 + 4 = 32.
    // The sum must agree with what parseLayout consumes for a point.
    const uint64_t size = 20 + (HasZs(type) ? 8 : 0) + (HasMs(type) ? 8 : 0) + (HasIDs(type) ? 4 : 0);
    if (const int status = reset(size); status != S_OK) {
        return status;
    }
    // Written after reset, which clears the whole block.
    le::setU32(bytes, word);
    return S_OK;
}

int PointShapeBuffer::GetPoint(Point*& point, uint64_t* values) const {
    return sectionPointer(*this, ShapeKind::Point, pointsOf, point, values);
}
int PointShapeBuffer::GetZ(double*& z, uint64_t* values) const {
    return sectionPointer(*this, ShapeKind::Point, zsOf, z, values);
}
int PointShapeBuffer::GetM(double*& m, uint64_t* values) const {
    return sectionPointer(*this, ShapeKind::Point, msOf, m, values);
}
int PointShapeBuffer::GetID(int32_t*& id, uint64_t* values) const {
    return sectionPointer(*this, ShapeKind::Point, idsOf, id, values);
}

// ---- MultiPointShapeBuffer

int MultiPointShapeBuffer::Setup(ShapeType type, int numPoints) {
    const auto word = static_cast<uint32_t>(type);
    if (detail::kindOf(static_cast<uint8_t>(word & 0xffu)) != ShapeKind::Multipoint || !validCount(numPoints)) {
        return E_INVALID_ARGUMENT;
    }
    const auto n = static_cast<uint64_t>(numPoints);
    // Z and M each cost 16 bytes of range plus 8 per point: 3 points with Z take the header, 48
    // bytes of coordinates and 40 for Z.
    const uint64_t size = sbl::MULTIPOINT_HEADER_SIZE + 16 * n + (HasZs(type) ? 16 + 8 * n : 0) +
                          (HasMs(type) ? 16 + 8 * n : 0) + (HasIDs(type) ? 4 * n : 0);
    if (const int status = reset(size); status != S_OK) {
        return status;
    }
    le::setU32(bytes, word);
    // Byte 36 follows the type word and the 32-byte box. The box stays zero until the caller has
    // filled the points and calls CalculateExtent.
    le::setU32(bytes + 36, static_cast<uint32_t>(numPoints));
    return S_OK;
}

// One set of accessors for the three multi-point classes, which differ in nothing but the kind
// that their buffer must have. Each call parses the header again, so a loop should fetch a pointer
// once rather than per element.
#define KOVABASE_MULTI_GETTERS(Class, kind)                                                                            \
    int Class::CalculateExtent() {                                                                                     \
        return calculateExtent(*this, kind);                                                                           \
    }                                                                                                                  \
    int Class::GetNumPoints(int& numPoints) const {                                                                    \
        return countOf(*this, kind, &ShapeLayout::numPoints, numPoints);                                               \
    }                                                                                                                  \
    int Class::GetPoints(Point*& points, uint64_t* values) const {                                                     \
        return sectionPointer(*this, kind, pointsOf, points, values);                                                  \
    }                                                                                                                  \
    int Class::GetZs(double*& zs, uint64_t* values) const {                                                            \
        return sectionPointer(*this, kind, zsOf, zs, values);                                                          \
    }                                                                                                                  \
    int Class::GetMs(double*& ms, uint64_t* values) const {                                                            \
        return sectionPointer(*this, kind, msOf, ms, values);                                                          \
    }                                                                                                                  \
    int Class::GetIDs(int32_t*& ids, uint64_t* values) const {                                                         \
        return sectionPointer(*this, kind, idsOf, ids, values);                                                        \
    }                                                                                                                  \
    int Class::GetExtent(double*& extent, uint64_t* values) const {                                                    \
        return sectionPointer(*this, kind, extentOf, extent, values);                                                  \
    }                                                                                                                  \
    int Class::GetZExtent(double*& extent, uint64_t* values) const {                                                   \
        return sectionPointer(*this, kind, zExtentOf, extent, values);                                                 \
    }                                                                                                                  \
    int Class::GetMExtent(double*& extent, uint64_t* values) const {                                                   \
        return sectionPointer(*this, kind, mExtentOf, extent, values);                                                 \
    }

KOVABASE_MULTI_GETTERS(MultiPointShapeBuffer, ShapeKind::Multipoint)
KOVABASE_MULTI_GETTERS(MultiPartShapeBuffer, ShapeKind::Multipart)
KOVABASE_MULTI_GETTERS(MultiPatchShapeBuffer, ShapeKind::MultiPatch)

#undef KOVABASE_MULTI_GETTERS

// ---- MultiPartShapeBuffer

int MultiPartShapeBuffer::Setup(ShapeType type, int numParts, int numPoints, int numCurves) {
    const auto word = static_cast<uint32_t>(type);
    // Curves need a type that declares them, since without the flag the parser would not look for
    // a curve count at all.
    if (detail::kindOf(static_cast<uint8_t>(word & 0xffu)) != ShapeKind::Multipart || !validCount(numParts) ||
        !validCount(numPoints) || !validCount(numCurves) || (numCurves > 0 && !HasCurves(type))) {
        return E_INVALID_ARGUMENT;
    }
    const auto n = static_cast<uint64_t>(numPoints);
    // Segment types are not known yet, so each curve gets room for the largest one; PackCurves
    // later gives back what was not used. A type with the curve flag has its 4-byte count even for
    // zero curves.
    const uint64_t size = sbl::POLY_HEADER_SIZE + 4 * static_cast<uint64_t>(numParts) + 16 * n +
                          (HasZs(type) ? 16 + 8 * n : 0) + (HasMs(type) ? 16 + 8 * n : 0) +
                          (HasCurves(type) ? 4 + sbl::MAX_SEGMENT_SIZE * static_cast<uint64_t>(numCurves) : 0) +
                          (HasIDs(type) ? 4 * n : 0);
    if (const int status = reset(size); status != S_OK) {
        return status;
    }
    le::setU32(bytes, word);
    le::setU32(bytes + 36, static_cast<uint32_t>(numParts));
    le::setU32(bytes + 40, static_cast<uint32_t>(numPoints));
    // The curve count lies behind sections of varying size, so its place is found by parsing. That
    // needs the type, part and point counts already written, and works because the curve count
    // still reads as zero.
    if (HasCurves(type)) {
        ShapeLayout layout;
        if (detail::parseLayout(bytes, length, layout) != S_OK) {
            return E_INVALID_ARGUMENT;
        }
        // The parser reports the position just past the count, so the count itself is 4 bytes
        // earlier.
        le::setU32(bytes + layout.curves - 4, static_cast<uint32_t>(numCurves));
    }
    return S_OK;
}

int MultiPartShapeBuffer::GetNumParts(int& numParts) const {
    return countOf(*this, ShapeKind::Multipart, &ShapeLayout::numParts, numParts);
}
int MultiPartShapeBuffer::GetNumCurves(int& numCurves) const {
    return countOf(*this, ShapeKind::Multipart, &ShapeLayout::numCurves, numCurves);
}
int MultiPartShapeBuffer::GetParts(int32_t*& parts, uint64_t* values) const {
    return sectionPointer(*this, ShapeKind::Multipart, partsOf, parts, values);
}
int MultiPartShapeBuffer::GetCurves(uint8_t*& curves, uint64_t* values) const {
    return sectionPointer(
        *this, ShapeKind::Multipart,
        [](const ShapeLayout& l) {
            // The count is in bytes, not curves, and spans the whole room; after Setup that
            // includes space the segments may not use.
            return Section{l.curves, l.curvesEnd - l.curves, l.hasCurves};
        },
        curves, values);
}

int MultiPartShapeBuffer::PackCurves() {
    // Call after the segments are written back to back from the start of the curve section. Closes
    // the gap between the last segment and the IDs, and shortens the buffer. The counts stay the
    // same, and a second call finds no gap to close.
    ShapeLayout l;
    if (const int status = layoutOf(*this, ShapeKind::Multipart, l); status != S_OK) {
        return status;
    }
    if (!l.hasCurves) {
        return S_OK;
    }
    uint64_t end = l.curves;
    for (uint64_t i = 0; i < l.numCurves; ++i) {
        // The segment's type is its second 32-bit word, so 8 bytes must be there before it can be
        // read.
        if (l.curvesEnd - end < 8) {
            return E_INVALID_ARGUMENT;
        }
        const auto type = static_cast<int32_t>(le::getU32(bytes + end + 4));
        const uint64_t size = type == sbl::SEGMENT_CIRCULAR_ARC   ? sbl::CIRCULAR_ARC_SEGMENT_SIZE
                              : type == sbl::SEGMENT_BEZIER       ? sbl::BEZIER_SEGMENT_SIZE
                              : type == sbl::SEGMENT_ELLIPTIC_ARC ? sbl::ELLIPTIC_ARC_SEGMENT_SIZE
                                                                  : 0;
        // An unknown type has no known size, so the next segment could not be found. Nothing has
        // been moved at this point, so a refusal leaves the buffer as it was.
        if (size == 0 || l.curvesEnd - end < size) {
            return E_INVALID_ARGUMENT;
        }
        end += size;
    }
    // Zero when the shape has no IDs, since the curve room then reaches the end of the buffer.
    const uint64_t idBytes = length - l.curvesEnd;
    // The two ranges can overlap, hence memmove. With 5 points, length 500, curves ending at 440
    // and room up to 480, the 20 ID bytes move to 440 and the length becomes 460; the parser then
    // finds the IDs at 460 - 20 = 440.
    std::memmove(bytes + end, bytes + l.curvesEnd, static_cast<size_t>(idBytes));
    length = end + idBytes;
    return S_OK;
}

// ---- MultiPatchShapeBuffer

int MultiPatchShapeBuffer::Setup(ShapeType type, int numParts, int numPoints, int numTextures, int textureDimension,
                                 int numMaterials, uint64_t materialDataSize) {
    const auto word = static_cast<uint32_t>(type);
    const auto code = static_cast<uint8_t>(word & 0xffu);
    // Textures and materials need their flag in the type, and textures also a dimension above
    // zero. Material bytes without a material are refused because no section would hold them.
    if (detail::kindOf(code) != ShapeKind::MultiPatch || !validCount(numParts) || !validCount(numPoints) ||
        !validCount(numTextures) || !validCount(textureDimension) || !validCount(numMaterials) ||
        (numTextures > 0 && (textureDimension == 0 || !HasTextures(type))) ||
        (numMaterials > 0 && !HasMaterials(type)) || (numMaterials == 0 && materialDataSize > 0) ||
        materialDataSize > (uint64_t{1} << 40)) {
        return E_INVALID_ARGUMENT;
    }
    const auto parts = static_cast<uint64_t>(numParts);
    const auto n = static_cast<uint64_t>(numPoints);
    const bool extended = code == mpr::TYPE_GENERAL_MULTIPATCH;
    // Mirrors the parser: the fixed codes have Z regardless of flags, and their M depends on the
    // code.
    const bool hasZ = !extended || HasZs(type);
    const bool hasM = code == mpr::TYPE_MULTIPATCH_M || (extended && HasMs(type));
    const uint64_t tex = static_cast<uint64_t>(numTextures) * static_cast<uint64_t>(textureDimension);
    // Two int counts cannot overflow the product itself; this bound keeps 4 * tex and the sum
    // below from doing so.
    if (tex > MAX_BUFFER_SIZE / 4) {
        return E_OUT_OF_MEMORY;
    }
    // 8 bytes per part cover its offset and its descriptor, which are two separate arrays.
    uint64_t size = sbl::POLY_HEADER_SIZE + 8 * parts + 16 * n + (hasZ ? 16 + 8 * n : 0) + (hasM ? 16 + 8 * n : 0);
    if (extended) {
        // The general code adds five counts, 20 bytes, even with all optional sections absent.
        // Textures add a dimension, one start per part and the coordinates; materials add the
        // compression word, the offsets and the data.
        size += 4 + 4 + (HasIDs(type) ? 4 * n : 0) + 4 + (HasNormals(type) ? 12 * n : 0) + 4 +
                (numTextures > 0 ? 4 + 4 * parts + 4 * tex : 0) + 4 +
                (numMaterials > 0 ? 4 + 4 * (static_cast<uint64_t>(numMaterials) + 1) + materialDataSize : 0);
    }
    if (const int status = reset(size); status != S_OK) {
        return status;
    }
    le::setU32(bytes, word);
    le::setU32(bytes + 36, static_cast<uint32_t>(numParts));
    le::setU32(bytes + 40, static_cast<uint32_t>(numPoints));
    // The fixed codes have no further counts, so their header is complete here.
    if (!extended) {
        return S_OK;
    }
    // Starts at the M count, right after the Z section. From here the counts must be written in
    // the order readMultiPatch reads them, each followed by a jump over its section; one wrong
    // step would put every later count in the wrong place.
    uint64_t at = sbl::POLY_HEADER_SIZE + 8 * parts + 16 * n + (hasZ ? 16 + 8 * n : 0);
    const auto put = [&](uint64_t value) {
        le::setU32(bytes + at, static_cast<uint32_t>(value));
        at += 4;
    };
    // The count is written even when M is absent, since the parser takes the presence of M from
    // it.
    put(hasM ? n : 0);
    at += hasM ? 16 + 8 * n : 0;
    put(HasIDs(type) ? n : 0);
    at += HasIDs(type) ? 4 * n : 0;
    put(HasNormals(type) ? n : 0);
    at += HasNormals(type) ? 12 * n : 0;
    put(static_cast<uint64_t>(numTextures));
    if (numTextures > 0) {
        put(static_cast<uint64_t>(textureDimension));
        // Jumps over the part starts and coordinates, which stay zero for the caller to fill.
        at += 4 * parts + 4 * tex;
    }
    // The last count. The size of the material data is not written anywhere; it remains implied by
    // the buffer's length.
    put(static_cast<uint64_t>(numMaterials));
    return S_OK;
}

int MultiPatchShapeBuffer::GetNumParts(int& numParts) const {
    return countOf(*this, ShapeKind::MultiPatch, &ShapeLayout::numParts, numParts);
}
int MultiPatchShapeBuffer::GetParts(int32_t*& parts, uint64_t* values) const {
    return sectionPointer(*this, ShapeKind::MultiPatch, partsOf, parts, values);
}
int MultiPatchShapeBuffer::GetPartDescriptors(int32_t*& descriptors, uint64_t* values) const {
    return sectionPointer(
        *this, ShapeKind::MultiPatch,
        [](const ShapeLayout& l) {
            // One descriptor per part, in an array that follows the part offsets.
            return Section{l.partDescriptors, l.numParts, true};
        },
        descriptors, values);
}
int MultiPatchShapeBuffer::GetNormals(float*& normals, uint64_t* values) const {
    return sectionPointer(
        *this, ShapeKind::MultiPatch,
        [](const ShapeLayout& l) {
            // Counts floats, three per normal: 4 normals report 12 values.
            return Section{l.normals, 3 * l.numNormals, l.numNormals > 0};
        },
        normals, values);
}

int MultiPatchShapeBuffer::GetTextures(int& numTextures, int& textureDimension, int32_t*& textureParts,
                                       float*& textureCoords, uint64_t* partValues, uint64_t* coordValues) const {
    textureParts = nullptr;
    textureCoords = nullptr;
    if (partValues != nullptr) {
        *partValues = 0;
    }
    if (coordValues != nullptr) {
        *coordValues = 0;
    }
    ShapeLayout l;
    if (const int status = layoutOf(*this, ShapeKind::MultiPatch, l); status != S_OK) {
        return status;
    }
    // The counts are set before the check for zero, so E_NOT_FOUND comes with numTextures 0. When
    // the layout itself is refused, they keep the caller's values.
    numTextures = static_cast<int>(l.numTex);
    textureDimension = static_cast<int>(l.texDim);
    if (l.numTex == 0) {
        return E_NOT_FOUND;
    }
    textureParts = reinterpret_cast<int32_t*>(bytes + l.texParts);
    textureCoords = reinterpret_cast<float*>(bytes + l.texCoords);
    if (partValues != nullptr) {
        *partValues = l.numParts;
    }
    // Counts floats: 6 textures of dimension 2 report 12 coordinate values, while the part starts
    // number one per part.
    if (coordValues != nullptr) {
        *coordValues = l.numTex * l.texDim;
    }
    return S_OK;
}

int MultiPatchShapeBuffer::GetMaterials(int& numMaterials, int& compressionType, int32_t*& materialOffsets,
                                        uint8_t*& materialData, uint64_t* offsetValues, uint64_t* dataBytes) const {
    materialOffsets = nullptr;
    materialData = nullptr;
    if (offsetValues != nullptr) {
        *offsetValues = 0;
    }
    if (dataBytes != nullptr) {
        *dataBytes = 0;
    }
    ShapeLayout l;
    if (const int status = layoutOf(*this, ShapeKind::MultiPatch, l); status != S_OK) {
        return status;
    }
    numMaterials = static_cast<int>(l.numMaterials);
    // Gives the caller a defined value when there are no materials, as no compression word is
    // stored then.
    compressionType = 0;
    if (l.numMaterials == 0) {
        return E_NOT_FOUND;
    }
    compressionType = static_cast<int>(le::getU32(bytes + l.compression));
    materialOffsets = reinterpret_cast<int32_t*>(bytes + l.materialOffsets);
    materialData = bytes + l.materialData;
    // Includes the extra closing offset: 2 materials report 3 offsets.
    if (offsetValues != nullptr) {
        *offsetValues = l.numMaterials + 1;
    }
    // Every byte behind the offsets is reported, as the parser takes the rest of the buffer for
    // material data.
    if (dataBytes != nullptr) {
        *dataBytes = l.materialBytes;
    }
    return S_OK;
}

} // namespace KovabaseAPI
