#pragma once

// The multipatch record of a shape buffer in memory: its reader, its writer and its byte size.
// All numbers are little-endian and written field by field. The reader takes the whole record
// into memory first and checks every count, offset and payload against the bytes it holds
// before it sizes or indexes anything; a record that does not fit throws gnrx::StatusException
// 30 "Malformed shape buffer: <field> <value> does not fit the record".

#include "gnrx/MaterialBuilder.h"
#include "shapebuffer/MultiPatchLayout.h"

#include <cstdint>
#include <istream>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace gnr {
class Cache;
}
namespace gnrx {
class ResolveMap;
}

namespace common::mpr {

// A block yields at most this many properties.
inline constexpr std::size_t MAX_BLOCK_PROPERTIES = 11;

// The bytes of one record, read with bounds checks. Positions count from the record's first byte.
class RecordInput {
public:
    explicit RecordInput(std::span<const std::uint8_t> bytes) : mBytes(bytes) {}

    std::uint64_t size() const { return mBytes.size(); }
    std::uint64_t remaining(std::uint64_t position) const {
        return position < mBytes.size() ? mBytes.size() - position : 0;
    }
    // The `count` bytes at `position`; throws the malformed-record error naming `field` and
    // `value` when they are not all there.
    const std::uint8_t* take(std::uint64_t position, std::uint64_t count, const char* field, std::int64_t value) const;

    std::uint8_t u8(std::uint64_t& position, const char* field) const;
    std::uint16_t u16(std::uint64_t& position, const char* field) const;
    std::uint32_t u32(std::uint64_t& position, const char* field) const;
    std::int32_t i32(std::uint64_t& position, const char* field) const { return std::int32_t(u32(position, field)); }
    double f64(std::uint64_t& position, const char* field) const;

private:
    std::span<const std::uint8_t> mBytes;
};

// Throws gnrx::StatusException 30 "Malformed shape buffer: <field> <value> does not fit the record".
[[noreturn]] void throwMalformed(const char* field, std::int64_t value);

class BufferObject {
public:
    virtual ~BufferObject() = default;
    // The exact number of bytes write produces.
    virtual std::uint64_t getByteSize() const = 0;
    // Writes at `position` of a buffer sized with getByteSize beforehand; returns the position
    // after the last byte written.
    virtual std::uint64_t write(std::vector<std::uint8_t>& buffer, std::uint64_t position) const = 0;
    // Reads at `position` and advances it by the bytes read.
    virtual void read(const RecordInput& input, std::uint64_t& position) = 0;
};

class MaterialProperty : public BufferObject {
public:
    explicit MaterialProperty(std::uint8_t type) : mType(type) {}
    std::uint8_t getType() const { return mType; }
    // Sets the property's value on the builder; cache, map and warnings are unused.
    virtual void apply(gnr::Cache* cache, const gnrx::ResolveMap* resolveMap,
                       const std::shared_ptr<gnrx::MaterialBuilder>& builder, std::wstring& warnings) const = 0;

    // The property bytes of a block end at `end`; reading past it is malformed.
    void setBlockEnd(std::uint64_t end) { mBlockEnd = end; }

protected:
    std::uint64_t blockEnd() const { return mBlockEnd; }
    const std::uint8_t* takePayload(const RecordInput& input, std::uint64_t& position, std::uint64_t count,
                                    const char* field) const;

private:
    std::uint8_t mType;
    std::uint64_t mBlockEnd = UINT64_MAX;
};

class MaterialPropertyColor : public MaterialProperty {
public:
    MaterialPropertyColor() : MaterialProperty(PROPERTY_COLOR) {}
    MaterialPropertyColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue)
        : MaterialProperty(PROPERTY_COLOR), r(red), g(green), b(blue) {}
    std::uint64_t getByteSize() const override { return 4; }
    std::uint64_t write(std::vector<std::uint8_t>& buffer, std::uint64_t position) const override;
    void read(const RecordInput& input, std::uint64_t& position) override;
    void apply(gnr::Cache*, const gnrx::ResolveMap*, const std::shared_ptr<gnrx::MaterialBuilder>& builder,
               std::wstring&) const override;
    std::uint8_t r = 255, g = 255, b = 255;
};

class MaterialPropertyEdgeColor : public MaterialProperty {
public:
    MaterialPropertyEdgeColor() : MaterialProperty(PROPERTY_EDGE_COLOR) {}
    std::uint64_t getByteSize() const override { return 4; }
    std::uint64_t write(std::vector<std::uint8_t>& buffer, std::uint64_t position) const override;
    void read(const RecordInput& input, std::uint64_t& position) override;
    void apply(gnr::Cache*, const gnrx::ResolveMap*, const std::shared_ptr<gnrx::MaterialBuilder>&,
               std::wstring&) const override {}
    std::uint8_t r = 255, g = 255, b = 255;
};

// One byte of payload: transparency, shininess and edge width.
class MaterialPropertyByte : public MaterialProperty {
public:
    MaterialPropertyByte(std::uint8_t type, std::uint8_t initial) : MaterialProperty(type), value(initial) {}
    std::uint64_t getByteSize() const override { return 2; }
    std::uint64_t write(std::vector<std::uint8_t>& buffer, std::uint64_t position) const override;
    void read(const RecordInput& input, std::uint64_t& position) override;
    std::uint8_t value;
};

class MaterialPropertyTransparency : public MaterialPropertyByte {
public:
    explicit MaterialPropertyTransparency(std::uint8_t percent = 0)
        : MaterialPropertyByte(PROPERTY_TRANSPARENCY, percent) {}
    void apply(gnr::Cache*, const gnrx::ResolveMap*, const std::shared_ptr<gnrx::MaterialBuilder>& builder,
               std::wstring&) const override;
};

class MaterialPropertyShininess : public MaterialPropertyByte {
public:
    explicit MaterialPropertyShininess(std::uint8_t percent = 1) : MaterialPropertyByte(PROPERTY_SHININESS, percent) {}
    void apply(gnr::Cache*, const gnrx::ResolveMap*, const std::shared_ptr<gnrx::MaterialBuilder>& builder,
               std::wstring&) const override;
};

class MaterialPropertyEdgeWidth : public MaterialPropertyByte {
public:
    explicit MaterialPropertyEdgeWidth(std::uint8_t width = 0) : MaterialPropertyByte(PROPERTY_EDGE_WIDTH, width) {}
    void apply(gnr::Cache*, const gnrx::ResolveMap*, const std::shared_ptr<gnrx::MaterialBuilder>&,
               std::wstring&) const override {}
};

class MaterialPropertySharedTexture : public MaterialProperty {
public:
    explicit MaterialPropertySharedTexture(std::int32_t block = 0)
        : MaterialProperty(PROPERTY_SHARED_TEXTURE), blockIndex(block) {}
    std::uint64_t getByteSize() const override { return 5; }
    std::uint64_t write(std::vector<std::uint8_t>& buffer, std::uint64_t position) const override;
    void read(const RecordInput& input, std::uint64_t& position) override;
    void apply(gnr::Cache*, const gnrx::ResolveMap*, const std::shared_ptr<gnrx::MaterialBuilder>&,
               std::wstring&) const override {}
    std::int32_t blockIndex;
};

class MaterialPropertyCullBackFaces : public MaterialProperty {
public:
    MaterialPropertyCullBackFaces() : MaterialProperty(PROPERTY_CULL_BACK_FACES) {}
    std::uint64_t getByteSize() const override { return 1; }
    std::uint64_t write(std::vector<std::uint8_t>& buffer, std::uint64_t position) const override;
    void read(const RecordInput&, std::uint64_t&) override {}
    void apply(gnr::Cache*, const gnrx::ResolveMap*, const std::shared_ptr<gnrx::MaterialBuilder>& builder,
               std::wstring&) const override;
};

class MaterialPropertyTexture : public MaterialProperty {
public:
    MaterialPropertyTexture() : MaterialProperty(PROPERTY_TEXTURE) {}
    std::uint64_t getByteSize() const override { return 14 + std::uint64_t(size); }
    std::uint64_t write(std::vector<std::uint8_t>& buffer, std::uint64_t position) const override;
    void read(const RecordInput& input, std::uint64_t& position) override;
    void apply(gnr::Cache*, const gnrx::ResolveMap*, const std::shared_ptr<gnrx::MaterialBuilder>&,
               std::wstring&) const override {}

    std::uint8_t bpp = 0;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::uint32_t tcType = 2;
    // For writing, `size` bytes as they are stored (JPEG-with-alpha data with its trailing
    // alpha offset); as read, the data without the trailing alpha offset.
    std::shared_ptr<std::vector<std::uint8_t>> texBuf = std::make_shared<std::vector<std::uint8_t>>();
    std::uint32_t dataOffset = 0; // position of the data in the record, set by the reader
    std::uint32_t size = 0;
    std::uint32_t alphaOffset = 0;
};

class MaterialBlock : public BufferObject {
public:
    std::uint64_t getByteSize() const override;
    std::uint64_t write(std::vector<std::uint8_t>& buffer, std::uint64_t position) const override;
    // Reads the block between the record positions `position` and `end`.
    void read(const RecordInput& input, std::uint64_t& position) override;
    void read(const RecordInput& input, std::uint64_t& position, std::uint64_t start, std::uint64_t end);

    std::vector<std::unique_ptr<MaterialProperty>> properties;

private:
    std::uint64_t mEnd = 0;
};

class MultiPatchRecord : public BufferObject {
public:
    // Reads one record: from the stream's position to its end (in chunks, the buffer growing),
    // or from bytes already in memory.
    explicit MultiPatchRecord(std::istream& stream);
    explicit MultiPatchRecord(std::span<const std::uint8_t> bytes);
    // An empty record for writing, with the arrays sized by the counts.
    MultiPatchRecord(std::int32_t numParts, std::int32_t numPoints, std::int32_t numNormals, std::int32_t numTex,
                     std::int32_t texDim, std::int32_t numMaterials, std::int32_t texCompType);

    std::uint64_t getByteSize() const override;
    std::uint64_t write(std::vector<std::uint8_t>& buffer, std::uint64_t position) const override;
    void read(const RecordInput& input, std::uint64_t& position) override;
    // Any block holds a texture property.
    bool hasTextures() const;
    // Fills `materials` from the blocks' byte sizes (the first block at 4 when hasTextures, else 0).
    void setMaterialOffsets();
    std::uint8_t geometryType() const { return std::uint8_t(std::uint32_t(shapeType) & 0xffu); }

    std::int32_t shapeType = 0;
    double box[4] = {0, 0, 0, 0};
    std::int32_t numParts = 0;
    std::int32_t numPoints = 0;
    std::vector<std::int32_t> parts;
    std::vector<std::int32_t> partDesc;
    std::vector<double> points; // X, Y pairs
    double minZ = 0, maxZ = 0;
    std::vector<double> pointsZ;
    std::int32_t numMs = 0;
    double minM = 0, maxM = 0;
    std::vector<double> Ms;
    std::int32_t numIDs = 0;
    std::vector<std::int32_t> IDs;
    std::int32_t numNormals = 0;
    std::vector<float> normals;
    std::int32_t numTex = 0;
    std::int32_t texDim = 0;
    std::vector<std::int32_t> texParts;
    std::vector<float> texCoords;
    std::int32_t numMaterials = 0;
    std::int32_t texCompType = 0;
    std::vector<std::int32_t> materials;
    // One entry per block; null for a block skipped as invalid.
    std::vector<std::unique_ptr<MaterialBlock>> blocks;

private:
    void readParts(const RecordInput& input, std::uint64_t& position);
    void readExtended(const RecordInput& input, std::uint64_t& position);
    void readBlocks(const RecordInput& input, std::uint64_t& position);
};

// Reads a stream from its position to its end in chunks of at most 1 MiB.
std::vector<std::uint8_t> readAll(std::istream& stream);

} // namespace common::mpr
