// Raster-to-texture conversion against GDAL's own reading of the same files (ENVI dumps written
// by gdal_translate), on the direct and the memory path, flipped and not.
#include "TextureTestSupport.h"

#include "textures/RasterConversion.h"

#include "gnrtest/TempDir.h"

#include <cmath>
#include <cstring>

namespace {

using namespace texturetest;
using PF = gnrx::Texture::PixelFormat;

// One source raster and what its decoded texture must be: bands, type and driver describe the file
// to write, format the texture to expect.
struct PixelCase {
    const char* name;
    int bands;
    GDALDataType type;
    const char* driver;
    const char* file;
    PF format;
    std::string dumpOptions; // how GDAL's reading is made comparable to the texture
    // Called with x, y and a band index that starts at 0.
    std::function<double(int, int, int)> fill;
};

// Stays within 0 to 255, so it fits a Byte band unchanged. For example, x = 1, y = 2, b = 1 gives
// 37 + 22 + 53 = 112.
double pattern(int x, int y, int b) {
    return (x * 37 + y * 11 + b * 53) % 256;
}

// The wide fills stay inside their types on the 7 x 5 raster: grey16 peaks at 6 * 3001 + 4 * 7 =
// 18034, and int16 runs from -3908 to 6000, so negative samples are covered. Signed and 64-bit
// float bands become FLOAT32, which is why their dumps are converted too. With five bands the
// texture keeps the first four, and the dump selects the same ones.
std::vector<PixelCase> pixelCases() {
    return {
        {"grey8", 1, GDT_Byte, "GTiff", "g8.tif", PF::GREY8, "", pattern},
        {"grey8png", 1, GDT_Byte, "PNG", "g8.png", PF::GREY8, "", pattern},
        {"grey16", 1, GDT_UInt16, "PNG", "g16.png", PF::GREY16, "", [](int x, int y, int) { return x * 3001 + y * 7; }},
        {"int16", 1, GDT_Int16, "GTiff", "i16.tif", PF::FLOAT32, "-ot Float32",
         [](int x, int y, int) { return x * 1000 - y * 977; }},
        {"float64", 1, GDT_Float64, "GTiff", "f64.tif", PF::FLOAT32, "-ot Float32",
         [](int x, int y, int) { return x * 0.3 - y * 1e5; }},
        {"rgb8", 3, GDT_Byte, "PNG", "rgb.png", PF::RGB8, "", pattern},
        {"rgb8jpeg", 3, GDT_Byte, "JPEG", "rgb.jpg", PF::RGB8, "", pattern},
        {"rgba8", 4, GDT_Byte, "PNG", "rgba.png", PF::RGBA8, "", pattern},
        {"bmp", 3, GDT_Byte, "BMP", "rgb.bmp", PF::RGB8, "", pattern},
        {"fiveBands", 5, GDT_Byte, "GTiff", "five.tif", PF::RGBA8, "-b 1 -b 2 -b 3 -b 4", pattern},
    };
}

// Decodes `file` on the direct path (flipped), the memory path without flip ("flipH=false") and
// the memory path flipped ("FALSE" flips too); all against GDAL's dump.
void expectAsGDALReads(const fs::path& file, PF format, const std::vector<std::uint8_t>& reference,
                       const std::string& label) {
    const auto direct = decodeFile(file);
    // In a helper this fatal check leaves only the helper, so the calling loop still goes on to
    // its next case.
    ASSERT_NE(direct, nullptr) << label;
    EXPECT_EQ(direct->getFormat(), format) << label;
    // The reference is in file order and the direct path stores the bottom row first, so the
    // reference is flipped in whole rows of this many bytes.
    const std::size_t rowBytes = std::size_t(direct->getWidth()) * gnrx::Texture::getBytesPerPixel(format);
    EXPECT_EQ(pixelsOf(*direct), flipRows(reference, rowBytes)) << label << " direct";
    const auto kept = decodeFile(file, L"?flipH=false");
    EXPECT_EQ(pixelsOf(*kept), reference) << label << " flipH=false";
    const auto upper = decodeFile(file, L"?flipH=FALSE");
    EXPECT_EQ(pixelsOf(*upper), pixelsOf(*direct)) << label << " flipH=FALSE";
    // The memory path gives the same texture as the direct one, metadata included.
    for (const std::wstring& key : {gnrx::Texture::METADATA_KEY_GEOTRANSFORM, gnrx::Texture::METADATA_KEY_OFFSET,
                                    gnrx::Texture::METADATA_KEY_SCALE, gnrx::Texture::METADATA_KEY_NODATAVALUE})
        EXPECT_EQ(direct->getFloatArray(key), upper->getFloatArray(key)) << label;
    EXPECT_EQ(direct->getString(gnrx::Texture::METADATA_KEY_UNIT), upper->getString(gnrx::Texture::METADATA_KEY_UNIT));
}

TEST(RasterConversion, PixelsAsGDALReadsThem) {
    gnrtest::TempDir dir;
    registeredDecoders();
    for (const PixelCase& c : pixelCases()) {
        const fs::path file = dir / c.file;
        MemRaster(7, 5, c.bands, c.type, c.fill).copyTo(c.driver, file);
        // The reference is dumped from the written file, not taken from the fill function. That is
        // what lets the lossy JPEG case compare exactly: both sides decode the same compressed
        // data.
        expectAsGDALReads(file, c.format, gdalDump(file, dir.path(), c.dumpOptions), c.name);
    }
}

// A paletted Byte band expands through its RGB table: RGB8 when every c4 is 255, RGBA8 for the
// whole image when one entry has c4 = 128.
TEST(RasterConversion, RGBPalettesAsGDALExpandsThem) {
    gnrtest::TempDir dir;
    registeredDecoders();
    struct Case {
        const char* file;
        const char* driver;
        // The c4 value of entry 2 only; the other entries keep 255. A single value of 128 is
        // enough to turn the whole image into RGBA8.
        short alphaOfEntry2;
        PF format;
        const char* expand;
    };
    for (const Case& c :
         {Case{"pal.png", "PNG", 255, PF::RGB8, "-expand rgb"}, Case{"pala.png", "PNG", 128, PF::RGBA8, "-expand rgba"},
          Case{"pal.tif", "GTiff", 255, PF::RGB8, "-expand rgb"}}) {
        // Indices 0 to 3 all occur, so each palette entry, including the one with its own alpha,
        // reaches the output.
        MemRaster raster(6, 4, 1, GDT_Byte, [](int x, int y, int) { return (x + y) % 4; });
        GDALColorTableH table = GDALCreateColorTable(GPI_RGB);
        for (short i = 0; i < 4; ++i) {
            // Entry i is (10 + i, 100 + i, 200 + i), so index 2 expands to 12, 102, 202, and a
            // swapped channel or a wrong index changes the bytes.
            const GDALColorEntry entry{static_cast<short>(10 + i), static_cast<short>(100 + i),
                                       static_cast<short>(200 + i), i == 2 ? c.alphaOfEntry2 : short(255)};
            GDALSetColorEntry(table, i, &entry);
        }
        GDALSetRasterColorTable(GDALGetRasterBand(raster.dataset, 1), table);
        // GDALSetRasterColorTable copies the table into the band, so the caller still owns this
        // one and has to free it.
        GDALDestroyColorTable(table);
        const fs::path file = dir / c.file;
        raster.copyTo(c.driver, file);
        expectAsGDALReads(file, c.format, gdalDump(file, dir.path(), c.expand), c.file);
    }
}

// Three wide bands scale to bytes: UInt16 over 0 to 65535, Float32 over its own range.
TEST(RasterConversion, ScaledBands) {
    gnrtest::TempDir dir;
    registeredDecoders();
    struct Case {
        const char* name;
        GDALDataType type;
        std::vector<double> samples; // per pixel, all three bands
        std::vector<std::uint8_t> expected;
        double noData;
    };
    const double NONE = std::nan("");
    // The uint16 row divides by 257, as 65535 / 255 = 257, so 257 becomes 1. In the float32 row
    // the range 10 to 20 gives a factor of 25.5, and 15 becomes 127.5, cut to 127. A range of zero
    // width, or one with no valid sample at all, gives 0 throughout.
    const Case cases[] = {
        {"uint16", GDT_UInt16, {65535, 257, 0}, {255, 1, 0}, NONE},
        {"float32", GDT_Float32, {10, 15, 20}, {0, 127, 255}, NONE},
        {"equal", GDT_Float32, {4, 4, 4}, {0, 0, 0}, NONE},
        {"allNoData", GDT_Float32, {-9, -9, -9}, {0, 0, 0}, -9},
        // No-data samples take no part in the range but are converted by the same rule: (0 - 10)
        // x 25.5 is -255, whose low byte is 1.
        {"noDataOutside", GDT_Float32, {10, 20, 0}, {0, 255, 1}, 0},
    };
    for (const Case& c : cases) {
        const int w = static_cast<int>(c.samples.size());
        // The fill ignores row and band, so both rows are equal and each pixel has the same sample
        // in its three bands.
        MemRaster raster(w, 2, 3, c.type, [&](int x, int, int) { return c.samples[x]; });
        // NaN marks a case without a no-data value; it never equals itself, so it has to be tested
        // with isnan.
        if (!std::isnan(c.noData))
            for (int b = 1; b <= 3; ++b)
                GDALSetRasterNoDataValue(GDALGetRasterBand(raster.dataset, b), c.noData);
        const fs::path file = dir / (std::string(c.name) + ".tif");
        raster.copyTo("GTiff", file);
        std::vector<std::uint8_t> row;
        for (std::uint8_t v : c.expected)
            row.insert(row.end(), {v, v, v});
        std::vector<std::uint8_t> expected = row;
        expected.insert(expected.end(), row.begin(), row.end());
        // The empty suffix takes the direct path, the other the memory path without flip. Since
        // the two rows are equal, one expected image serves both.
        for (const std::wstring& suffix : {std::wstring(), std::wstring(L"?flipH=false")}) {
            const auto texture = decodeFile(file, suffix);
            EXPECT_EQ(texture->getFormat(), PF::RGB8) << c.name;
            EXPECT_EQ(pixelsOf(*texture), expected) << c.name;
        }
    }
}

// Rows of a scaled raster follow the flip, too. (A GeoTIFF band without no-data value answers
// 0, so samples of 0 would take no part in the range.)
TEST(RasterConversion, ScaledRowsFollowTheFlip) {
    gnrtest::TempDir dir;
    // The rows hold 10, 15 and 20, which scale to 0, 127 and 255. Unlike in ScaledBands the rows
    // differ, so their order is visible in the result.
    MemRaster raster(1, 3, 3, GDT_Float32, [](int, int y, int) { return 10.0 + y * 5.0; });
    const fs::path file = dir / "rows.tif";
    raster.copyTo("GTiff", file);
    EXPECT_EQ(pixelsOf(*decodeFile(file)), (std::vector<std::uint8_t>{255, 255, 255, 127, 127, 127, 0, 0, 0}));
    EXPECT_EQ(pixelsOf(*decodeFile(file, L"?flipH=false")),
              (std::vector<std::uint8_t>{0, 0, 0, 127, 127, 127, 255, 255, 255}));
}

// Calls the conversion step without a file or decoder around it. The builder is local and dropped
// on return, so callers see only the pixels or the exception.
textures::RasterPixels convert(GDALDatasetH dataset, bool flip) {
    gnrx::TextureBuilder builder;
    return textures::convertRasterDataset(dataset, builder, flip);
}

// The pixel pointer carries no length, so the size comes from width, height and format; widening
// first keeps the product out of int arithmetic.
std::vector<std::uint8_t> bytesOf(const textures::RasterPixels& raster) {
    const std::size_t size = std::size_t(raster.width) * raster.height * gnrx::Texture::getBytesPerPixel(raster.format);
    return std::vector<std::uint8_t>(raster.pixels.get(), raster.pixels.get() + size);
}

// Colour tables no file format here stores, on MEM datasets through the conversion step.
TEST(RasterConversion, GrayCMYKAndHLSTables) {
    registeredDecoders();
    struct Case {
        GDALPaletteInterp interpretation;
        GDALColorEntry entry0; // index 0; index 7 has no entry
        std::vector<std::uint8_t> pixel0;
    };
    // The HLS pixel is expected to match hsvToRGB for the same hue, and HsvToRGB below checks that
    // function against fixed numbers.
    const auto hls = textures::hsvToRGB(127 / 255.0f, 1.0f, 1.0f);
    // In the CMYK case 51 / 255 = 0.2, so the third channel is (1 - (0.2 * 0.8 + 0.2)) * 255 =
    // 163.2, cut to 163. The gray and HLS entries have c4 = 0 and still give RGB8: for these
    // tables c4 does not add an alpha channel.
    const Case cases[] = {
        {GPI_Gray, {40, 0, 0, 0}, {40, 40, 40}},
        // k = 0.2: (1 - (x / 255 * 0.8 + 0.2)) * 255
        {GPI_CMYK, {0, 255, 51, 51}, {204, 0, 163}},
        {GPI_HLS, {127, 255, 255, 0}, {hls[0], hls[1], hls[2]}},
    };
    for (const Case& c : cases) {
        // Row 0: index 0, 7; row 1: 7, 7.
        MemRaster raster(2, 2, 1, GDT_Byte, [](int x, int y, int) { return x == 0 && y == 0 ? 0 : 7; });
        GDALColorTableH table = GDALCreateColorTable(c.interpretation);
        // Only entries 0 to 3 are set, which leaves index 7 beyond the table. Such a pixel is
        // expected to come out as the index itself in all three channels: 7, 7, 7.
        for (int i = 0; i < 4; ++i)
            GDALSetColorEntry(table, i, &c.entry0);
        GDALSetRasterColorTable(GDALGetRasterBand(raster.dataset, 1), table);
        GDALDestroyColorTable(table);
        std::vector<std::uint8_t> top = c.pixel0;
        top.insert(top.end(), {7, 7, 7});
        const std::vector<std::uint8_t> bottom{7, 7, 7, 7, 7, 7};
        std::vector<std::uint8_t> unflipped = top;
        unflipped.insert(unflipped.end(), bottom.begin(), bottom.end());
        // Only the top row holds the table colour, so swapping the two rows gives a different
        // image and the flip can be told apart.
        std::vector<std::uint8_t> flipped = bottom;
        flipped.insert(flipped.end(), top.begin(), top.end());
        const textures::RasterPixels kept = convert(raster.dataset, false);
        EXPECT_EQ(kept.format, PF::RGB8) << c.interpretation;
        EXPECT_EQ(bytesOf(kept), unflipped) << c.interpretation;
        EXPECT_EQ(bytesOf(convert(raster.dataset, true)), flipped) << c.interpretation;
    }
}

// Half values round up here: 0.5 * 255 = 127.5 gives 128, whereas the range scaling of wide bands
// gives 127. Hue wraps around, so 1.0 is red like 0, and -0.5 / 6 gives the same colour as 5.5 /
// 6. With saturation 0 the hue has no effect and the result is grey.
TEST(RasterConversion, HsvToRGB) {
    struct Case {
        float h, s, v;
        std::array<std::uint8_t, 3> rgb;
    };
    // f = 0.5 in every sector: T = Q = 128, P = 0, V = 255.
    const Case cases[] = {
        {0.5f / 6, 1, 1, {255, 128, 0}},  {1.5f / 6, 1, 1, {128, 255, 0}}, {2.5f / 6, 1, 1, {0, 255, 128}},
        {3.5f / 6, 1, 1, {0, 128, 255}},  {4.5f / 6, 1, 1, {128, 0, 255}}, {5.5f / 6, 1, 1, {255, 0, 128}},
        {0.3f, 0, 0.5f, {128, 128, 128}}, {1.0f, 1, 1, {255, 0, 0}},       {-0.5f / 6, 1, 1, {255, 0, 128}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(textures::hsvToRGB(c.h, c.s, c.v), c.rgb) << c.h << " " << c.s << " " << c.v;
}

TEST(RasterConversion, FormatTableAndBandCounts) {
    struct Case {
        int bands;
        GDALDataType type;
        // Empty when the combination of band count and type has no texture format.
        std::optional<PF> format;
    };
    const Case cases[] = {
        {1, GDT_Byte, PF::GREY8},     {1, GDT_UInt16, PF::GREY16},    {1, GDT_CFloat64, PF::FLOAT32},
        {1, GDT_UInt32, PF::FLOAT32}, {1, GDT_Unknown, std::nullopt}, {1, GDT_Int64, std::nullopt},
        {2, GDT_Byte, PF::RGBA8},     {3, GDT_Int16, PF::RGB8},       {4, GDT_Float64, PF::RGBA8},
        {0, GDT_Byte, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto row = textures::chooseRasterFormat(c.bands, c.type);
        EXPECT_EQ(row.has_value(), c.format.has_value()) << c.bands << " " << c.type;
        // The check above does not stop the test on a mismatch, so both optionals are tested again
        // before they are dereferenced.
        if (row && c.format) {
            EXPECT_EQ(row->format, *c.format) << c.bands << " " << c.type;
        }
    }
    // Two bands are grey plus alpha.
    MemRaster two(2, 1, 2, GDT_Byte, [](int x, int, int b) { return b == 0 ? 10 + x : 200 + x; });
    // The first band is repeated into red, green and blue and the second becomes alpha: 10 and 200
    // give 10, 10, 10, 200.
    EXPECT_EQ(bytesOf(convert(two.dataset, false)), (std::vector<std::uint8_t>{10, 10, 10, 200, 11, 11, 11, 201}));
    // Having no bands and having an unknown sample type are told apart by message, so each gets a
    // dataset of its own.
    MemRaster none(2, 1, 0, GDT_Byte, [](int, int, int) { return 0; });
    try {
        convert(none.dataset, false);
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "GDALCodec encountered a raster without bands.");
    }
    MemRaster wide(2, 1, 1, GDT_Int64, [](int, int, int) { return 0; });
    try {
        convert(wide.dataset, false);
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "GDALCodec encountered unknown raster data type.");
    }
}

// A small file can claim a raster too large for a texture: refused before anything is allocated.
TEST(RasterConversion, RasterTooLargeIsRefused) {
    registeredDecoders();
    // A VRT dataset without sources only describes its size and stores no pixels, so creating it
    // is cheap. At one byte per pixel it still claims 70000 * 70000 = 4,900,000,000 bytes, more
    // than 32 bits can count.
    GDALDatasetH huge = GDALCreate(GDALGetDriverByName("VRT"), "", 70000, 70000, 1, GDT_Byte, nullptr);
    ASSERT_NE(huge, nullptr);
    try {
        convert(huge, true);
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "GDALCodec: raster too large for a texture.");
    }
    GDALClose(huge);
}

// Metadata against gdalinfo: transform, projection, per-band offset, scale, no-data and units.
TEST(RasterConversion, MetadataAsGdalinfoReportsIt) {
    gnrtest::TempDir dir;
    registeredDecoders();
    const fs::path geo = dir / "geo.tif";
    {
        MemRaster raster(4, 3, 3, GDT_Byte, pattern);
        // GDAL's order is origin x, pixel width, row rotation, origin y, column rotation, pixel
        // height. The height is negative because y falls from row to row: the corner of column 2,
        // row 1 lies at 500060, 4099970.
        double transform[6] = {500000, 30, 0, 4100000, 0, -30};
        GDALSetGeoTransform(raster.dataset, transform);
        GDALSetProjection(raster.dataset, "EPSG:32633");
        // Only the middle band gets an offset and a scale, so the arrays also show the band order
        // and the defaults 0 and 1 on either side.
        GDALRasterBandH b2 = GDALGetRasterBand(raster.dataset, 2);
        GDALSetRasterOffset(b2, 1.5);
        GDALSetRasterScale(b2, 0.25);
        GDALSetRasterNoDataValue(GDALGetRasterBand(raster.dataset, 1), 3);
        raster.copyTo("GTiff", geo);
    }
    const std::string json = output("gdalinfo -json '" + geo.string() + "'");
    const auto texture = decodeFile(geo);
    EXPECT_EQ(texture->getFloatArray(gnrx::Texture::METADATA_KEY_GEOTRANSFORM), jsonArray(json, "geoTransform"));
    EXPECT_EQ(texture->getFloatArray(gnrx::Texture::METADATA_KEY_OFFSET), (std::vector<double>{0, 1.5, 0}));
    EXPECT_EQ(texture->getFloatArray(gnrx::Texture::METADATA_KEY_SCALE), (std::vector<double>{1, 0.25, 1}));
    EXPECT_NE(json.find("\"offset\":1.5"), std::string::npos) << json;
    EXPECT_NE(json.find("\"scale\":0.25"), std::string::npos) << json;
    // The GeoTIFF keeps one no-data value for all bands; without one, GDAL answers 0 here.
    EXPECT_EQ(texture->getFloatArray(gnrx::Texture::METADATA_KEY_NODATAVALUE), (std::vector<double>{3, 3, 3}));
    EXPECT_NE(json.find("\"noDataValue\":3"), std::string::npos);
    // Each band adds its unit and a semicolon, so three bands without units leave three
    // semicolons, and the single band further down leaves one.
    EXPECT_EQ(texture->getString(gnrx::Texture::METADATA_KEY_UNIT), L";;;");
    const std::string wkt = output("gdalsrsinfo --single-line -o wkt1 '" + geo.string() + "'");
    const std::wstring projection = texture->getString(gnrx::Texture::METADATA_KEY_PROJECTIONREF);
    EXPECT_NE(projection.find(L"UTM zone 33N"), std::wstring::npos);
    // The projection is narrowed character by character, which is enough for ASCII text. The tool
    // ends its output with a line break, which is cut off before comparing.
    EXPECT_EQ(std::string(projection.begin(), projection.end()), wkt.substr(0, wkt.find_last_not_of("\r\n") + 1));

    // One band without transform, no-data value or unit.
    const fs::path plain = dir / "plain.tif";
    MemRaster(2, 2, 1, GDT_Byte, pattern).copyTo("GTiff", plain);
    const auto one = decodeFile(plain);
    // Without a transform of its own the file yields GDAL's default, in which pixel and line
    // numbers serve as coordinates.
    EXPECT_EQ(one->getFloatArray(gnrx::Texture::METADATA_KEY_GEOTRANSFORM), (std::vector<double>{0, 1, 0, 0, 0, 1}));
    EXPECT_EQ(
        one->getFloatArray(gnrx::Texture::METADATA_KEY_NODATAVALUE),
        (std::vector<double>{0, gnrx::Texture::METADATA_NODATAVALUE_NONE, gnrx::Texture::METADATA_NODATAVALUE_NONE}));
    // The arrays have three elements even for one band; the places of the absent bands are filled
    // with offset 0, scale 1 and the no-data marker.
    EXPECT_EQ(one->getFloatArray(gnrx::Texture::METADATA_KEY_OFFSET), (std::vector<double>{0, 0, 0}));
    EXPECT_EQ(one->getFloatArray(gnrx::Texture::METADATA_KEY_SCALE), (std::vector<double>{1, 1, 1}));
    EXPECT_EQ(one->getString(gnrx::Texture::METADATA_KEY_UNIT), L";");
    EXPECT_EQ(one->getString(gnrx::Texture::METADATA_KEY_PROJECTIONREF), L"");
}

} // namespace
