// The GDAL texture decoder: direct and memory paths, failures and their texts, GDAL's messages,
// JPG with alpha and the safe forms for outside input (VRT, "/vsi" paths, LERC).
#include "HandWrittenImages.h"
#include "TextureTestSupport.h"

#include "textures/GDALDecodeErrors.h"

#include "gnrtest/TempDir.h"
#include "gnrx/StatusException.h"

#include <cpl_error.h>
#include <cpl_string.h>
#include <cpl_vsi.h>

#include <dlfcn.h>

#include <cstdlib>

namespace {

using namespace texturetest;
using PF = gnrx::Texture::PixelFormat;

// Sample value for column x, row y and band b, kept in 0..255 by the modulo. The steps differ per
// axis, so swapped columns, rows or bands change the result: (1, 0, 0) gives 37, (0, 1, 0) gives
// 11 and (7, 0, 0) wraps from 259 to 3.
double pattern(int x, int y, int b) {
    return (x * 37 + y * 11 + b * 53) % 256;
}

// Returns the bytes of an image file that the named GDAL driver wrote from the pattern raster. The
// file is read back before the function ends, so callers hold plain bytes and can cut them, extend
// them or feed them in as a stream.
std::vector<std::uint8_t> written(const char* driver, const char* name, int w, int h, int bands,
                                  GDALDataType type = GDT_Byte) {
    gnrtest::TempDir dir;
    MemRaster(w, h, bands, type, pattern).copyTo(driver, dir / name);
    return readBytes(dir / name);
}

// Substring search, so a test can pin the fixed part of a message and leave out text or codes that
// vary. An empty list gives false.
bool contains(const std::vector<std::wstring>& messages, const std::wstring& part) {
    for (const std::wstring& m : messages)
        if (m.find(part) != std::wstring::npos)
            return true;
    return false;
}

TEST(GDALTextureDecoder, EmptyStreamFailsWithStatus15) {
    codecstest::LogCapture log;
    // The second key asks for a mask at byte 10 of a stream that has no bytes: the empty stream
    // must be reported before any mask handling.
    for (const wchar_t* key : {L"memory://1/empty.png", L"memory://1/empty.jpg?alphaMaskOffset=10"}) {
        try {
            decodeBytes({}, key);
            ADD_FAILURE() << "no exception";
        } catch (const gnrx::StatusException& e) {
            EXPECT_EQ(e.getStatus(), gnr::STATUS_EMPTY_FILE);
        }
    }
    // Compares the whole list: one record per key, and any further error record fails the test
    // too.
    EXPECT_EQ(log.messages(gnr::LOG_ERROR), (std::vector<std::wstring>(2, L"Empty stream, failed to decode texture.")));
}

TEST(GDALTextureDecoder, UnreadableBytesFailWithTheCollectedFailures) {
    codecstest::LogCapture log;
    try {
        decodeBytes({'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'}, L"memory://1/junk.png");
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
        // rfind with position 0 can only match at the start of the string, so this is a prefix
        // test; the same form is used for the other messages here.
        EXPECT_EQ(std::string(e.what()).rfind("Texture decoder failed to decode memory://1/junk.png: ", 0), 0u)
            << e.what();
        // This part is GDAL's own open error, which the decoder has to carry along after its
        // prefix.
        EXPECT_NE(std::string(e.what()).find("not recognized as a supported file format"), std::string::npos);
    }
    EXPECT_TRUE(contains(log.messages(gnr::LOG_ERROR), L"Texture decoder failed to decode memory://1/junk.png: "));
    // Nothing of the decode is left behind.
    EXPECT_EQ(CPLGetLastErrorNo(), 0);
    // Lists GDAL's in-memory file system. With no entries the list may be null, which CSLCount
    // counts as 0 and CSLDestroy accepts. A file left there by an earlier test in the same process
    // would be counted as well.
    char** files = VSIReadDir("/vsimem/");
    EXPECT_EQ(CSLCount(files), 0);
    CSLDestroy(files);
}

// A raster whose pixels cannot be read (a strip shorter than its rows) fails the decode: no
// texture of zeros of the size the header declares.
TEST(GDALTextureDecoder, ARasterThatCannotBeReadFails) {
    codecstest::LogCapture log;
    try {
        // The header promises 64 x 64 = 4096 bytes of uncompressed grey, while the strip holds 10.
        // The file therefore opens, and the failure comes only when pixels are read.
        decodeBytes(handWrittenTIFF(64, 64, 1, std::vector<std::uint8_t>(10, 7)), L"memory://1/short.tif");
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
        // A different text from the one for bytes that do not open, which shows that the decode
        // got past the open.
        EXPECT_EQ(std::string(e.what()).rfind("GDALCodec: the raster could not be read: ", 0), 0u) << e.what();
    }
    EXPECT_TRUE(contains(log.messages(gnr::LOG_ERROR), L"detected gdal error: "));
    EXPECT_EQ(CPLGetLastErrorNo(), 0);
}

TEST(GDALTextureDecoder, PendingErrorIsReportedAndReset) {
    codecstest::LogCapture log;
    // Made before the error is planted, since the GDAL calls that write the PNG could change the
    // error state themselves.
    const std::vector<std::uint8_t> png = written("PNG", "a.png", 3, 2, 1);
    // Sets GDAL's last error without calling an error handler, so the decoder can learn of it only
    // by looking at that state when it starts.
    CPLErrorSetState(CE_Failure, CPLE_AppDefined, "left over");
    const auto texture = decodeBytes(png, L"memory://1/a.png");
    EXPECT_EQ(texture->getWidth(), 3u);
    EXPECT_TRUE(contains(log.messages(gnr::LOG_ERROR), L"texture decoder: unexpected error detected: 'left over'"));
    // The old error must neither fail the decode nor remain for the next GDAL caller.
    EXPECT_EQ(CPLGetLastErrorNo(), 0);
}

// A file that does not open directly is read again from the stream.
TEST(GDALTextureDecoder, DirectFailureFallsBackToTheStream) {
    gnrtest::TempDir dir;
    // The file on disk holds six junk bytes and the stream a valid 4 x 3 PNG, so a width of 4 can
    // come only from the stream.
    writeBytes(dir / "broken.png", {'b', 'r', 'o', 'k', 'e', 'n'});
    const std::vector<std::uint8_t> png = written("PNG", "a.png", 4, 3, 3);
    std::istringstream in(std::string(png.begin(), png.end()));
    std::wstring warnings;
    const auto texture = decode(fileURI(dir / "broken.png"), in, &warnings);
    EXPECT_EQ(texture->getWidth(), 4u);
    EXPECT_EQ(texture->getFormat(), PF::RGB8);
}

TEST(GDALTextureDecoder, MimetypeNamesTheFormatOfAnExtensionlessStream) {
    // The key's path has no extension and the format is named in the fragment alone. Four bands in
    // the PNG give RGBA8.
    const auto texture = decodeBytes(written("PNG", "a.png", 5, 2, 4), L"memory://1/blob#mimetype=image/png");
    EXPECT_EQ(texture->getFormat(), PF::RGBA8);
    EXPECT_EQ(texture->getWidth(), 5u);
}

// Classes of GDAL messages during a decode.
TEST(GDALTextureDecoder, DecodeHandlerSortsMessages) {
    codecstest::LogCapture log;
    // Starts non-empty to show that the handler appends after a newline and does not replace what
    // earlier steps collected.
    std::wstring warnings = L"earlier";
    TextureDecodeErrorState state{&warnings, {}};
    // GDAL hands &state back to the handler at each message, so the handler must be popped while
    // state is still alive.
    CPLPushErrorHandlerEx(textureDecoderErrorHandler, &state);
    CPLError(CE_Debug, 7, "quiet");
    CPLError(CE_Warning, 1, "first warning");
    // This known libpng complaint is logged but kept out of the caller's warnings, as the two
    // expectations below show.
    CPLError(CE_Warning, 1, "libpng: iCCP: known incorrect sRGB profile");
    CPLError(CE_Failure, 4, "first failure");
    CPLError(CE_Failure, 5, "second failure");
    CPLPopErrorHandler();
    // Popping the handler does not clear the last error, here number 5. Left in place, it would be
    // reported as unexpected by the next decode in this process.
    CPLErrorReset();
    // Failures go to state.errors and warnings to the caller's string; the debug message appears
    // in neither, nor in the log.
    EXPECT_EQ(warnings, L"earlier\nfirst warning");
    EXPECT_EQ(state.errors, "first failure\nsecond failure");
    // During a decode even failures are logged at warning level, with GDAL's error number in
    // brackets.
    EXPECT_EQ(log.messages(gnr::LOG_WARNING),
              (std::vector<std::wstring>{
                  L"texture decoder warning detected: 'first warning' (1)",
                  L"texture decoder warning detected: 'libpng: iCCP: known incorrect sRGB profile' (1)",
                  L"texture decoder error detected: 'first failure' (4)",
                  L"texture decoder error detected: 'second failure' (5)"}));
}

TEST(GDALTextureDecoder, GlobalHandlerLogsAtTheClassLevel) {
    codecstest::LogCapture log;
    // The handler is called directly, because CPLError with CE_Fatal would abort the process after
    // calling it.
    globalGDALErrorHandler(CE_None, 0, "none");
    globalGDALErrorHandler(CE_Warning, 2, "w");
    globalGDALErrorHandler(CE_Failure, 3, "f");
    globalGDALErrorHandler(CE_Fatal, 4, "x");
    const auto records = log.records();
    // Four calls but three records: CE_None is dropped. The assertion stops the test before the
    // indexing below if the count is off.
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].level, gnr::LOG_WARNING);
    EXPECT_EQ(records[0].message, L"Global GDAL error handler: 'w' (code = 2)");
    EXPECT_EQ(records[1].level, gnr::LOG_ERROR);
    EXPECT_EQ(records[2].level, gnr::LOG_FATAL);
}

// JPG with alpha: a JPEG followed by a zlib mask of one byte per pixel, rows top to bottom.
class JPGWithAlpha : public ::testing::Test {
protected:
    // Width and height differ, so a mix-up of rows and columns changes the pixels. A full mask has
    // 6 * 4 = 24 bytes.
    static constexpr int W = 6;
    static constexpr int H = 4;
    // JPEG is lossy, so tests compare with a plain decode of these bytes and not with the pattern
    // values. The size of this array is also the offset at which the mask starts.
    std::vector<std::uint8_t> jpeg = written("JPEG", "a.jpg", W, H, 3);
    // Mask value is row * 40 + column, for example 42 at row 1, column 2, and at most 125. All 24
    // values differ, so a moved row or column shows up.
    std::vector<std::uint8_t> mask = [] {
        std::vector<std::uint8_t> m;
        for (int j = 0; j < H; ++j)
            for (int k = 0; k < W; ++k)
                m.push_back(static_cast<std::uint8_t>(j * 40 + k));
        return m;
    }();

    // Appends the compressed mask straight after the JPEG, without padding or a length field: the
    // reader finds it only through alphaMaskOffset.
    std::vector<std::uint8_t> stream(const std::vector<std::uint8_t>& alpha) const {
        std::vector<std::uint8_t> bytes = jpeg;
        const auto z = zlibCompressed(alpha);
        bytes.insert(bytes.end(), z.begin(), z.end());
        return bytes;
    }
    std::wstring key(const std::wstring& query) const { return L"memory://1/a.jpg?" + query; }

    // The plain texture's RGB with the mask's alpha, mask row j at texture row j or H - 1 - j.
    std::vector<std::uint8_t> merged(const std::vector<std::uint8_t>& rgb, const std::vector<std::uint8_t>& alpha,
                                     bool flip) const {
        // Expects rgb already in texture row order, as a plain decode with the same flip gives it,
        // so only the mask index is turned round.
        std::vector<std::uint8_t> out;
        for (int j = 0; j < H; ++j)
            for (int k = 0; k < W; ++k) {
                const int p = j * W + k;
                out.insert(out.end(), {rgb[3 * p], rgb[3 * p + 1], rgb[3 * p + 2]});
                // With the flip, texture pixel (row 0, column 2) takes mask byte (4 - 1 - 0) * 6 +
                // 2 = 20; without it, byte 2. An index past the end of a short mask gives alpha 0.
                const std::size_t a = std::size_t(flip ? H - 1 - j : j) * W + k;
                out.push_back(a < alpha.size() ? alpha[a] : 0);
            }
        return out;
    }
};

TEST_F(JPGWithAlpha, AlphaRowsFollowTheFlip) {
    const std::wstring offset = L"alphaMaskOffset=" + std::to_wstring(jpeg.size());
    for (bool flip : {true, false}) {
        // Flipping is the default: leaving flipH out turns the rows, and "flipH=false" keeps them.
        // The "x=1" below is a filler that leaves the default in force.
        const std::wstring flipQuery = flip ? L"" : L"&flipH=false";
        const auto plain = decodeBytes(jpeg, key(flip ? L"x=1" : L"flipH=false"));
        const auto texture = decodeBytes(stream(mask), key(offset + flipQuery));
        EXPECT_EQ(texture->getFormat(), PF::RGBA8);
        EXPECT_EQ(pixelsOf(*texture), merged(pixelsOf(*plain), mask, flip)) << flip;
    }
}

TEST_F(JPGWithAlpha, ShortMaskLeavesZeroAlpha) {
    codecstest::LogCapture log;
    // Ten bytes cover mask row 0 and the first four pixels of row 1; the other 14 pixels must get
    // alpha 0.
    const std::vector<std::uint8_t> shortMask(mask.begin(), mask.begin() + 10);
    const auto plain = decodeBytes(jpeg, key(L"flipH=false"));
    const auto texture =
        decodeBytes(stream(shortMask), key(L"flipH=false&alphaMaskOffset=" + std::to_wstring(jpeg.size())));
    EXPECT_EQ(pixelsOf(*texture), merged(pixelsOf(*plain), shortMask, false));
    // A truncated zlib stream is reported and what it held is kept.
    std::vector<std::uint8_t> cut = jpeg;
    const auto z = zlibCompressed(mask);
    // Keeps the first half of the compressed bytes, so inflating ends before the zlib stream does.
    cut.insert(cut.end(), z.begin(), z.begin() + static_cast<std::ptrdiff_t>(z.size() / 2));
    const auto truncated = decodeBytes(cut, key(L"alphaMaskOffset=" + std::to_wstring(jpeg.size())));
    EXPECT_EQ(truncated->getFormat(), PF::RGBA8);
    // The zlib code at the end of the message is left open, as the test does not depend on it.
    EXPECT_TRUE(contains(log.messages(gnr::LOG_WARNING), L"texture decoder: alpha mask inflated with zlib code "));
}

TEST_F(JPGWithAlpha, OffsetsThatNameNoMaskGiveThePlainTexture) {
    const std::vector<std::uint8_t> bytes = stream(mask);
    // Decoded from the same bytes, appended mask included, so the query is the only difference
    // from the textures below.
    const auto plain = decodeBytes(bytes, key(L"x=1"));
    EXPECT_EQ(plain->getFormat(), PF::RGB8);
    // Zero, text that is no number, an offset exactly at the end of the stream and one 9 bytes
    // beyond it: none leaves a mask byte to read, and none may fail the decode.
    for (const std::wstring& value :
         {std::wstring(L"0"), std::wstring(L"abc"), std::to_wstring(bytes.size()), std::to_wstring(bytes.size() + 9)}) {
        const auto texture = decodeBytes(bytes, key(L"alphaMaskOffset=" + value));
        EXPECT_EQ(texture->getFormat(), PF::RGB8) << value;
        EXPECT_EQ(pixelsOf(*texture), pixelsOf(*plain)) << value;
    }
}

// Grey JPEGs are widened to grey RGB before the merge; other formats keep their pixels.
TEST_F(JPGWithAlpha, OnlyRGBAndGreyTakeTheMask) {
    codecstest::LogCapture log;
    const std::vector<std::uint8_t> grey = written("JPEG", "g.jpg", W, H, 1);
    std::vector<std::uint8_t> bytes = grey;
    const auto z = zlibCompressed(mask);
    bytes.insert(bytes.end(), z.begin(), z.end());
    const auto plainGrey = pixelsOf(*decodeBytes(grey, key(L"x=1")));
    // The expected RGB repeats each decoded grey sample three times; merged() then adds the alpha
    // as for a colour JPEG.
    std::vector<std::uint8_t> widened;
    for (std::uint8_t g : plainGrey)
        widened.insert(widened.end(), {g, g, g});
    const auto texture = decodeBytes(bytes, key(L"alphaMaskOffset=" + std::to_wstring(grey.size())));
    EXPECT_EQ(texture->getFormat(), PF::RGBA8);
    EXPECT_EQ(pixelsOf(*texture), merged(widened, mask, true));

    // The PNG brings its own alpha. The offset is valid and a full mask follows the image, so only
    // the pixel format can be the reason for ignoring it.
    std::vector<std::uint8_t> rgba = written("PNG", "a.png", W, H, 4);
    const std::size_t pngSize = rgba.size();
    const auto plainRGBA = pixelsOf(*decodeBytes(rgba, L"memory://1/a.png"));
    rgba.insert(rgba.end(), z.begin(), z.end());
    const auto kept = decodeBytes(rgba, L"memory://1/a.png?alphaMaskOffset=" + std::to_wstring(pngSize));
    EXPECT_EQ(pixelsOf(*kept), plainRGBA);
    EXPECT_TRUE(contains(log.messages(gnr::LOG_WARNING),
                         L"texture decoder: alpha mask ignored for a texture that is neither RGB8 nor GREY8"));
}

// A ".png" asset holding VRT XML would read any local file: no VRT opens, directly or from memory.
TEST(GDALTextureDecoderSafety, VRTInsideAnAssetFails) {
    gnrtest::TempDir dir;
    // The XML below declares the same 7 x 5 single-band raster, so the VRT is well formed and
    // would open where that driver is allowed.
    MemRaster(7, 5, 1, GDT_Byte, pattern).copyTo("GTiff", dir / "secret.tif");
    const std::string vrt = "<VRTDataset rasterXSize=\"7\" rasterYSize=\"5\"><VRTRasterBand dataType=\"Byte\" "
                            "band=\"1\"><SimpleSource><SourceFilename relativeToVRT=\"0\">" +
                            (dir / "secret.tif").string() +
                            "</SourceFilename><SourceBand>1</SourceBand></SimpleSource></VRTRasterBand></VRTDataset>";
    const std::vector<std::uint8_t> bytes(vrt.begin(), vrt.end());
    // The control: GDAL itself reads the text as a raster.
    writeBytes(dir / "control.vrt", bytes);
    // Without this control, a mistake in the XML would make every decode below fail and the test
    // pass for the wrong reason.
    GDALDatasetH control = GDALOpen((dir / "control.vrt").c_str(), GA_ReadOnly);
    ASSERT_NE(control, nullptr);
    GDALClose(control);
    writeBytes(dir / "asset.png", bytes);
    for (const std::wstring& key :
         {fileURI(dir / "asset.png"), std::wstring(L"memory://1/asset.png"), std::wstring(L"memory://1/asset.vrt")}) {
        // The stream holds the XML as well, so the fallback after a failed direct open must refuse
        // it too. The ".vrt" key covers a name that asks for the format outright.
        std::istringstream in(vrt);
        EXPECT_THROW(decode(key, in), std::runtime_error);
    }
}

// A "file:" path starting with "/vsi" never reaches GDAL: the stream is read instead.
TEST(GDALTextureDecoderSafety, VsiPathsAreNeverOpened) {
    const std::vector<std::uint8_t> other = written("PNG", "o.png", 3, 3, 1);
    // FALSE leaves the buffer with the caller, so other must outlive the in-memory file. That
    // image is 3 pixels wide and the stream's is 7, so the width tells which one was read.
    VSILFILE* file =
        VSIFileFromMemBuffer("/vsimem/elsewhere.png", const_cast<GByte*>(other.data()), other.size(), FALSE);
    ASSERT_NE(file, nullptr);
    const std::vector<std::uint8_t> png = written("PNG", "a.png", 7, 5, 1);
    std::istringstream in(std::string(png.begin(), png.end()));
    const auto texture = decode(L"file:/vsimem/elsewhere.png", in);
    EXPECT_EQ(texture->getWidth(), 7u);
    VSIFCloseL(file);
    // Removes the entry by name, as closing the handle alone does not; another test in this
    // process expects "/vsimem/" to be empty.
    VSIUnlink("/vsimem/elsewhere.png");
    std::istringstream curl(std::string(png.begin(), png.end()));
    // The same rule for a path that would make GDAL open a network connection: the width of 7
    // again shows the stream was used.
    EXPECT_EQ(decode(L"file:/vsicurl/http://127.0.0.1:9/a.png", curl)->getWidth(), 7u);
}

// LERC-compressed TIFF is refused after the open, before any pixel is read. The decode runs in a
// child whose preloaded lerc_* functions abort, so that no other LERC build can run even if the
// refusal breaks; the child checks that the preload took.
TEST(GDALTextureDecoderSafety, LercTIFFIsRefusedInAGuardedChild) {
    // The test has two roles. Without the variable it is the parent, which runs this same binary
    // again with the preload and judges its output; with it, it is the child that decodes.
    if (std::getenv("GNR_LERC_GUARD_CHILD") == nullptr) {
        // A sanitizer runtime must come first in the preload list.
        std::string preload;
        // Looks for a sanitizer runtime among the libraries mapped into this process and keeps its
        // path with a trailing space, the separator in LD_PRELOAD. Without one, preload stays
        // empty.
        std::ifstream maps("/proc/self/maps");
        for (std::string line; std::getline(maps, line) && preload.empty();)
            if (line.find("/libasan.so") != std::string::npos || line.find("/libtsan.so") != std::string::npos)
                preload = line.substr(line.find('/')) + " ";
        // The parent's own process id is put into the path because "self" would name the process
        // that resolves it, not this test binary. The quotes keep the two preload entries in one
        // value.
        const std::string command =
            std::string("env GNR_LERC_GUARD_CHILD=1 LD_PRELOAD='") + preload + GNR_LERC_ABORTING + "' /proc/" +
            std::to_string(getpid()) +
            "/exe --gtest_filter=GDALTextureDecoderSafety.LercTIFFIsRefusedInAGuardedChild 2>&1";
        const std::string text = output(command);
        // Asks for exactly one passed test, so a child that ran nothing, skipped or crashed does
        // not count as success.
        EXPECT_NE(text.find("[  PASSED  ] 1 test."), std::string::npos) << text;
        EXPECT_EQ(text.find("aborting LERC stand-in called"), std::string::npos) << text;
        return;
    }
    Dl_info info{};
    // Finds the first lerc_decode in the global search order, which is where a preloaded library
    // takes precedence.
    void* decodeFunction = dlsym(RTLD_DEFAULT, "lerc_decode");
    ASSERT_NE(decodeFunction, nullptr);
    // dladdr returns 0 on failure; otherwise it names the library that holds the function, which
    // must be the aborting one.
    ASSERT_NE(dladdr(decodeFunction, &info), 0);
    ASSERT_NE(std::string(info.dli_fname).find("gnr_lerc_aborting"), std::string::npos) << info.dli_fname;

    gnrtest::TempDir dir;
    // The strip bytes are filler and no LERC data: the refusal has to rest on the compression tag
    // alone.
    const std::vector<std::uint8_t> tiff = handWrittenTIFF(4, 4, 34887, std::vector<std::uint8_t>(16, 0x55));
    writeBytes(dir / "lerc.tif", tiff);
    const std::string expected = ": LERC-compressed TIFF is not read through the raster library";
    // Covers both routes, the direct open of the file and the read from the stream.
    for (const std::wstring& key : {fileURI(dir / "lerc.tif"), std::wstring(L"memory://1/lerc.tif")}) {
        std::istringstream in(std::string(tiff.begin(), tiff.end()));
        try {
            decode(key, in);
            ADD_FAILURE() << "no exception";
        } catch (const std::runtime_error& e) {
            const std::string what = e.what();
            EXPECT_EQ(what.rfind("Texture decoder failed to decode ", 0), 0u) << what;
            // The middle of the message names the key, which differs between the two rounds, so
            // the start and the end are compared separately.
            EXPECT_EQ(what.substr(what.size() - expected.size()), expected) << what;
        }
    }
}

} // namespace
