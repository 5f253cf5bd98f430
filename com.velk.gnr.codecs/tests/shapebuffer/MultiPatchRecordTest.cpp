/*
 * Writes multipatch shape records to bytes, reads them back and checks fields, layout and
 * failures. Most tests build a record with makeRecord, turn it into bytes, in some cases edit
 * those bytes at known offsets, and construct a MultiPatchRecord from the result. Layout and
 * multipatch32 spell out the byte positions by hand for this. The reader treats bad input in two
 * ways: an empty material block or an unknown property code gives a warning and reading goes on,
 * while counts, offsets or sizes that do not fit end in a StatusException.
 */
#include "ShapeBufferTestSupport.h"

#include "CodecsTestSupport.h"

#include "gnrx/StatusException.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace sbtest;
using common::mpr::MaterialProperty;
using common::mpr::MaterialPropertyColor;
using common::mpr::MaterialPropertyTexture;
namespace mpr = common::mpr;

// A property whose bytes are given as they stand (an unknown code among them).
class RawProperty : public MaterialProperty {
public:
    // The base is initialized before mBytes, so the code is read from bytes before the vector is
    // moved away. An empty vector makes at(0) throw.
    explicit RawProperty(std::vector<std::uint8_t> bytes) : MaterialProperty(bytes.at(0)), mBytes(std::move(bytes)) {}
    std::uint64_t getByteSize() const override { return mBytes.size(); }
    std::uint64_t write(std::vector<std::uint8_t>& buffer, std::uint64_t position) const override {
        // The buffer must already have room for the bytes, since nothing here makes it grow. The
        // return value is the position where the next property starts, so it has to agree with
        // getByteSize.
        std::memcpy(buffer.data() + position, mBytes.data(), mBytes.size());
        return position + mBytes.size();
    }
    void read(const mpr::RecordInput&, std::uint64_t&) override {}
    void apply(gnr::Cache*, const gnrx::ResolveMap*, const std::shared_ptr<gnrx::MaterialBuilder>&,
               std::wstring&) const override {}

private:
    std::vector<std::uint8_t> mBytes;
};

// The three coordinates follow different rules, so swapped axes or points would show. Point 2 with
// the default z is (2, 1, 3.5).
std::vector<std::array<double, 3>> pointRun(std::size_t count, double z = 1.5) {
    std::vector<std::array<double, 3>> points;
    for (std::size_t i = 0; i < count; ++i)
        points.push_back({double(i), double(i * i) - 3.0, z + double(i)});
    return points;
}

// Steps of 1/8 and 1/16 are exact in float, so the values can be compared for equality after a
// round trip. Entry 2 is (0.25, 0.875).
std::vector<std::array<float, 2>> uvRun(std::size_t count) {
    std::vector<std::array<float, 2>> uvs;
    for (std::size_t i = 0; i < count; ++i)
        uvs.push_back({float(i) / 8.0f, 1.0f - float(i) / 16.0f});
    return uvs;
}

// A part without UVs gets an empty list, not a list of zeros. material is the index of the block
// the part uses.
Part part(std::uint32_t type, std::size_t count, bool uvs, std::uint32_t material = 0) {
    return Part{type, pointRun(count), uvs ? uvRun(count) : std::vector<std::array<float, 2>>{}, material};
}

// The record is built only when make is called in the loop, so a failure while building it is
// reported under the name of its case.
struct RoundTripCase {
    const char* name;
    std::function<MultiPatchRecord()> make;
};

void expectSameProperty(const MaterialProperty& written, const MaterialProperty& read,
                        const std::vector<std::uint8_t>& bytes) {
    // The types must agree before the casts below, because read is cast to the class that the type
    // of written stands for.
    ASSERT_EQ(written.getType(), read.getType());
    switch (written.getType()) {
    case mpr::PROPERTY_COLOR: {
        const auto& a = static_cast<const MaterialPropertyColor&>(written);
        const auto& b = static_cast<const MaterialPropertyColor&>(read);
        EXPECT_EQ(std::tie(a.r, a.g, a.b), std::tie(b.r, b.g, b.b));
        break;
    }
    case mpr::PROPERTY_EDGE_COLOR: {
        const auto& a = static_cast<const mpr::MaterialPropertyEdgeColor&>(written);
        const auto& b = static_cast<const mpr::MaterialPropertyEdgeColor&>(read);
        EXPECT_EQ(std::tie(a.r, a.g, a.b), std::tie(b.r, b.g, b.b));
        break;
    }
    // These three types keep a single byte value in a common base class, so one comparison serves
    // them all.
    case mpr::PROPERTY_TRANSPARENCY:
    case mpr::PROPERTY_SHININESS:
    case mpr::PROPERTY_EDGE_WIDTH:
        EXPECT_EQ(static_cast<const mpr::MaterialPropertyByte&>(written).value,
                  static_cast<const mpr::MaterialPropertyByte&>(read).value);
        break;
    case mpr::PROPERTY_SHARED_TEXTURE:
        EXPECT_EQ(static_cast<const mpr::MaterialPropertySharedTexture&>(written).blockIndex,
                  static_cast<const mpr::MaterialPropertySharedTexture&>(read).blockIndex);
        break;
    case mpr::PROPERTY_TEXTURE: {
        const auto& a = static_cast<const MaterialPropertyTexture&>(written);
        const auto& b = static_cast<const MaterialPropertyTexture&>(read);
        EXPECT_EQ(std::tie(a.bpp, a.width, a.height, a.size, a.tcType),
                  std::tie(b.bpp, b.width, b.height, b.size, b.tcType));
        // JPEG data with 4 bpp ends in a 4-byte little-endian offset to the alpha data. The reader
        // takes these bytes off texBuf and puts their value in alphaOffset; in other textures
        // alphaOffset equals the size. The 33 bytes of the 3 bpp texture below are thus kept
        // whole, with alphaOffset 33.
        const bool alpha = a.bpp == 4 && (a.tcType == mpr::TC_JPEG || a.tcType == mpr::TC_JPEG_2);
        const std::size_t kept = alpha ? a.size - 4 : a.size;
        EXPECT_EQ(*b.texBuf, std::vector<std::uint8_t>(a.texBuf->begin(), a.texBuf->begin() + kept));
        EXPECT_EQ(b.alphaOffset, alpha ? mpr::le::getU32(a.texBuf->data() + kept) : a.size);
        // The range is checked with an ASSERT, since memcmp would otherwise read past the end of
        // bytes. The sum is taken in 64 bits so that two 32-bit values cannot wrap.
        ASSERT_LE(std::uint64_t(b.dataOffset) + b.size, bytes.size());
        // dataOffset counts from the start of the whole record, and the stored data still has its
        // last 4 bytes, so the full size is compared here.
        EXPECT_EQ(std::memcmp(bytes.data() + b.dataOffset, a.texBuf->data(), a.size), 0);
        break;
    }
    // Properties without a value, such as the one for culling back faces, are compared by type
    // alone.
    default:
        break;
    }
}

class MultiPatchRecordTest : public ::testing::Test {
protected:
    // Runs before each test, so ensureRuntime is called many times in one process.
    void SetUp() override { codecstest::ensureRuntime(); }
};

TEST_F(MultiPatchRecordTest, RoundTripKeepsCountsArraysOffsetsAndProperties) {
    const std::vector<RoundTripCase> cases = {
        {"triangles only", [] { return makeRecord({part(mpr::PART_TRIANGLES, 6, false)}, false); }},
        {"every part type with normals and UVs, two blocks",
         [] {
             // The last argument of part is the block index. The second block refers to the
             // texture of block 0 and also has a 3 bpp JPEG of its own, so both kinds of texture
             // property share a block.
             return makeRecord({part(mpr::PART_TRIANGLE_STRIP, 5, true, 0), part(mpr::PART_TRIANGLE_FAN, 4, true, 1),
                                part(mpr::PART_OUTER_RING, 5, true, 1), part(mpr::PART_INNER_RING, 4, true, 1),
                                part(mpr::PART_FIRST_RING, 4, true), part(mpr::PART_RING, 4, true),
                                part(mpr::PART_TRIANGLES, 3, true)},
                               true,
                               blocks(block(props(std::make_unique<MaterialPropertyColor>(10, 20, 30),
                                                  makeTexture(4, mpr::TC_JPEG, jpgaData(40, 9)),
                                                  std::make_unique<mpr::MaterialPropertyTransparency>(25),
                                                  std::make_unique<mpr::MaterialPropertyShininess>(77),
                                                  std::make_unique<mpr::MaterialPropertyCullBackFaces>())),
                                      block(props(std::make_unique<mpr::MaterialPropertySharedTexture>(0),
                                                  std::make_unique<mpr::MaterialPropertyEdgeColor>(),
                                                  std::make_unique<mpr::MaterialPropertyEdgeWidth>(3),
                                                  makeTexture(3, mpr::TC_JPEG, std::vector<std::uint8_t>(33, 0xab))))));
         }},
        {"parts with and without UVs, blocks without textures",
         [] {
             // Only the middle part has UVs, so the UV starts must stay in step with the parts
             // when a part adds no tuples.
             return makeRecord({part(mpr::PART_TRIANGLES, 3, false), part(mpr::PART_TRIANGLES, 6, true, 1),
                                part(mpr::PART_OUTER_RING, 5, false, 2)},
                               false,
                               blocks(block(props(std::make_unique<MaterialPropertyColor>(1, 2, 3))),
                                      block(props(std::make_unique<mpr::MaterialPropertyShininess>(5))),
                                      block(props(std::make_unique<MaterialPropertyColor>(4, 5, 6),
                                                  std::make_unique<mpr::MaterialPropertyTransparency>(100)))));
         }},
        {"raw textures of several bpp",
         [] {
             return makeRecord({part(mpr::PART_TRIANGLES, 3, true)}, true,
                               blocks(block(props(makeTexture(1, mpr::TC_RAW, std::vector<std::uint8_t>(4, 7)),
                                                  makeTexture(4, mpr::TC_RAW_2, std::vector<std::uint8_t>(16, 9)))),
                                      block(props(makeTexture(4, mpr::TC_JPEG_2, jpgaData(5, 0))))));
         }},
    };
    for (const RoundTripCase& c : cases) {
        SCOPED_TRACE(c.name);
        const MultiPatchRecord written = c.make();
        // The buffer gets its full size first, as write fills it in place. Starting at 0, the end
        // position must equal the size.
        std::vector<std::uint8_t> bytes(written.getByteSize());
        EXPECT_EQ(written.write(bytes, 0), written.getByteSize());

        // With parentheses instead of braces this would declare a function that takes a span named
        // bytes.
        const MultiPatchRecord read{std::span<const std::uint8_t>(bytes)};
        EXPECT_EQ(read.shapeType, written.shapeType);
        EXPECT_EQ(read.numParts, written.numParts);
        EXPECT_EQ(read.numPoints, written.numPoints);
        EXPECT_EQ(read.numNormals, written.numNormals);
        EXPECT_EQ(read.numTex, written.numTex);
        EXPECT_EQ(read.numMaterials, written.numMaterials);
        EXPECT_EQ(read.parts, written.parts);
        EXPECT_EQ(read.partDesc, written.partDesc);
        EXPECT_EQ(read.points, written.points);
        EXPECT_EQ(read.pointsZ, written.pointsZ);
        // box is a plain array, so it is copied into vectors to compare the four values and not
        // two addresses.
        EXPECT_EQ(std::vector<double>(read.box, read.box + 4), std::vector<double>(written.box, written.box + 4));
        EXPECT_EQ(std::tie(read.minZ, read.maxZ), std::tie(written.minZ, written.maxZ));
        EXPECT_EQ(read.normals, written.normals);
        EXPECT_EQ(read.texParts, written.texParts);
        EXPECT_EQ(read.texCoords, written.texCoords);
        EXPECT_EQ(read.materials, written.materials);
        EXPECT_EQ(read.hasTextures(), written.hasTextures());
        // The counts are asserted before the loops, which use one index for both records.
        ASSERT_EQ(read.blocks.size(), written.blocks.size());
        for (std::size_t b = 0; b < read.blocks.size(); ++b) {
            ASSERT_NE(read.blocks[b], nullptr);
            ASSERT_EQ(read.blocks[b]->properties.size(), written.blocks[b]->properties.size());
            for (std::size_t p = 0; p < read.blocks[b]->properties.size(); ++p)
                expectSameProperty(*written.blocks[b]->properties[p], *read.blocks[b]->properties[p], bytes);
        }
        // The stream reader sees the same record.
        std::istringstream stream(std::string(bytes.begin(), bytes.end()));
        // Only points and materials are compared here, one array near the start of the record and
        // one near its end.
        const MultiPatchRecord streamed(stream);
        EXPECT_EQ(streamed.points, written.points);
        EXPECT_EQ(streamed.materials, written.materials);
    }
}

TEST_F(MultiPatchRecordTest, MaterialAreaStartsAtZeroWithoutTexturesAndAtFourWithThem) {
    const MultiPatchRecord plain = makeRecord({part(mpr::PART_TRIANGLES, 3, false)}, false,
                                              blocks(block(props(std::make_unique<MaterialPropertyColor>()))));
    // A colour takes 4 bytes, its code and three channels. The list has one entry more than there
    // are blocks: the last one is the end of the last block.
    EXPECT_EQ(plain.materials, (std::vector<std::int32_t>{0, 4}));
    const MultiPatchRecord textured =
        makeRecord({part(mpr::PART_TRIANGLES, 3, false)}, false,
                   blocks(block(props(std::make_unique<MaterialPropertyColor>())),
                          block(props(makeTexture(3, mpr::TC_JPEG, std::vector<std::uint8_t>(10, 1))))));
    // The first block runs from 4 to 8. The texture block takes 24 bytes, 14 ahead of the data and
    // 10 of data, and so ends at 32.
    EXPECT_EQ(textured.materials, (std::vector<std::int32_t>{4, 8, 32}));
    const std::vector<std::uint8_t> bytes = serialize(textured);
    // The block total precedes the blocks: 4 + 24 bytes of blocks.
    const std::size_t area = bytes.size() - 28 - 4;
    // The total is the last offset less the first, 32 - 4 = 28.
    EXPECT_EQ(mpr::le::getU32(bytes.data() + area), 28u);
    const MultiPatchRecord read{std::span<const std::uint8_t>(bytes)};
    EXPECT_EQ(read.materials, textured.materials);

    // Without blocks the record ends with numMaterials 0.
    const std::vector<std::uint8_t> none = serialize(makeRecord({part(mpr::PART_TRIANGLES, 3, false)}, false));
    EXPECT_EQ(mpr::le::getU32(none.data() + none.size() - 4), 0u);
    std::vector<std::uint8_t> trailing = none;
    // Read as a signed count these bytes would be -1. They lie after the end of the record and
    // must not disturb it.
    trailing.insert(trailing.end(), {0xff, 0xff, 0xff, 0xff});
    EXPECT_EQ(MultiPatchRecord(std::span<const std::uint8_t>(trailing)).numMaterials, 0);
}

TEST_F(MultiPatchRecordTest, BlockReaderWarnsAndStops) {
    codecstest::LogCapture log;
    // Equal offsets: an empty entry.
    {
        // A block without properties takes no bytes, so its start and end offset are equal.
        const auto bytes = serialize(
            makeRecord({part(mpr::PART_TRIANGLES, 3, false)}, false, blocks(std::make_unique<MaterialBlock>())));
        const MultiPatchRecord read{std::span<const std::uint8_t>(bytes)};
        // The entry stays in the list as a null pointer, which keeps the later blocks at the index
        // the parts use. Code that goes through blocks has to check for null.
        ASSERT_EQ(read.blocks.size(), 1u);
        EXPECT_EQ(read.blocks[0], nullptr);
        EXPECT_THAT(log.messages(gnr::LOG_WARNING),
                    ::testing::ElementsAre(L"Skipping invalid material block 0 from 1 in shape buffer."));
    }
    log.clear();
    // Twelve colours: eleven read.
    {
        // The red channel holds the position of the colour, so the last one read, at index 10,
        // must show 10.
        auto twelve = std::make_unique<MaterialBlock>();
        for (int i = 0; i < 12; ++i)
            twelve->properties.push_back(std::make_unique<MaterialPropertyColor>(std::uint8_t(i), 0, 0));
        const auto bytes =
            serialize(makeRecord({part(mpr::PART_TRIANGLES, 3, false)}, false, blocks(std::move(twelve))));
        const MultiPatchRecord read{std::span<const std::uint8_t>(bytes)};
        ASSERT_EQ(read.blocks[0]->properties.size(), 11u);
        EXPECT_EQ(static_cast<const MaterialPropertyColor&>(*read.blocks[0]->properties[10]).r, 10);
    }
    // Code 7 ends the block, the properties before it stay, the next block is read.
    {
        // The shininess of 50 stands after the unknown code and is lost with it, because the
        // length of an unknown property cannot be told. The second block is found through its
        // offset, so it is read in full.
        const auto bytes = serialize(
            makeRecord({part(mpr::PART_TRIANGLES, 3, false)}, false,
                       blocks(block(props(std::make_unique<MaterialPropertyColor>(9, 8, 7),
                                          std::make_unique<RawProperty>(std::vector<std::uint8_t>{7, 1, 2, 3}),
                                          std::make_unique<mpr::MaterialPropertyShininess>(50))),
                              block(props(std::make_unique<mpr::MaterialPropertyShininess>(60))))));
        const MultiPatchRecord read{std::span<const std::uint8_t>(bytes)};
        ASSERT_EQ(read.blocks[0]->properties.size(), 1u);
        EXPECT_EQ(read.blocks[0]->properties[0]->getType(), mpr::PROPERTY_COLOR);
        ASSERT_EQ(read.blocks[1]->properties.size(), 1u);
        // The log was last cleared before the twelve colours were read, so the single message also
        // shows that the twelfth colour was dropped without a warning.
        EXPECT_THAT(
            log.messages(gnr::LOG_WARNING),
            ::testing::ElementsAre(L"detected unknown material property type, ignoring remainder of material block"));
    }
}

TEST_F(MultiPatchRecordTest, TextureDataAndAlphaOffset) {
    struct Case {
        std::uint8_t bpp;
        std::uint32_t tcType;
        std::size_t kept;
        std::uint32_t alphaOffset;
    };
    // Each byte holds its index modulo 256, so a shifted copy would not match. The last 4 bytes
    // are then replaced by the offset 600.
    std::vector<std::uint8_t> data(1000);
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = std::uint8_t(i);
    mpr::le::putU32(data, 996, 600);
    // Each case gives bpp, tcType, the bytes kept and the alpha offset. Types 3 and 4 with 4 bpp
    // lose the last 4 bytes: 1000 - 4 = 996. Type 1 keeps everything, and types 0 and 5 keep
    // nothing and report the size as alpha offset.
    for (const Case& c : {Case{4, 3, 996, 600}, Case{3, 3, 1000, 1000}, Case{4, 4, 996, 600}, Case{4, 1, 1000, 1000},
                          Case{4, 0, 0, 1000}, Case{4, 5, 0, 1000}}) {
        // The trace number joins both values: type 3 with 4 bpp shows as 34.
        SCOPED_TRACE(int(c.tcType) * 10 + c.bpp);
        const auto bytes =
            serialize(makeRecord({part(mpr::PART_TRIANGLES, 3, false)}, false,
                                 blocks(block(props(makeTexture(c.bpp, c.tcType, data),
                                                    std::make_unique<MaterialPropertyColor>(1, 2, 3))))));
        const MultiPatchRecord read{std::span<const std::uint8_t>(bytes)};
        const auto& texture = static_cast<const MaterialPropertyTexture&>(*read.blocks[0]->properties[0]);
        EXPECT_EQ(texture.texBuf->size(), c.kept);
        EXPECT_TRUE(std::equal(texture.texBuf->begin(), texture.texBuf->end(), data.begin()));
        EXPECT_EQ(texture.alphaOffset, c.alphaOffset);
        // size stays the stored length, even where texBuf is shorter or empty.
        EXPECT_EQ(texture.size, 1000u);
        // Skipped data still ends where the next property begins.
        ASSERT_EQ(read.blocks[0]->properties.size(), 2u);
        EXPECT_EQ(static_cast<const MaterialPropertyColor&>(*read.blocks[0]->properties[1]).b, 3);
    }
}

// A type-32 record as other writers make it: no Z flag, Z values, then nothing or M values.
std::vector<std::uint8_t> multipatch32(std::uint32_t flags, bool withMs) {
    // The sizes are 44 for the header, 8 for the start and type of one part, 48 for three points
    // in x and y, 16 for the Z range and 24 for the Z values, 140 in all. M values add a count, a
    // range and three values, 44 bytes, which makes 184.
    std::vector<std::uint8_t> bytes(44 + 8 + 3 * 16 + 16 + 24 + (withMs ? 4 + 16 + 24 : 0));
    std::uint64_t at = mpr::le::putU32(bytes, 0, 32u | flags);
    // The box comes as x and y of the lower corner, then of the upper one.
    for (double value : {0.0, 0.0, 1.0, 1.0})
        at = mpr::le::putF64(bytes, at, value);
    // One part, three points, and the part starts at point 0.
    at = mpr::le::putU32(bytes, at, 1);
    at = mpr::le::putU32(bytes, at, 3);
    at = mpr::le::putU32(bytes, at, 0);
    at = mpr::le::putU32(bytes, at, mpr::PART_TRIANGLES);
    for (double value : {0.0, 0.0, 1.0, 0.0, 0.0, 1.0})
        at = mpr::le::putF64(bytes, at, value);
    // The first two values are the range 5..7, the other three belong to the points. The M values
    // further down have the same form.
    for (double value : {5.0, 7.0, 5.0, 6.0, 7.0})
        at = mpr::le::putF64(bytes, at, value);
    if (withMs) {
        at = mpr::le::putU32(bytes, at, 3);
        for (double value : {1.0, 3.0, 1.0, 2.0, 3.0})
            at = mpr::le::putF64(bytes, at, value);
    }
    // Each put returns the next free position, so ending at the size shows that the sum above and
    // the writes agree.
    EXPECT_EQ(at, bytes.size());
    return bytes;
}

TEST_F(MultiPatchRecordTest, MultipatchAlwaysCarriesZ) {
    for (const bool withMs : {false, true}) {
        const auto bytes = multipatch32(0, withMs);
        const MultiPatchRecord read{std::span<const std::uint8_t>(bytes)};
        // The flags are 0, so the Z values are read because of the type alone.
        EXPECT_EQ(read.pointsZ, (std::vector<double>{5, 6, 7}));
        // A record that ends right after its Z values is complete and has no M values.
        EXPECT_EQ(read.numMs, withMs ? 3 : 0);
        EXPECT_EQ(read.Ms, (withMs ? std::vector<double>{1, 2, 3} : std::vector<double>()));
    }

    // A general multipatch without the Z flag gets Z 0 (the writer always sets it).
    codecstest::LogCapture log;
    // The capture starts after the type-32 records, so it covers only the record from here on.
    MultiPatchRecord record = makeRecord({part(mpr::PART_TRIANGLES, 3, false)}, false);
    std::vector<std::uint8_t> bytes = serialize(record);
    // Drop the flag and the Z range and values.
    mpr::le::putU32(bytes, 0, std::uint32_t(record.shapeType) & ~mpr::FLAG_Z);
    // Header, one part and three points in x and y take 44 + 8 + 48 = 100 bytes, and the Z range
    // starts there.
    const std::size_t zStart = 44 + 8 + 3 * 16;
    // Taking out 16 + 24 = 40 bytes moves the fields behind the Z values up, as in a record that
    // never had them.
    bytes.erase(bytes.begin() + zStart, bytes.begin() + zStart + 16 + 3 * 8);
    const MultiPatchRecord read{std::span<const std::uint8_t>(bytes)};
    EXPECT_EQ(read.pointsZ, (std::vector<double>{0, 0, 0}));
    EXPECT_EQ(read.points, record.points);
    EXPECT_THAT(log.messages(gnr::LOG_WARNING), ::testing::ElementsAre(L"Shape buffer without Z values: using 0."));
}

// Field offsets of a record made by makeRecord without ids and M values.
struct Layout {
    // The counts come from the record itself, so the offsets hold for the bytes serialized from
    // that same record.
    explicit Layout(const MultiPatchRecord& r) {
        const std::size_t P = std::size_t(r.numParts), N = std::size_t(r.numPoints);
        parts = 44;
        // This is 44 for the header, 8 per part, 16 per point for x and y, 16 for the Z range and
        // 8 per point for Z. With 2 parts and 9 points it gives 60 + 16 + 216 = 292.
        numMs = 60 + 8 * P + 24 * N;
        numNormals = numMs + 8;
        // Each normal takes 12 bytes. Without normals only the count is there.
        numTex = numNormals + 4 + (r.numNormals > 0 ? 12 * std::size_t(r.numNormals) : 0);
        // texDim and texParts are present only in a record with UVs; without them these two
        // offsets point at other fields.
        texDim = numTex + 4;
        texParts = texDim + 4;
        // With UVs there follow the dimension, one start per part and 4 bytes for each value of a
        // tuple. Without them numMaterials comes right after the count.
        numMaterials = numTex + 4 + (r.numTex > 0 ? 4 + 4 * P + 4 * std::size_t(r.numTex) * std::size_t(r.texDim) : 0);
        materials = numMaterials + 8;
        // There is one offset more than there are blocks, so two blocks put area 12 bytes after
        // materials. The block total stands at area, and the blocks follow it.
        area = materials + 4 * (std::size_t(r.numMaterials) + 1);
    }
    std::size_t parts, numMs, numNormals, numTex, texDim, texParts, numMaterials, materials, area;
};

TEST_F(MultiPatchRecordTest, MalformedRecordsFailWithStatus30) {
    // The parts have 5 and 4 points with as many UV tuples, so both start lists are {0, 5} and
    // both totals are 9. The edits below are chosen against these numbers.
    const MultiPatchRecord base =
        makeRecord({part(mpr::PART_TRIANGLE_STRIP, 5, true), part(mpr::PART_OUTER_RING, 4, true, 1)}, true,
                   blocks(block(props(std::make_unique<MaterialPropertyColor>(),
                                      makeTexture(3, mpr::TC_JPEG, std::vector<std::uint8_t>(20, 3)))),
                          block(props(std::make_unique<mpr::MaterialPropertyShininess>(9)))));
    const std::vector<std::uint8_t> good = serialize(base);
    const Layout at(base);
    const std::size_t textureSize = at.area + 4 + 4 + 1 + 5; // color, code, bpp, width, height
    struct Case {
        const char* name;
        std::function<void(std::vector<std::uint8_t>&)> edit;
        // Where no message is given, the common start of the messages is enough.
        const char* message = nullptr;
    };
    auto put = [](std::size_t offset, std::uint32_t value) {
        // The values are captured by copy, since the returned function runs after put has returned
        // and its parameters are gone.
        return [=](std::vector<std::uint8_t>& b) { mpr::le::putU32(b, offset, value); };
    };
    // An edit changes one 4-byte field, and 0xffffffff reads as -1 in a signed one. A second part
    // start of 10 lies past the 9 points. A second texParts entry of 4 is in range and ascending,
    // but gives runs of 4 and 5 tuples for parts of 5 and 4 points. A texture size of 21 is one
    // byte more than its block holds. For the huge texDim, 4 * 0x40000000 is 2^32, which would be
    // 0 in 32 bits.
    const std::vector<Case> cases = {
        {"negative numParts", put(36, 0xffffffffu)},
        {"huge numParts", put(36, 0x7fffffffu)},
        {"negative numPoints", put(40, 0xfffffff0u)},
        {"huge numPoints", put(40, 0x7fffffffu),
         "Malformed shape buffer: numPoints 2147483647 does not fit the record"},
        {"negative numTex", put(at.numTex, 0xffffffffu)},
        {"huge numTex", put(at.numTex, 0x7fffffffu)},
        {"texDim 0 with tuples", put(at.texDim, 0)},
        {"huge texDim", put(at.texDim, 0x40000000u), "Malformed shape buffer: texDim 1073741824 does not fit"},
        {"descending parts", put(at.parts + 4, 0xffffffffu)},
        {"parts past numPoints", put(at.parts + 4, 10)},
        {"descending texParts", put(at.texParts + 4, 0xffffffffu)},
        {"texParts past numTex", put(at.texParts + 4, 10)},
        {"tuple run unlike its point run", put(at.texParts + 4, 4)},
        {"descending block offsets", put(at.materials + 4, 2)},
        {"block offset past the end", put(at.materials + 8, 0x00100000u)},
        {"texture size past its block", put(textureSize, 21),
         "Malformed shape buffer: size 21 does not fit the record"},
        {"huge numMaterials", put(at.numMaterials, 0x7fffffffu)},
        {"huge numNormals", put(at.numNormals, 0x7fffffffu)},
    };
    auto expectMalformed = [](const std::vector<std::uint8_t>& bytes, const char* message) {
        try {
            const MultiPatchRecord record{std::span<const std::uint8_t>(bytes)};
            // Reached only if the constructor does not throw. The failure is not fatal, so the
            // remaining cases still run.
            ADD_FAILURE() << "read a malformed record";
        } catch (const gnrx::StatusException& e) {
            // Both status and text are checked, so a StatusException raised for another reason
            // does not pass.
            EXPECT_EQ(e.getStatus(), gnr::STATUS_ILLEGAL_VALUE);
            EXPECT_THAT(e.what(), ::testing::HasSubstr(message != nullptr ? message : "Malformed shape buffer: "));
        }
    };
    {
        // The unedited record must be readable; otherwise the cases below could fail for a reason
        // that has nothing to do with their edit.
        const MultiPatchRecord ok{std::span<const std::uint8_t>(good)};
        EXPECT_EQ(ok.blocks.size(), 2u);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case edits its own copy, so no edit carries over to the next one.
        std::vector<std::uint8_t> bytes = good;
        c.edit(bytes);
        expectMalformed(bytes, c.message);
    }
    // JPEG data with alpha needs its 4-byte offset.
    {
        SCOPED_TRACE("bpp 4 JPEG below 4 bytes");
        // The 3 bytes are all there and fit their block, but they are too few for the offset, so
        // the reader must refuse the size itself.
        expectMalformed(serialize(makeRecord({part(mpr::PART_TRIANGLES, 3, false)}, false,
                                             blocks(block(props(makeTexture(4, mpr::TC_JPEG, {1, 2, 3})))))),
                        "Malformed shape buffer: size 3 does not fit the record");
    }
    // Every proper prefix of the record is cut short.
    for (std::size_t length = 0; length < good.size(); ++length) {
        // The lengths run from 0, an empty buffer, to one byte less than the whole record. The
        // full length is left out because it is valid.
        SCOPED_TRACE(length);
        expectMalformed(std::vector<std::uint8_t>(good.begin(), good.begin() + std::ptrdiff_t(length)), nullptr);
    }
}

} // namespace
