/*
 * Checks the atlas pictures themselves: where regions are placed, how margins repeat edge pixels,
 * which formats stay apart, how large regions are scaled through an encoder, and what a failure
 * leaves behind. The expected bytes come from pixelByte, a function of the position, so a pixel
 * read back with at can be compared with sourcePixel at the place it should come from. A test that
 * scales successfully keeps a RawRuntime alive during process, while the failure tests vary it or
 * leave it out. After such a failure neither placements nor a raised atlas count may remain.
 */
#include "AtlasTestSupport.h"

#include "gnrx/StatusException.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>

namespace {

using namespace atlastest;
using core::AtlasBatch;
using core::AtlasOutputs;
using core::TextureAtlasBuilder;

// Mesh i and material i belong together: item i gives a quad with its box in uv set 0 and a
// material with its texture in layer 0.
AtlasBatch batchOf(const std::vector<std::pair<Box, TexturePtr>>& items) {
    AtlasBatch batch;
    for (const auto& [box, t] : items) {
        batch.meshes.push_back(quad({{0, box}}));
        batch.materials.push_back(material({{0, t}}));
    }
    return batch;
}

// The pixel bytes of (x, y) of a texture.
std::vector<std::uint8_t> at(const util::Texture& t, std::uint32_t x, std::uint32_t y) {
    const util::TextureHeader h = header(t);
    const std::uint32_t d = util::getBytesPerPixel(h.format);
    // Rows follow one another without padding. In an atlas 536 wide with 3 bytes per pixel, pixel
    // (12, 12) starts at (12 * 536 + 12) * 3 = 19332. x and y have to lie inside the texture, as
    // nothing here checks them.
    const std::uint8_t* p = pixels(t) + (static_cast<std::size_t>(y) * h.width + x) * d;
    return {p, p + d};
}

// d has to equal the bytes per pixel of the texture that at reads, or the two vectors differ in
// length.
std::vector<std::uint8_t> sourcePixel(std::uint32_t x, std::uint32_t y, std::uint32_t d) {
    std::vector<std::uint8_t> out;
    for (std::uint32_t b = 0; b < d; ++b)
        out.push_back(pixelByte(x, y, b));
    return out;
}

// Attribute maps list their keys in no particular order.
std::set<std::wstring> keySet(const Stats& s) {
    return {s.keys.begin(), s.keys.end()};
}

class TextureAtlasImages : public ::testing::Test {
protected:
    void SetUp() override { shader(); }
};

TEST_F(TextureAtlasImages, CutsOutTheUsedQuarterWithBorder) {
    TextureAtlasBuilder builder(11, true, false);
    const TexturePtr t = texture(L"facade.png", 1024, 1024);
    const AtlasBatch batch = batchOf({{{0, 0, 0.5f, 0.5f}, t}});
    AtlasOutputs out;
    StatsRecorder rec;
    EXPECT_EQ(builder.process(batch, out, &rec, false, false, 0), 1u);
    EXPECT_EQ(builder.getAtlasCount(), 1u);

    const auto& places = builder.getPlacements().at(t);
    ASSERT_EQ(places.size(), 1u);
    const core::AtlasPlacement& p = places[0];
    // Half of 1024 is 512 pixels. With a border of 12 on both sides the atlas becomes 536 wide and
    // high, and the region starts at 12.
    EXPECT_EQ(p.x, 12);
    EXPECT_EQ(p.y, 12);
    EXPECT_EQ((std::array<float, 4>{p.ulo, p.vlo, p.uhi, p.vhi}), (std::array<float, 4>{0, 0, 0.5f, 0.5f}));
    const util::TextureHeader h = header(*p.atlas);
    EXPECT_EQ(h.width, 536u);
    EXPECT_EQ(h.height, 536u);
    EXPECT_EQ(h.format, 3);
    EXPECT_NE(p.atlas->getName().find(L"name=textureatlas_0"), std::wstring::npos) << p.atlas->getName();
    EXPECT_EQ(p.atlas->getName().rfind(L"memory:", 0), 0u) << p.atlas->getName();

    // Region pixels, then margins repeating the edge and corner pixels.
    EXPECT_EQ(at(*p.atlas, 12, 12), sourcePixel(0, 0, 3));
    EXPECT_EQ(at(*p.atlas, 12 + 300, 12 + 511), sourcePixel(300, 511, 3));
    EXPECT_EQ(at(*p.atlas, 0, 0), sourcePixel(0, 0, 3));
    // To find the source of a margin pixel, subtract 12 and clamp to 0 to 511: (5, 100) gives (-7,
    // 88) and so (0, 88); (535, 535) further down gives (523, 523) and so (511, 511).
    EXPECT_EQ(at(*p.atlas, 5, 100), sourcePixel(0, 88, 3));
    EXPECT_EQ(at(*p.atlas, 535, 535), sourcePixel(511, 511, 3));
    EXPECT_EQ(at(*p.atlas, 200, 530), sourcePixel(188, 511, 3));

    // Coordinates map into the place; the material copy points to the atlas.
    const util::Mesh& m = *out.meshes.at(0);
    EXPECT_FLOAT_EQ(m.uvSets[0][1].x, (512.0f + 12.0f) / 536.0f);
    EXPECT_FLOAT_EQ(m.uvSets[0][0].x, 12.0f / 536.0f);
    EXPECT_EQ(layer(out.materials.at(0), 0), p.atlas);

    ASSERT_EQ(rec.stats.size(), 1u);
    EXPECT_EQ(rec.stats[0].type, gnr::CT_TEXTURE);
    EXPECT_EQ(rec.stats[0].handle, 0u);
    EXPECT_EQ(rec.stats[0].shapeCount, 0u);
    EXPECT_EQ(rec.stats[0].values[L"textureatlas_0"], std::vector<std::wstring>{L"1 textures, size 536x536x3"});
    EXPECT_EQ(rec.stats[0].values[L"Source size"], std::vector<std::wstring>{L"1024 1024"});
    EXPECT_EQ(rec.stats[0].values[L"Size in atlas"], std::vector<std::wstring>{L"512 512"});
    EXPECT_EQ(rec.stats[0].values[L"Pos in atlas"], std::vector<std::wstring>{L"12 12"});
    // No scaling took place, so the report leaves this entry out.
    EXPECT_EQ(rec.stats[0].values.count(L"Scaled size"), 0u);
}

TEST_F(TextureAtlasImages, FullyUsedTextureStaysUnlessForced) {
    for (const bool force : {false, true}) {
        SCOPED_TRACE(force);
        TextureAtlasBuilder builder(11, true, false);
        const TexturePtr t = texture(L"full.png", 1024, 1024);
        const AtlasBatch batch = batchOf({{{0, 0, 1, 1}, t}});
        AtlasOutputs out;
        // force is the fifth argument. Without it a texture used from 0 to 1 is left alone: no
        // atlas, no copy of mesh or material, no placement.
        EXPECT_EQ(builder.process(batch, out, nullptr, false, force, 0), force ? 1u : 0u);
        EXPECT_EQ(out.meshes.size(), force ? 1u : 0u);
        EXPECT_EQ(out.materials.size(), force ? 1u : 0u);
        EXPECT_EQ(builder.getPlacements().count(t), force ? 1u : 0u);
    }
}

TEST_F(TextureAtlasImages, PacksFourTexturesIntoOneAtlasWithRepeatedMargins) {
    TextureAtlasBuilder builder(11, true, false);
    std::vector<TexturePtr> textures;
    for (int i = 0; i < 4; ++i)
        textures.push_back(texture(L"t" + std::to_wstring(i) + L".png", 256, 256));
    const AtlasBatch batch = batchOf({{{0, 0, 1, 1}, textures[0]},
                                      {{0, 0, 1, 1}, textures[1]},
                                      {{0, 0, 1, 1}, textures[2]},
                                      {{0, 0, 1, 1}, textures[3]}});
    AtlasOutputs out;
    StatsRecorder rec;
    EXPECT_EQ(builder.process(batch, out, &rec, true, false, 0), 1u);

    // The test leaves open which texture gets which slot, so the positions are collected in a set
    // and compared as a whole.
    std::set<std::int32_t> xs;
    TexturePtr atlas;
    for (const TexturePtr& t : textures) {
        const core::AtlasPlacement& p = builder.getPlacements().at(t).at(0);
        xs.insert(p.x);
        EXPECT_EQ(p.y, 128);
        atlas = p.atlas;
        // 128 pixels of repeated edges on every side, corners included.
        EXPECT_EQ(at(*atlas, p.x - 128, 0), sourcePixel(0, 0, 3));
        EXPECT_EQ(at(*atlas, p.x + 255 + 128, 511), sourcePixel(255, 255, 3));
        EXPECT_EQ(at(*atlas, p.x + 40, 3), sourcePixel(40, 0, 3));
        EXPECT_EQ(at(*atlas, p.x - 1, 128 + 77), sourcePixel(0, 77, 3));
        EXPECT_EQ(at(*atlas, p.x + 17, 128 + 33), sourcePixel(17, 33, 3));
    }
    // Each slot is 256 + 2 * 128 = 512 wide. Four of them fill the 2048 of the atlas, and the
    // regions start at 128 + i * 512.
    EXPECT_EQ(xs, (std::set<std::int32_t>{128, 640, 1152, 1664}));
    const util::TextureHeader h = header(*atlas);
    EXPECT_EQ(h.width, 2048u);
    EXPECT_EQ(h.height, 512u);
    EXPECT_EQ(h.format, 3);

    ASSERT_EQ(rec.stats.size(), 1u);
    const Stats& s = rec.stats[0];
    // The textures are used whole and unscaled, so neither Source size nor Scaled size appears.
    EXPECT_EQ(keySet(s), (std::set<std::wstring>{L"textureatlas_0", L"Name", L"Pos in atlas", L"Size in atlas"}));
    EXPECT_EQ(s.values.at(L"textureatlas_0"), std::vector<std::wstring>{L"4 textures, size 2048x512x3"});
    EXPECT_EQ(s.values.at(L"Size in atlas"), std::vector<std::wstring>(4, L"256 256"));
}

TEST_F(TextureAtlasImages, PixelLayoutsNeverShareAnAtlas) {
    TextureAtlasBuilder builder(11, false, false);
    const TexturePtr rgb = texture(L"rgb.png", 64, 64, 3);
    const TexturePtr rgba = texture(L"rgba.png", 64, 64, 4);
    const TexturePtr grey = texture(L"grey.png", 64, 64, 1);
    const AtlasBatch batch = batchOf({{{0, 0, 1, 1}, rgb}, {{0, 0, 1, 1}, rgba}, {{0, 0, 1, 1}, grey}});
    AtlasOutputs out;
    // The three textures are used in full, so atlasing is forced; the result is one atlas per
    // pixel format.
    EXPECT_EQ(builder.process(batch, out, nullptr, true, true, 0), 3u);
    const std::map<TexturePtr, std::int32_t> formats = {{rgb, 3}, {rgba, 4}, {grey, 1}};
    std::set<TexturePtr> atlases;
    for (const auto& [t, format] : formats) {
        const TexturePtr atlas = builder.getPlacements().at(t).at(0).atlas;
        atlases.insert(atlas);
        EXPECT_EQ(header(*atlas).format, format);
        EXPECT_EQ(at(*atlas, 5, 6), sourcePixel(5, 6, static_cast<std::uint32_t>(format == 4 ? 4 : format)));
    }
    EXPECT_EQ(atlases.size(), 3u);
}

TEST_F(TextureAtlasImages, ScalesLargeRegionsThroughTheRawEncoder) {
    // Has to live as long as process is called below, for the second builder too: without a
    // manager, scaling fails with STATUS_NOT_INITIALIZED.
    RawRuntime runtime;
    TextureAtlasBuilder builder(11, true, false);
    const TexturePtr t = texture(L"wide.png", 1024, 512);
    const AtlasBatch batch = batchOf({{{0, 0, 1, 1}, t}});
    AtlasOutputs out;
    StatsRecorder rec;
    EXPECT_EQ(builder.process(batch, out, &rec, true, false, 256), 1u);
    EXPECT_EQ(rawWorld().encodes, 1);

    const TexturePtr scaled = builder.getSources().at(t);
    EXPECT_NE(scaled, t);
    EXPECT_EQ(scaled->getName(), L"wide.png");
    // The limit of 256 minus 2 * 12 for the border leaves 232 for the longer side, and 512 * 232 /
    // 1024 gives 116.
    EXPECT_EQ(header(*scaled).width, 232u);
    EXPECT_EQ(header(*scaled).height, 116u);
    const core::AtlasPlacement& p = builder.getPlacements().at(t).at(0);
    EXPECT_EQ(p.sourceWidth, 232u);
    // Each scaled pixel comes from one source pixel, found by integer division: 100 * 1024 / 232
    // is 441 and 50 * 512 / 116 is 220.
    EXPECT_EQ(at(*p.atlas, p.x + 100, p.y + 50), sourcePixel(100 * 1024 / 232, 50 * 512 / 116, 3));

    ASSERT_EQ(rec.stats.size(), 1u);
    const Stats& s = rec.stats[0];
    EXPECT_EQ(keySet(s), (std::set<std::wstring>{L"textureatlas_0", L"Name", L"Source size", L"Scaled size",
                                                 L"Pos in atlas", L"Size in atlas"}));
    EXPECT_EQ(s.values.at(L"Source size"), std::vector<std::wstring>{L"1024 512"});
    EXPECT_EQ(s.values.at(L"Scaled size"), std::vector<std::wstring>{L"232 116"});
    EXPECT_EQ(s.values.at(L"Size in atlas"), std::vector<std::wstring>{L"232 116"});

    // A texture too wide for an atlas without scaling is accepted once scaling is allowed.
    TextureAtlasBuilder second(11, true, false);
    const TexturePtr strip = texture(L"strip.png", 2040, 100);
    AtlasOutputs out2;
    // The width of 2040 plus 24 for the border exceeds 2048. Scaled to 232, the height is 100 *
    // 232 / 2040, about 11.4, and becomes 11.
    EXPECT_EQ(second.process(batchOf({{{0, 0, 1, 1}, strip}}), out2, nullptr, true, false, 256), 1u);
    EXPECT_EQ(header(*second.getSources().at(strip)).width, 232u);
    EXPECT_EQ(header(*second.getSources().at(strip)).height, 11u);
}

TEST_F(TextureAtlasImages, AtlasNamesCountOverFetches) {
    TextureAtlasBuilder builder(11, true, false);
    const TexturePtr a = texture(L"a.png", 1024, 1024);
    const TexturePtr b = texture(L"b.png", 1024, 512);
    AtlasOutputs out1, out2;
    StatsRecorder rec;
    EXPECT_EQ(builder.process(batchOf({{{0, 0, 0.25f, 0.25f}, a}}), out1, &rec, true, false, 0), 1u);
    // The number in the atlas name runs on in the builder across process calls. Both calls share
    // rec, so its second record belongs to the second atlas.
    EXPECT_EQ(builder.process(batchOf({{{0, 0, 0.25f, 0.25f}, b}}), out2, &rec, true, false, 0), 1u);
    EXPECT_NE(builder.getPlacements().at(a).at(0).atlas->getName().find(L"name=textureatlas_0"), std::wstring::npos);
    EXPECT_NE(builder.getPlacements().at(b).at(0).atlas->getName().find(L"name=textureatlas_1"), std::wstring::npos);
    ASSERT_EQ(rec.stats.size(), 2u);
    EXPECT_EQ(rec.stats[1].values.count(L"textureatlas_1"), 1u);
    EXPECT_EQ(builder.getAtlasCount(), 2u);
}

TEST_F(TextureAtlasImages, CallbacksOnlyAddReports) {
    std::vector<std::vector<std::uint8_t>> images;
    std::vector<std::vector<float>> coordinates;
    for (const bool withCallbacks : {true, false}) {
        TextureAtlasBuilder builder(11, true, false);
        const TexturePtr a = texture(L"a.png", 300, 200);
        const TexturePtr b = texture(L"b.png", 100, 120);
        AtlasOutputs out;
        StatsRecorder rec;
        builder.process(batchOf({{{0.1f, 0.2f, 0.9f, 0.7f}, a}, {{0, 0, 1, 1}, b}}), out,
                        withCallbacks ? &rec : nullptr, true, false, 0);
        EXPECT_EQ(rec.stats.size(), withCallbacks ? 1u : 0u);
        const TexturePtr atlas = builder.getPlacements().at(a).at(0).atlas;
        const util::TextureHeader h = header(*atlas);
        // The atlas has 3 bytes per pixel, hence width * height * 3. The bytes are copied out so
        // that they can be compared after the builder of this pass is gone.
        images.emplace_back(pixels(*atlas), pixels(*atlas) + h.width * h.height * 3);
        std::vector<float> uv;
        for (const auto& [i, mesh] : out.meshes)
            for (const util::Vector2f& c : mesh->uvSets[0])
                uv.insert(uv.end(), {c.x, c.y});
        coordinates.push_back(uv);
    }
    // Index 0 is the run with callbacks, index 1 the run without; the pictures and the coordinates
    // have to match exactly.
    EXPECT_EQ(images[0], images[1]);
    EXPECT_EQ(coordinates[0], coordinates[1]);
}

// ---- failures -------------------------------------------------------------------------

struct ScaleFailure {
    const char* name;
    bool withManager;
    std::wstring id;
    gnr::Status failValidation;
    gnr::Status expected;
};

TEST_F(TextureAtlasImages, ScalingWithoutTheRawEncoderFailsWithItsStatus) {
    const std::vector<ScaleFailure> cases = {
        {"no manager", false, L"", gnr::STATUS_OK, gnr::STATUS_NOT_INITIALIZED},
        {"unknown encoder", true, L"com.example.OtherEncoder", gnr::STATUS_OK, gnr::STATUS_ENCODER_NOT_FOUND},
        {"validation fails", true, L"com.velk.gnr.codecs.RAWEncoder", gnr::STATUS_ILLEGAL_VALUE,
         gnr::STATUS_ILLEGAL_VALUE},
    };
    for (const ScaleFailure& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared inside the loop and left null when a case wants no manager, so a runtime from
        // one pass does not last into the next.
        std::unique_ptr<RawRuntime> runtime;
        if (c.withManager)
            runtime = std::make_unique<RawRuntime>(RawMode::SCALE, c.id, c.failValidation);
        TextureAtlasBuilder builder(11, true, false);
        const TexturePtr t = texture(L"big.png", 1024, 512);
        AtlasOutputs out;
        try {
            builder.process(batchOf({{{0, 0, 1, 1}, t}}), out, nullptr, true, false, 256);
            ADD_FAILURE() << "no exception";
        } catch (const gnrx::StatusException& e) {
            EXPECT_EQ(e.getStatus(), c.expected);
            // The text about Codecs.dll is expected when the manager or the encoder cannot be
            // found. A failed validation is checked by its own status alone.
            if (c.failValidation == gnr::STATUS_OK) {
                EXPECT_NE(std::string(e.what()).find("Codecs.dll needed for texture atlasing."), std::string::npos)
                    << e.what();
            }
        }
        // A failed call leaves nothing half done: no output mesh, no placement, and the atlas
        // count still 0.
        EXPECT_TRUE(out.meshes.empty());
        EXPECT_TRUE(builder.getPlacements().empty());
        EXPECT_EQ(builder.getAtlasCount(), 0u);
    }
}

TEST_F(TextureAtlasImages, MissingOrShortRawBlockFailsAndKeepsNothing) {
    for (const RawMode mode : {RawMode::NO_BLOCK, RawMode::SHORT_BLOCK}) {
        RawRuntime runtime(mode);
        TextureAtlasBuilder builder(11, true, false);
        // This texture needs no scaling, but it shares the call with big, whose raw block is
        // missing or too short. The whole call counts as one unit, so not even the placement of
        // small is kept.
        const TexturePtr small = texture(L"small.png", 64, 64);
        const TexturePtr big = texture(L"big.png", 1024, 512);
        AtlasOutputs out;
        EXPECT_THROW(
            builder.process(batchOf({{{0, 0, 0.5f, 0.5f}, small}, {{0, 0, 1, 1}, big}}), out, nullptr, true, true, 256),
            std::runtime_error);
        EXPECT_TRUE(builder.getPlacements().empty());
        EXPECT_TRUE(builder.getSources().empty());
        EXPECT_EQ(builder.getAtlasCount(), 0u);
    }
}

// A texture whose descriptor names an unknown pixel format.
class OddTexture : public util::Texture {
public:
    // Writes a 4 by 4 header with the chosen format number. The data block ends with the header
    // and holds no pixels, so this texture suits just those checks that stop at the descriptor.
    explicit OddTexture(std::int32_t format) {
        mName = L"odd.png";
        mValid = true;
        util::TextureHeader h;
        h.width = 4;
        h.height = 4;
        h.format = format;
        mHeaderBytes = std::make_shared<Block>(util::TextureHeader::SIZE);
        h.write(mHeaderBytes->bytes.data());
        mHeader = mHeaderBytes;
    }
    std::shared_ptr<const util::Datablock> getData() const override { return mHeaderBytes; }

private:
    struct Block : util::Datablock {
        // The base part is constructed before bytes, so data is set in the body, once the vector
        // has its buffer. A copied Block would still point into the vector of the first one; it is
        // shared by pointer instead.
        explicit Block(std::size_t n) : bytes(n) {
            data = bytes.data();
            size = n;
        }
        std::vector<std::uint8_t> bytes;
    };
    std::shared_ptr<Block> mHeaderBytes;
};

TEST_F(TextureAtlasImages, UnknownPixelFormatFailsBeforeAnyScaling) {
    TextureAtlasBuilder builder(11, true, false);
    // The first request would need the (missing) RAW encoder; the format check comes first.
    const std::vector<core::AtlasRequest> requests = {{texture(L"big.png", 1024, 512), 0, 0, 1, 1},
                                                      {std::make_shared<OddTexture>(9), 0, 0, 1, 1}};
    try {
        builder.buildAtlases(requests, nullptr, true, false, 256);
        ADD_FAILURE() << "no exception";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "invalid pixel format");
    }
    EXPECT_THROW(TextureAtlasBuilder::getChannels(0), std::invalid_argument);
    // Formats 2 and 5 have a channel count here even though collectCandidates refuses them for an
    // atlas.
    EXPECT_EQ(TextureAtlasBuilder::getChannels(2), 2u);
    EXPECT_EQ(TextureAtlasBuilder::getChannels(5), 4u);
}

TEST_F(TextureAtlasImages, RequestsWithoutRoomAreLeftOutSilently) {
    struct Case {
        const char* name;
        std::uint32_t side;
        std::uint32_t maxTexSize;
    };
    // Larger than an empty atlas (slot -1), and a largest size the border fills (region of 0).
    for (const Case& c : {Case{"unplaced", 4096, 0}, Case{"no room", 64, 24}}) {
        SCOPED_TRACE(c.name);
        TextureAtlasBuilder builder(11, true, false);
        const TexturePtr left = texture(L"left.png", c.side, c.side);
        const TexturePtr kept = texture(L"kept.png", 64, 64);
        StatsRecorder rec;
        const std::vector<core::AtlasRequest> requests = {{left, 0, 0, 1, 1}, {kept, 0, 0, 0.5f, 0.5f}};
        // A side of 4096 does not fit into 2048, but kept does, so one atlas comes out. With a
        // largest size of 24 the border takes 2 * 12, nothing remains for either request, and the
        // result is 0. Neither case throws.
        EXPECT_EQ(builder.buildAtlases(requests, &rec, true, true, c.maxTexSize), c.maxTexSize == 0 ? 1 : 0);
        EXPECT_EQ(builder.getPlacements().count(left), 0u);
    }
}

TEST_F(TextureAtlasImages, RegionLargerThanItsSlotIsClipped) {
    const TexturePtr t = texture(L"ten.png", 10, 10);
    std::vector<std::uint8_t> atlas(8 * 8 * 3, 0);
    std::int32_t x = -1, y = -1;
    std::uint32_t rw = 0, rh = 0;
    // A source of 10 by 10 goes into a slot of 8 by 8, which leaves no room for a border. The
    // region starts at 0 and is cut to 8 pixels, so the placement covers 8 / 10 = 0.8 of the
    // source.
    const core::AtlasPlacement p =
        TextureAtlasBuilder::copyRegionIntoAtlas(*t, {0, 0, 1, 1}, {0, 8, 0, 8}, 8, 8, 3, atlas.data(), x, y, rw, rh);
    EXPECT_EQ(rw, 8u);
    EXPECT_EQ(rh, 8u);
    EXPECT_EQ(x, 0);
    EXPECT_FLOAT_EQ(p.uhi, 0.8f);
    EXPECT_FLOAT_EQ(p.vhi, 0.8f);
    // The last pixel of the atlas, at byte (7 * 8 + 7) * 3 = 189, still comes from source pixel
    // (7, 7): the region is cut, not scaled down.
    EXPECT_EQ(atlas[(7 * 8 + 7) * 3], pixelByte(7, 7, 0));
}

TEST_F(TextureAtlasImages, SizeTextAndBorderWidth) {
    EXPECT_EQ(TextureAtlasBuilder::getSizeText(*texture(L"s.png", 512, 256)), L"512 256");
    // The three results match log2 of the size plus one. 2048 is two to the power of 11 and gives
    // 12, the border behind the 536 and 232 in the tests above.
    EXPECT_EQ(TextureAtlasBuilder::borderWidth(2048), 12u);
    EXPECT_EQ(TextureAtlasBuilder::borderWidth(1024), 11u);
    EXPECT_EQ(TextureAtlasBuilder::borderWidth(1), 1u);
}

} // namespace
