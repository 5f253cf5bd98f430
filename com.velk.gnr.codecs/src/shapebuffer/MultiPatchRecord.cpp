/*
 * Converts a multipatch record between its little-endian bytes and vectors, counts and material
 * blocks in memory. Reading goes through RecordInput, whose bounds checks every access passes, and
 * one position is handed by reference from section to section, so the order of the reads is the
 * record's layout. Writing runs the other way into a buffer the caller has already sized with
 * getByteSize, and the layout there has to stay in step with both the size computation and the
 * reader. Material blocks are located by the offsets in materials, so for a record built in memory
 * setMaterialOffsets has to run after the blocks are final and before write. Bad input raises a
 * StatusException, while a record whose arrays disagree with its counts raises a standard logic
 * error.
 */
#include "shapebuffer/MultiPatchRecord.h"

#include "shapebuffer/LittleEndian.h"

#include "gnrx/LogFormatter.h"
#include "gnrx/StatusException.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace common::mpr {

namespace {

constexpr std::size_t READ_CHUNK = std::size_t(1) << 20;

const wchar_t* const INVALID_BLOCK_WARNING = L"Skipping invalid material block %1% from %2% in shape buffer.";
const wchar_t* const UNKNOWN_PROPERTY_WARNING =
    L"detected unknown material property type, ignoring remainder of material block";
const wchar_t* const NO_Z_WARNING = L"Shape buffer without Z values: using 0.";

// `count` elements of `width` bytes each fit into what is left after `position`.
bool fits(const RecordInput& input, std::uint64_t position, std::uint64_t count, std::uint64_t width) {
    // Dividing what is left, instead of multiplying count by width, keeps a huge count from
    // wrapping around. With 100 bytes left and a width of 8, 12 elements fit and 13 do not. The
    // width must not be zero.
    const std::uint64_t left = input.remaining(position);
    return count <= left / width;
}

void readDoubles(const RecordInput& input, std::uint64_t& position, std::vector<double>& out, std::uint64_t count,
                 const char* field) {
    // The bytes are claimed before the vector is resized, so a count that the record cannot hold
    // throws without a large allocation. The error reports the count, not the position.
    const std::uint8_t* bytes = input.take(position, count * 8, field, std::int64_t(count));
    out.resize(count);
    for (std::uint64_t i = 0; i < count; ++i)
        out[i] = le::getF64(bytes + 8 * i);
    position += count * 8;
}

void readFloats(const RecordInput& input, std::uint64_t& position, std::vector<float>& out, std::uint64_t count,
                const char* field) {
    const std::uint8_t* bytes = input.take(position, count * 4, field, std::int64_t(count));
    out.resize(count);
    for (std::uint64_t i = 0; i < count; ++i)
        out[i] = le::getF32(bytes + 4 * i);
    position += count * 4;
}

void readInts(const RecordInput& input, std::uint64_t& position, std::vector<std::int32_t>& out, std::uint64_t count,
              const char* field) {
    // Works like the two readers above; the unsigned value is reinterpreted as signed, so negative
    // entries arrive here intact and have to be rejected by the caller where they make no sense.
    const std::uint8_t* bytes = input.take(position, count * 4, field, std::int64_t(count));
    out.resize(count);
    for (std::uint64_t i = 0; i < count; ++i)
        out[i] = std::int32_t(le::getU32(bytes + 4 * i));
    position += count * 4;
}

// First indices of runs over 0 ... limit: ascending, inside the range.
void checkRuns(const std::vector<std::int32_t>& starts, std::int32_t limit, const char* field) {
    // Starting from 0 makes a negative first entry fail the same comparison as a descending one.
    // Equal neighbours and a start equal to the limit are accepted and denote empty runs: 0, 4, 4
    // with a limit of 10 gives runs of 4, 0 and 6 elements.
    std::int32_t previous = 0;
    for (const std::int32_t start : starts) {
        if (start < previous || start > limit)
            throwMalformed(field, start);
        previous = start;
    }
}

// Chooses the encoding from the element type at compile time; whatever is neither double nor float
// is written as a 32-bit integer. It writes no count, and an empty vector leaves the position
// unchanged.
template <class T>
std::uint64_t putArray(std::vector<std::uint8_t>& buffer, std::uint64_t position, const std::vector<T>& values) {
    for (const T value : values) {
        if constexpr (std::is_same_v<T, double>)
            position = le::putF64(buffer, position, value);
        else if constexpr (std::is_same_v<T, float>)
            position = le::putF32(buffer, position, value);
        else
            position = le::putU32(buffer, position, std::uint32_t(value));
    }
    return position;
}

// Guards the writer against arrays that were resized without their count. This is a mistake in the
// calling code and not in the input, hence logic_error instead of the malformed-record status.
void requireCount(std::size_t size, std::uint64_t expected, const char* what) {
    if (size != expected)
        throw std::logic_error(std::string("shape buffer record: ") + what + " does not match its count");
}

// Returns an object with default values that still has to read its payload. A null result means
// the code is unknown, and with it the length of the payload.
std::unique_ptr<MaterialProperty> makeProperty(std::uint8_t code) {
    switch (code) {
    case PROPERTY_COLOR:
        return std::make_unique<MaterialPropertyColor>();
    case PROPERTY_TEXTURE:
        return std::make_unique<MaterialPropertyTexture>();
    case PROPERTY_TRANSPARENCY:
        return std::make_unique<MaterialPropertyTransparency>();
    case PROPERTY_SHININESS:
        return std::make_unique<MaterialPropertyShininess>();
    case PROPERTY_SHARED_TEXTURE:
        return std::make_unique<MaterialPropertySharedTexture>();
    case PROPERTY_CULL_BACK_FACES:
        return std::make_unique<MaterialPropertyCullBackFaces>();
    case PROPERTY_EDGE_COLOR:
        return std::make_unique<MaterialPropertyEdgeColor>();
    case PROPERTY_EDGE_WIDTH:
        return std::make_unique<MaterialPropertyEdgeWidth>();
    default:
        return nullptr;
    }
}

} // namespace

void throwMalformed(const char* field, std::int64_t value) {
    throw gnrx::StatusException(gnr::STATUS_ILLEGAL_VALUE, std::string("Malformed shape buffer: ") + field + " " +
                                                               std::to_string(value) + " does not fit the record");
}

std::vector<std::uint8_t> readAll(std::istream& stream) {
    std::vector<std::uint8_t> bytes;
    // Each pass grows the vector by a full chunk and then trims it to what gcount reports. A
    // stream of 2.5 MiB takes three passes, the last keeping 0.5 MiB; that short read sets the
    // stream's end and fail state and ends the loop. A stream that has already failed yields an
    // empty vector.
    while (stream) {
        const std::size_t used = bytes.size();
        bytes.resize(used + READ_CHUNK);
        stream.read(reinterpret_cast<char*>(bytes.data() + used), std::streamsize(READ_CHUNK));
        bytes.resize(used + std::size_t(stream.gcount()));
    }
    return bytes;
}

// ---- RecordInput

const std::uint8_t* RecordInput::take(std::uint64_t position, std::uint64_t count, const char* field,
                                      std::int64_t value) const {
    // Comparing against the remaining bytes avoids computing position + count, which could wrap.
    // The pointer returned below points into the bytes given to RecordInput and is valid only as
    // long as they are.
    if (count > remaining(position))
        throwMalformed(field, value);
    return mBytes.data() + position;
}

// The fixed-width readers advance the position only after take has succeeded, so a failed read
// leaves it at the field that did not fit. The number in their error message is that position,
// since there is no value to report yet.
std::uint8_t RecordInput::u8(std::uint64_t& position, const char* field) const {
    const std::uint8_t value = *take(position, 1, field, std::int64_t(position));
    position += 1;
    return value;
}

std::uint16_t RecordInput::u16(std::uint64_t& position, const char* field) const {
    const std::uint16_t value = le::getU16(take(position, 2, field, std::int64_t(position)));
    position += 2;
    return value;
}

std::uint32_t RecordInput::u32(std::uint64_t& position, const char* field) const {
    const std::uint32_t value = le::getU32(take(position, 4, field, std::int64_t(position)));
    position += 4;
    return value;
}

double RecordInput::f64(std::uint64_t& position, const char* field) const {
    const double value = le::getF64(take(position, 8, field, std::int64_t(position)));
    position += 8;
    return value;
}

// ---- properties

const std::uint8_t* MaterialProperty::takePayload(const RecordInput& input, std::uint64_t& position,
                                                  std::uint64_t count, const char* field) const {
    // A payload has to stay inside its block as well as inside the record; without this check a
    // property could consume bytes of the next block. The position is compared first because the
    // subtraction would wrap if it lay past the block end. Until setBlockEnd is called the limit
    // is the largest 64-bit value, and only the record's own bounds apply.
    if (position > mBlockEnd || count > mBlockEnd - position)
        throwMalformed(field, std::int64_t(position));
    const std::uint8_t* bytes = input.take(position, count, field, std::int64_t(position));
    position += count;
    return bytes;
}

// Writes the type code and then three payload bytes, the 4 bytes that getByteSize announces. The
// matching read starts after the code, because MaterialBlock::read has already consumed it to
// choose the class.
std::uint64_t MaterialPropertyColor::write(std::vector<std::uint8_t>& buffer, std::uint64_t position) const {
    position = le::putU8(buffer, position, getType());
    position = le::putU8(buffer, position, r);
    position = le::putU8(buffer, position, g);
    return le::putU8(buffer, position, b);
}

void MaterialPropertyColor::read(const RecordInput& input, std::uint64_t& position) {
    const std::uint8_t* bytes = takePayload(input, position, 3, "color");
    r = bytes[0];
    g = bytes[1];
    b = bytes[2];
}

void MaterialPropertyColor::apply(gnr::Cache*, const gnrx::ResolveMap*,
                                  const std::shared_ptr<gnrx::MaterialBuilder>& builder, std::wstring&) const {
    // Maps 0 to 255 onto 0.0 to 1.0, so a byte of 51 becomes 0.2.
    builder->color_r(r / 255.0);
    builder->color_g(g / 255.0);
    builder->color_b(b / 255.0);
}

std::uint64_t MaterialPropertyEdgeColor::write(std::vector<std::uint8_t>& buffer, std::uint64_t position) const {
    position = le::putU8(buffer, position, getType());
    position = le::putU8(buffer, position, r);
    position = le::putU8(buffer, position, g);
    return le::putU8(buffer, position, b);
}

void MaterialPropertyEdgeColor::read(const RecordInput& input, std::uint64_t& position) {
    const std::uint8_t* bytes = takePayload(input, position, 3, "edgeColor");
    r = bytes[0];
    g = bytes[1];
    b = bytes[2];
}

std::uint64_t MaterialPropertyByte::write(std::vector<std::uint8_t>& buffer, std::uint64_t position) const {
    position = le::putU8(buffer, position, getType());
    return le::putU8(buffer, position, value);
}

void MaterialPropertyByte::read(const RecordInput& input, std::uint64_t& position) {
    value = *takePayload(input, position, 1, "property");
}

void MaterialPropertyTransparency::apply(gnr::Cache*, const gnrx::ResolveMap*,
                                         const std::shared_ptr<gnrx::MaterialBuilder>& builder, std::wstring&) const {
    // The stored percentage is the inverse of opacity: 30 gives 0.7 and 0 gives 1.0. Bytes above
    // 100 are clamped, which keeps the opacity from going negative.
    builder->setFloat(L"opacity", 1.0 - std::min<int>(value, 100) / 100.0);
}

void MaterialPropertyShininess::apply(gnr::Cache*, const gnrx::ResolveMap*,
                                      const std::shared_ptr<gnrx::MaterialBuilder>& builder, std::wstring&) const {
    // Scales a percentage to the range 0 to 128, so 50 becomes 64. Bytes above 100 count as 100.
    const float shininess = float(std::min<int>(value, 100)) / 100.0f * 128.0f;
    builder->setFloat(L"shininess", shininess);
}

std::uint64_t MaterialPropertySharedTexture::write(std::vector<std::uint8_t>& buffer, std::uint64_t position) const {
    position = le::putU8(buffer, position, getType());
    return le::putU32(buffer, position, std::uint32_t(blockIndex));
}

void MaterialPropertySharedTexture::read(const RecordInput& input, std::uint64_t& position) {
    // The index is taken as stored; it is not compared with the number of blocks here, so code
    // that follows it has to check the range.
    blockIndex = std::int32_t(le::getU32(takePayload(input, position, 4, "sharedTexture")));
}

std::uint64_t MaterialPropertyCullBackFaces::write(std::vector<std::uint8_t>& buffer, std::uint64_t position) const {
    // The presence of the code is the whole information, so there is no payload and read consumes
    // nothing.
    return le::putU8(buffer, position, getType());
}

void MaterialPropertyCullBackFaces::apply(gnr::Cache*, const gnrx::ResolveMap*,
                                          const std::shared_ptr<gnrx::MaterialBuilder>& builder, std::wstring&) const {
    // The number 1 itself is carried in the pointer argument. It is not an address and must not be
    // dereferenced or freed.
    builder->setBlindData(L"/enc/cullFaceOverride", reinterpret_cast<void*>(std::uintptr_t(1)));
}

std::uint64_t MaterialPropertyTexture::write(std::vector<std::uint8_t>& buffer, std::uint64_t position) const {
    // The stored form is required here: for JPEG data with alpha, texBuf has to include the
    // trailing four-byte alpha offset that read strips off, or the sizes differ and this throws. A
    // null texBuf is accepted when size is 0.
    requireCount(texBuf != nullptr ? texBuf->size() : 0, size, "texture data");
    position = le::putU8(buffer, position, getType());
    position = le::putU8(buffer, position, bpp);
    position = le::putU16(buffer, position, width);
    position = le::putU16(buffer, position, height);
    position = le::putU32(buffer, position, size);
    position = le::putU32(buffer, position, tcType);
    // A null texBuf can only get this far with size 0, so the test also keeps it from being
    // dereferenced. The copy relies on the buffer having been sized beforehand.
    if (size > 0)
        std::memcpy(buffer.data() + position, texBuf->data(), size);
    return position + size;
}

void MaterialPropertyTexture::read(const RecordInput& input, std::uint64_t& position) {
    // These are the 13 header bytes after the type code: 1 for bpp, 2 each for width and height, 4
    // each for size and tcType. Together with the code they make up the 14 in getByteSize.
    const std::uint8_t* header = takePayload(input, position, 13, "texture");
    bpp = header[0];
    width = le::getU16(header + 1);
    height = le::getU16(header + 3);
    size = le::getU32(header + 5);
    tcType = le::getU32(header + 9);
    // dataOffset has only 32 bits, so a position beyond them is refused instead of being
    // truncated.
    if (position > std::numeric_limits<std::uint32_t>::max())
        throwMalformed("dataOffset", std::int64_t(position));
    dataOffset = std::uint32_t(position);
    // takePayload would refuse the same data but report the position; this check names the
    // offending size. The subtraction cannot wrap, because the header was already found to end
    // inside the block.
    if (size > blockEnd() - position)
        throwMalformed("size", size);
    const std::uint8_t* data = takePayload(input, position, size, "size");
    alphaOffset = size;
    std::uint32_t kept = size;
    // With four bytes per pixel, JPEG data ends in a 32-bit alpha offset. For a size of 1000, 996
    // bytes are kept and alphaOffset comes from the last 4; in the other cases alphaOffset equals
    // size. The position has already moved past all 1000 bytes, whatever is kept.
    if ((tcType == TC_JPEG || tcType == TC_JPEG_2) && bpp == 4) {
        if (size < 4)
            throwMalformed("size", size);
        kept = size - 4;
        alphaOffset = le::getU32(data + kept);
    } else if (tcType != TC_RAW && tcType != TC_RAW_2 && tcType != TC_JPEG && tcType != TC_JPEG_2) {
        kept = 0; // an encoding nobody reads: its bytes are skipped
    }
    // The bytes are copied, so the texture does not depend on the input buffer once reading is
    // done.
    texBuf = std::make_shared<std::vector<std::uint8_t>>(data, data + kept);
}

// ---- block

std::uint64_t MaterialBlock::getByteSize() const {
    std::uint64_t total = 0;
    for (const auto& property : properties)
        total += property->getByteSize();
    return total;
}

std::uint64_t MaterialBlock::write(std::vector<std::uint8_t>& buffer, std::uint64_t position) const {
    for (const auto& property : properties)
        position = property->write(buffer, position);
    return position;
}

void MaterialBlock::read(const RecordInput& input, std::uint64_t& position) {
    // Uses the end remembered from the last call of the four-argument overload. On a new block
    // that end is 0, so nothing is read.
    read(input, position, position, mEnd);
}

// Reads code and payload pairs until the end, the property limit or an unknown code. The position
// may therefore stop short of the end, and callers should not take it for the start of the next
// block. Properties are appended to those already present.
void MaterialBlock::read(const RecordInput& input, std::uint64_t& position, std::uint64_t start, std::uint64_t end) {
    mEnd = end;
    position = start;
    while (position < end && properties.size() < MAX_BLOCK_PROPERTIES) {
        const std::uint8_t code = input.u8(position, "property");
        std::unique_ptr<MaterialProperty> property = makeProperty(code);
        // Payloads carry no general length field, so an unknown code leaves no way to find the
        // next property. Those read so far are kept.
        if (property == nullptr) {
            gnrx::LogFormatter(gnr::LOG_WARNING, UNKNOWN_PROPERTY_WARNING);
            break;
        }
        // Has to come before read, which checks its payload against this end.
        property->setBlockEnd(end);
        property->read(input, position);
        properties.push_back(std::move(property));
    }
}

// ---- record

MultiPatchRecord::MultiPatchRecord(std::istream& stream) {
    // The bytes live only for the duration of the constructor. That is enough because every
    // section and texture is copied out of them.
    const std::vector<std::uint8_t> bytes = readAll(stream);
    std::uint64_t position = 0;
    read(RecordInput(bytes), position);
}

// The caller's bytes are needed only during the call. Bytes after the last section are left unread
// and raise no error.
MultiPatchRecord::MultiPatchRecord(std::span<const std::uint8_t> bytes) {
    std::uint64_t position = 0;
    read(RecordInput(bytes), position);
}

MultiPatchRecord::MultiPatchRecord(std::int32_t parts_, std::int32_t points_, std::int32_t normals_, std::int32_t tex_,
                                   std::int32_t texDim_, std::int32_t materials_, std::int32_t texCompType_)
    : numParts(parts_), numPoints(points_), numNormals(normals_), numTex(tex_), texDim(texDim_),
      numMaterials(materials_), texCompType(texCompType_) {
    // Negative counts are refused before the casts to std::size_t below, which would turn them
    // into enormous sizes.
    if (numParts < 0 || numPoints < 0 || numNormals < 0 || numTex < 0 || texDim < 0 || numMaterials < 0)
        throw std::invalid_argument("shape buffer record: negative count");
    std::uint32_t type = SHAPE_GENERAL_MULTIPATCH;
    if (numNormals == numPoints)
        type |= FLAG_NORMALS;
    if (numTex > 0)
        type |= FLAG_TEXTURES;
    shapeType = std::int32_t(type);
    constexpr double MAX = std::numeric_limits<double>::max();
    // The ranges start inverted, minimum at the largest double and maximum at its negative, so
    // that the first value folded in with min and max replaces both. The caller has to fill them;
    // write stores them as they are.
    box[0] = MAX;
    box[1] = MAX;
    box[2] = -MAX;
    box[3] = -MAX;
    minZ = MAX;
    maxZ = -MAX;
    minM = MAX;
    maxM = -MAX;
    parts.assign(std::size_t(numParts), 0);
    partDesc.assign(std::size_t(numParts), 0x7fffffff);
    points.assign(2 * std::size_t(numPoints), 0.0);
    pointsZ.assign(std::size_t(numPoints), 0.0);
    if (numNormals > 0)
        normals.assign(3 * std::size_t(numNormals), 0.0f);
    if (numTex > 0) {
        texParts.assign(std::size_t(numParts), 0);
        texCoords.assign(std::size_t(numTex) * std::size_t(texDim), 0.0f);
    }
    // Only the offsets are allocated. The caller still has to add numMaterials entries to blocks
    // and call setMaterialOffsets, since write checks both arrays against the count.
    if (numMaterials > 0)
        materials.assign(std::size_t(numMaterials) + 1, 0);
}

// Decides whether a four-byte word precedes the blocks. getByteSize, setMaterialOffsets and write
// all depend on this answer, so adding or removing a texture makes earlier offsets and sizes
// stale. A shared texture property does not count.
bool MultiPatchRecord::hasTextures() const {
    for (const auto& block : blocks) {
        if (block == nullptr)
            continue;
        for (const auto& property : block->properties)
            if (property->getType() == PROPERTY_TEXTURE)
                return true;
    }
    return false;
}

void MultiPatchRecord::setMaterialOffsets() {
    std::uint64_t offset = hasTextures() ? 4 : 0;
    // There is one more offset than there are blocks, and block i spans materials[i] to
    // materials[i + 1]. A color block of 4 bytes followed by a block with one 100-byte texture
    // (114 bytes) gives 4, 8, 122. A null block gets an empty span.
    materials.assign(blocks.size() + 1, 0);
    materials[0] = std::int32_t(offset);
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        offset += blocks[i] != nullptr ? blocks[i]->getByteSize() : 0;
        if (offset > std::uint64_t(std::numeric_limits<std::int32_t>::max()))
            throw std::length_error("shape buffer record: material blocks exceed 2 GiB");
        materials[i + 1] = std::int32_t(offset);
    }
}

std::uint64_t MultiPatchRecord::getByteSize() const {
    const std::uint64_t parts64 = std::uint64_t(std::max(numParts, 0));
    // The 64 bytes are shapeType (4), box (32), two counts (8), the Z range (16) and numMs (4).
    // Each part adds an entry in parts and in partDesc, each point three doubles. With the counts
    // added below, one part with three points and nothing else takes 64 + 8 + 72 + 16 = 160 bytes.
    std::uint64_t total = 64 + 8 * parts64 + 24 * std::uint64_t(std::max(numPoints, 0));
    if (numMs > 0)
        total += 16 + 8 * std::uint64_t(numMs);
    // The counts numIDs and numNormals are stored even when their arrays are empty; the same holds
    // for numTex and numMaterials further down.
    total += 8;
    if (numIDs > 0)
        total += 4 * std::uint64_t(numIDs);
    if (numNormals > 0)
        total += 12 * std::uint64_t(numNormals);
    total += 4;
    if (numTex > 0)
        total += 4 + 4 * parts64 + 4 * std::uint64_t(numTex) * std::uint64_t(std::max(texDim, 0));
    total += 4;
    if (numMaterials > 0) {
        total += 4 + 4 * (std::uint64_t(numMaterials) + 1);
        if (hasTextures())
            total += 4;
        for (const auto& block : blocks)
            if (block != nullptr)
                total += block->getByteSize();
    }
    return total;
}

std::uint64_t MultiPatchRecord::write(std::vector<std::uint8_t>& buffer, std::uint64_t position) const {
    // The arrays are public and can drift from their counts, so they are checked before the first
    // byte is written. A mismatch would shift every later field.
    requireCount(parts.size(), std::uint64_t(numParts), "parts");
    requireCount(partDesc.size(), std::uint64_t(numParts), "partDesc");
    requireCount(points.size(), 2 * std::uint64_t(numPoints), "points");
    requireCount(pointsZ.size(), std::uint64_t(numPoints), "pointsZ");
    requireCount(Ms.size(), std::uint64_t(std::max(numMs, 0)), "Ms");
    requireCount(IDs.size(), std::uint64_t(std::max(numIDs, 0)), "IDs");
    requireCount(normals.size(), 3 * std::uint64_t(std::max(numNormals, 0)), "normals");
    if (numTex > 0) {
        requireCount(texParts.size(), std::uint64_t(numParts), "texParts");
        requireCount(texCoords.size(), std::uint64_t(numTex) * std::uint64_t(std::max(texDim, 0)), "texCoords");
    }
    if (numMaterials > 0) {
        requireCount(materials.size(), std::uint64_t(numMaterials) + 1, "materials");
        requireCount(blocks.size(), std::uint64_t(numMaterials), "blocks");
    }
    // The first comparison protects the subtraction in the second from wrapping when the position
    // lies past the buffer's end.
    if (buffer.size() < position || getByteSize() > buffer.size() - position)
        throw std::length_error("shape buffer record: buffer too small");

    position = le::putU32(buffer, position, std::uint32_t(shapeType));
    for (const double value : box)
        position = le::putF64(buffer, position, value);
    position = le::putU32(buffer, position, std::uint32_t(numParts));
    position = le::putU32(buffer, position, std::uint32_t(numPoints));
    position = putArray(buffer, position, parts);
    position = putArray(buffer, position, partDesc);
    position = putArray(buffer, position, points);
    // The Z range and values are written whatever shapeType says, while read expects them only for
    // a multipatch type or with FLAG_Z set. The two have to agree for the record to be read back.
    position = le::putF64(buffer, position, minZ);
    position = le::putF64(buffer, position, maxZ);
    position = putArray(buffer, position, pointsZ);
    position = le::putU32(buffer, position, std::uint32_t(numMs));
    if (numMs > 0) {
        position = le::putF64(buffer, position, minM);
        position = le::putF64(buffer, position, maxM);
        position = putArray(buffer, position, Ms);
    }
    position = le::putU32(buffer, position, std::uint32_t(numIDs));
    position = putArray(buffer, position, IDs);
    position = le::putU32(buffer, position, std::uint32_t(numNormals));
    position = putArray(buffer, position, normals);
    position = le::putU32(buffer, position, std::uint32_t(numTex));
    if (numTex > 0) {
        position = le::putU32(buffer, position, std::uint32_t(texDim));
        position = putArray(buffer, position, texParts);
        position = putArray(buffer, position, texCoords);
    }
    position = le::putU32(buffer, position, std::uint32_t(numMaterials));
    if (numMaterials > 0) {
        position = le::putU32(buffer, position, std::uint32_t(texCompType));
        position = putArray(buffer, position, materials);
        // The word holds the byte size of all blocks without itself. It lies between the offsets
        // and the first block, which is why the offsets start at 4 in this case. The reader steps
        // over it by following the offsets.
        if (hasTextures()) {
            std::uint64_t total = 0;
            for (const auto& block : blocks)
                total += block->getByteSize();
            position = le::putU32(buffer, position, std::uint32_t(total));
        }
        for (const auto& block : blocks)
            position = block->write(buffer, position);
    }
    return position;
}

// Expects a newly constructed record: blocks are appended, and the arrays of absent sections keep
// what they held. readParts comes first because numPoints determines the length of the Z values
// and, in one case, of the M values.
void MultiPatchRecord::read(const RecordInput& input, std::uint64_t& position) {
    shapeType = input.i32(position, "shapeType");
    for (double& value : box)
        value = input.f64(position, "box");
    readParts(input, position);

    const std::uint8_t type = geometryType();
    const bool multipatch = type == TYPE_MULTIPATCH_M || type == TYPE_MULTIPATCH;
    const bool hasZ = (std::uint32_t(shapeType) & FLAG_Z) != 0;
    // Multipatches always carry Z, also when a writer leaves the flag clear.
    if (hasZ || multipatch) {
        minZ = input.f64(position, "minZ");
        maxZ = input.f64(position, "maxZ");
        readDoubles(input, position, pointsZ, std::uint64_t(numPoints), "numPoints");
    } else if (type == TYPE_GENERAL_MULTIPATCH) {
        pointsZ.assign(std::size_t(numPoints), 0.0);
        gnrx::LogFormatter(gnr::LOG_WARNING, NO_Z_WARNING);
    }

    // A multipatch that ends right after its Z values has no M values.
    if (multipatch && input.remaining(position) == 0) {
        numMs = 0;
        return;
    }
    // With FLAG_M set, a multipatch stores no M count and has one M value per point. In the
    // remaining cases the count is read from the record.
    if (multipatch && (std::uint32_t(shapeType) & FLAG_M) != 0)
        numMs = numPoints;
    else
        numMs = input.i32(position, "numMs");
    if (numMs > 0) {
        // The 2 stands for minM and maxM ahead of the values: a numMs of 3 needs 5 doubles, or 40
        // bytes.
        if (!fits(input, position, std::uint64_t(numMs) + 2, 8))
            throwMalformed("numMs", numMs);
        minM = input.f64(position, "minM");
        maxM = input.f64(position, "maxM");
        readDoubles(input, position, Ms, std::uint64_t(numMs), "numMs");
    }
    if (type == TYPE_GENERAL_MULTIPATCH)
        readExtended(input, position);
}

void MultiPatchRecord::readParts(const RecordInput& input, std::uint64_t& position) {
    numParts = input.i32(position, "numParts");
    // Each part needs 8 bytes, 4 in parts and 4 in partDesc. The sign is tested first, since a
    // negative count cast to unsigned would be huge.
    if (numParts < 0 || !fits(input, position, std::uint64_t(numParts), 8))
        throwMalformed("numParts", numParts);
    numPoints = input.i32(position, "numPoints");
    // The part arrays lie between this count and the points, so the check starts behind them. Both
    // counts are thus proven before any array is sized.
    if (numPoints < 0 || !fits(input, position + 8 * std::uint64_t(numParts), std::uint64_t(numPoints), 16))
        throwMalformed("numPoints", numPoints);
    readInts(input, position, parts, std::uint64_t(numParts), "numParts");
    // Later code subtracts neighbouring entries to get point counts, which works only if they
    // ascend and stay within numPoints.
    checkRuns(parts, numPoints, "parts");
    readInts(input, position, partDesc, std::uint64_t(numParts), "numParts");
    readDoubles(input, position, points, 2 * std::uint64_t(numPoints), "numPoints");
}

// The sections follow one another without markers, so each must be consumed completely for the
// next count to be found. Negative ID, normal and material counts are treated as absent sections,
// whereas a negative numTex is an error.
void MultiPatchRecord::readExtended(const RecordInput& input, std::uint64_t& position) {
    numIDs = input.i32(position, "numIDs");
    if (numIDs > 0) {
        if (!fits(input, position, std::uint64_t(numIDs), 4))
            throwMalformed("numIDs", numIDs);
        readInts(input, position, IDs, std::uint64_t(numIDs), "numIDs");
    }
    numNormals = input.i32(position, "numNormals");
    if (numNormals > 0) {
        if (!fits(input, position, std::uint64_t(numNormals), 12))
            throwMalformed("numNormals", numNormals);
        readFloats(input, position, normals, 3 * std::uint64_t(numNormals), "numNormals");
    }
    numTex = input.i32(position, "numTex");
    if (numTex < 0)
        throwMalformed("numTex", numTex);
    if (numTex > 0) {
        texDim = input.i32(position, "texDim");
        if (texDim < 1)
            throwMalformed("texDim", texDim);
        const std::uint64_t values = std::uint64_t(numTex) * std::uint64_t(texDim);
        // The texture coordinates begin after one integer per part. Their room is checked in two
        // steps so that the error names the right field: numTex if not even one float per tuple
        // fits, texDim if only the full tuples are too large.
        const std::uint64_t tuplesAt = position + 4 * std::uint64_t(numParts);
        if (!fits(input, position, std::uint64_t(numParts), 4) || !fits(input, tuplesAt, std::uint64_t(numTex), 4))
            throwMalformed("numTex", numTex);
        if (!fits(input, tuplesAt, values, 4))
            throwMalformed("texDim", texDim);
        readInts(input, position, texParts, std::uint64_t(numParts), "texParts");
        checkRuns(texParts, numTex, "texParts");
        // A part's tuples are empty or one per point.
        for (std::size_t k = 0; k < texParts.size(); ++k) {
            const bool last = k + 1 == texParts.size();
            // The last part has no successor, so its run ends at the total. With parts 0, 4 of 10
            // points and texParts 0, 0 of 6 tuples, the first part has no tuples and the second
            // has 6 for its 6 points, which is accepted.
            const std::int64_t tuples = std::int64_t(last ? numTex : texParts[k + 1]) - texParts[k];
            const std::int64_t pointCount = std::int64_t(last ? numPoints : parts[k + 1]) - parts[k];
            if (tuples != 0 && tuples != pointCount)
                throwMalformed("texParts", texParts[k]);
        }
        readFloats(input, position, texCoords, values, "numTex");
    }
    numMaterials = input.i32(position, "numMaterials");
    if (numMaterials > 0)
        readBlocks(input, position);
    else
        numMaterials = 0;
}

void MultiPatchRecord::readBlocks(const RecordInput& input, std::uint64_t& position) {
    texCompType = input.i32(position, "texCompType");
    if (!fits(input, position, std::uint64_t(numMaterials) + 1, 4))
        throwMalformed("numMaterials", numMaterials);
    readInts(input, position, materials, std::uint64_t(numMaterials) + 1, "numMaterials");
    // Offsets count from the byte after the offset array, not from the start of the record.
    const std::uint64_t base = position;
    const std::uint64_t area = input.remaining(base);
    std::int32_t previous = 0;
    for (const std::int32_t offset : materials) {
        // Ascending offsets guarantee that no block ends before it starts. The first comparison
        // also catches negative values before the cast to unsigned.
        if (offset < previous || std::uint64_t(offset) > area)
            throwMalformed("materials", offset);
        previous = offset;
    }
    blocks.reserve(std::size_t(numMaterials));
    for (std::int32_t i = 0; i < numMaterials; ++i) {
        const std::uint64_t start = base + std::uint64_t(materials[std::size_t(i)]);
        const std::uint64_t end = base + std::uint64_t(materials[std::size_t(i) + 1]);
        // An empty span is not fatal. The null entry keeps the later blocks at their own index,
        // and users of blocks have to test for it.
        if (start == end) {
            gnrx::LogFormatter(gnr::LOG_WARNING, INVALID_BLOCK_WARNING) % i % numMaterials;
            blocks.emplace_back();
            continue;
        }
        auto block = std::make_unique<MaterialBlock>();
        // A separate position is used because a block may stop reading early; the next one is
        // found from its offset regardless.
        std::uint64_t blockPosition = start;
        block->read(input, blockPosition, start, end);
        blocks.push_back(std::move(block));
    }
    // Moves past the whole block area as the offsets define it, including bytes that no block
    // consumed.
    position = base + std::uint64_t(materials.back());
}

} // namespace common::mpr
