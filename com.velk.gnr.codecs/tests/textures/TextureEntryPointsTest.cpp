// The host API's texture entry points with the plug-ins loaded: metadata and pixels of GeoTIFF
// files that gdal_translate writes, read through the GDAL decoders, and raw pixels encoded by the
// texture encoders, read back by libpng and gdalinfo. Test decoders and a test encoder of their
// own show caching, failures and what is never created.
#include "TextureTestSupport.h"

#include "ObjExportSupport.h"

#include "gnr/CacheObject.h"
#include "gnr/MemoryOutputCallbacks.h"
#include "gnr/Textures.h"
#include "gnrtest/TypedDecoderFactory.h"
#include "gnrx/Decoder.h"
#include "gnrx/Encoder.h"
#include "gnrx/EncoderFactory.h"
#include "gnrx/EncoderInfoBuilder.h"
#include "gnrx/StatusException.h"
#include "gnrx/URIUtils.h"

#include <png.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>

namespace {

using namespace texturetest;
using gnrtest::Owned;

// ---- test extensions ---------------------------------------------------------------------

std::atomic<int> countedDecodes{0};

// Decodes any stream into a 2 x 1 RGB8 texture and counts its decodes.
class CountingDecoder final : public gnrx::TextureDecoder {
public:
    // The stream is never read, so any bytes will do as input. The key becomes the texture's URI.
    void decode(std::vector<std::shared_ptr<gnrx::Content>>& results, std::istream&, gnr::Cache*,
                const std::wstring& key, const gnrx::ResolveMap*, std::wstring&) override {
        // The counter is the only trace of a decode that a test can see, as the entry points
        // create and run the decoder themselves.
        ++countedDecodes;
        gnrx::TextureBuilder builder;
        // Six bytes are 2 x 1 pixels of three channels. The array comes from new[] and is handed
        // over to the texture, so it is not deleted here.
        results.push_back(builder.createTexture(gnrx::URI::create(key), 2, 1, gnrx::Texture::RGB8,
                                                new std::uint8_t[6]{1, 2, 3, 4, 5, 6}));
    }
};

// Fails with the status of a status exception.
class StatusFailingDecoder final : public gnrx::TextureDecoder {
public:
    // The entry points must return this very status, and their log line puts the status's own text
    // before the message.
    void decode(std::vector<std::shared_ptr<gnrx::Content>>&, std::istream&, gnr::Cache*, const std::wstring&,
                const gnrx::ResolveMap*, std::wstring&) override {
        throw gnrx::StatusException(gnr::STATUS_FILE_READ_FAILED, "test decoder: short read");
    }
};

// Fails with a standard exception.
class ThrowingDecoder final : public gnrx::TextureDecoder {
public:
    // A standard exception carries no status, so the callers report STATUS_UNSPECIFIED_ERROR and
    // only the message reaches the log.
    void decode(std::vector<std::shared_ptr<gnrx::Content>>&, std::istream&, gnr::Cache*, const std::wstring&,
                const gnrx::ResolveMap*, std::wstring&) override {
        throw std::runtime_error("test decoder: broken texture");
    }
};

// Used as the factory's ID, as the encoder asked for in the cases and inside the error line
// expected for unsupported options.
const wchar_t* const COUNTING_ENCODER = L"test.CountingTextureEncoder";

// Shared by the factory, the encoder and the tests, because an encoder made inside encodeTexture
// is out of a test's reach. The mutex guards both fields; SetUp and runEncodeCases reset them.
struct EncoderRecord {
    std::mutex mutex;
    int creates = 0;
    std::shared_ptr<gnrx::Texture> last; // the texture of the last encode
};

// The record is created on first use, and the language makes that initialisation safe across
// threads.
EncoderRecord& encoderRecord() {
    static EncoderRecord record;
    return record;
}

// Keeps what it is given to encode.
class CountingEncoder final : public gnrx::TextureEncoder {
public:
    using gnrx::TextureEncoder::TextureEncoder;
    // A failed ASSERT returns from here with the last texture still null, which the test notices.
    // Storing the shared pointer keeps the texture alive after the entry point has returned.
    void encode(const std::vector<std::shared_ptr<gnrx::Content>>& contents) override {
        ASSERT_EQ(contents.size(), 1u);
        std::lock_guard lock(encoderRecord().mutex);
        // The cast gives null for content that is not a texture, so a wrong kind of content is not
        // mistaken for one.
        encoderRecord().last = std::dynamic_pointer_cast<gnrx::Texture>(contents.front());
    }
};

// An encoder without options that counts the encoders it makes.
class CountingEncoderFactory final : public gnrx::EncoderFactory {
public:
    // info() has to be static, since it runs to supply the base class before the factory itself is
    // constructed.
    CountingEncoderFactory() : gnrx::EncoderFactory(info()) {}
    // Counting here, not in encode, lets a test tell a call refused up front from one that failed
    // later: creates stays 0 only in the first case. The new encoder passes to the caller.
    gnrx::Encoder* create(const gnr::AttributeMap* options, gnr::Callbacks* callbacks) const override {
        std::lock_guard lock(encoderRecord().mutex);
        ++encoderRecord().creates;
        return new CountingEncoder(getID(), options, callbacks);
    }

private:
    static const gnr::EncoderInfo* info() {
        gnrx::EncoderInfoBuilder builder;
        builder.setType(gnr::CT_TEXTURE);
        builder.setID(COUNTING_ENCODER);
        builder.setName(L"counting texture encoder");
        builder.setDescription(L"keeps the texture it is given");
        builder.setExtensions(gnrx::FileExtensions(std::vector<std::wstring>{L".counted"}));
        // The default options are empty, so any key in a caller's map lies outside the supported
        // set; the case with "quality" relies on that.
        Owned<gnr::AttributeMapBuilder> options(gnr::AttributeMapBuilder::create());
        builder.setDefaultOptions(options->createAttributeMap()); // the builder owns it
        return builder.create();
    }
};

// ---- fixture -----------------------------------------------------------------------------

class TextureEntryPoints : public testing::Test {
protected:
    // A fatal failure in SetUp makes the framework skip the test body, so no test calls the entry
    // points without a running library.
    void SetUp() override {
        if (!objtest::World::get().running())
            GTEST_FAIL() << objtest::World::get().whyNotRunning();
        // SetUp runs before each test, but the extension manager is one instance for the whole
        // process, so the factories are registered a single time.
        static std::once_flag once;
        std::call_once(once, [] {
            gnrx::ExtensionManager* manager = gnrx::ExtensionManager::instance();
            manager->addFactory(new gnrtest::TypedDecoderFactory<CountingDecoder>(L"test.CountingDecoder",
                                                                                  gnr::CT_TEXTURE, {L".counted"}));
            manager->addFactory(new gnrtest::TypedDecoderFactory<StatusFailingDecoder>(
                L"test.StatusFailingDecoder", gnr::CT_TEXTURE, {L".statusfails"}));
            manager->addFactory(new gnrtest::TypedDecoderFactory<ThrowingDecoder>(L"test.ThrowingDecoder",
                                                                                  gnr::CT_TEXTURE, {L".throws"}));
            manager->addFactory(new CountingEncoderFactory());
        });
        // The lock is released when SetUp returns, before a test body takes it. countedDecodes is
        // not reset here; tests that look at it set it to 0 themselves.
        std::lock_guard lock(encoderRecord().mutex);
        encoderRecord().creates = 0;
        encoderRecord().last.reset();
    }

    // A memory URI of a few bytes that the test decoder of the extension takes.
    std::wstring memoryKey(const wchar_t* extension) const {
        // The URI is made over a member of the fixture, so the bytes stay in place for the whole
        // test body, and repeated calls with one extension describe the same bytes.
        return gnrx::URIUtils::createMemoryURI(mAnyBytes, sizeof mAnyBytes, extension)->getText();
    }

    gnrtest::TempDir dir;

private:
    // The values are arbitrary because none of the test decoders reads its stream.
    const std::uint8_t mAnyBytes[3] = {7, 7, 7};
};

// A raster of the given samples as GDAL's ENVI raw format (pixel-interleaved, `enviType` 1 for
// bytes, 4 for 32-bit floats), turned into a GeoTIFF in UTM zone 33N by gdal_translate.
fs::path writeGeoTIFF(const fs::path& dir, const std::string& name, int width, int height, int bands, int enviType,
                      const std::vector<std::uint8_t>& samples) {
    // The header written below has the same base name, which is how GDAL finds it next to the raw
    // file.
    const fs::path raw = dir / (name + ".raw");
    writeBytes(raw, samples);
    // The temporary stream is closed at the end of the statement, so gdal_translate sees a
    // complete header. Byte order 0 declares little-endian samples, which is what floatBytes gives
    // on a little-endian host.
    std::ofstream(dir / (name + ".hdr")) << "ENVI\nsamples = " << width << "\nlines = " << height
                                         << "\nbands = " << bands << "\nheader offset = 0\nfile type = ENVI Standard\n"
                                         << "data type = " << enviType << "\ninterleave = bip\nbyte order = 0\n";
    const fs::path tif = dir / (name + ".tif");
    // The corners set a pixel size of 30: for 4 x 3 pixels the lower right is (500120, 4100000),
    // giving a geotransform of 500000, 30, 0, 4100090, 0, -30. EXPECT is used because a function
    // that returns a value cannot hold a fatal assertion.
    EXPECT_EQ(run("gdal_translate -q -of GTiff -a_srs EPSG:32633 -a_ullr 500000 4100090 " +
                  std::to_string(500000 + 30 * width) + " " + std::to_string(4100090 - 30 * height) + " " +
                  quoted(raw) + " " + quoted(tif)),
              0);
    return tif;
}

// The text of the string under "key" in gdalinfo's JSON output, unescaped.
std::string jsonString(const std::string& json, const std::string& key) {
    // Only the first match counts, and it must have the colon and both quotes side by side. A
    // missing key gives an empty string, so callers need a check that an empty text would fail.
    const std::string opening = "\"" + key + "\":\"";
    std::size_t at = json.find(opening);
    std::string text;
    if (at == std::string::npos)
        return text;
    for (at += opening.size(); at < json.size() && json[at] != '"'; ++at) {
        // The backslash is skipped and the character after it taken, so an escaped quote neither
        // ends the string nor keeps its backslash. Only \n is translated; any other escaped
        // character stands for itself.
        if (json[at] == '\\' && at + 1 < json.size()) {
            ++at;
            text += json[at] == 'n' ? '\n' : json[at];
        } else {
            text += json[at];
        }
    }
    return text;
}

// gdalinfo writes WKT 1 over several indented lines; the decoder keeps it on one.
std::string oneLine(const std::string& wkt) {
    // Removes each line break together with the indentation after it and leaves other spaces
    // alone, so names such as "UTM zone 33N" stay whole.
    std::string line;
    for (std::size_t i = 0; i < wkt.size(); ++i) {
        if (wkt[i] == '\n') {
            // Stops on the last space of the indentation, and the loop's own increment then steps
            // past it. The bound covers a line break at the very end.
            while (i + 1 < wkt.size() && wkt[i + 1] == ' ')
                ++i;
            continue;
        }
        line += wkt[i];
    }
    return line;
}

// Takes the floats as they lie in memory, four bytes each, which is the form both the ENVI file
// and encodeTexture expect.
std::vector<std::uint8_t> floatBytes(const std::vector<float>& values) {
    std::vector<std::uint8_t> bytes(values.size() * sizeof(float));
    std::memcpy(bytes.data(), values.data(), bytes.size());
    return bytes;
}

// Neighbouring bytes differ by 7 modulo 256: 3, 10, 17, up to 255 at index 36 and then 6. Values
// repeat only after 256 bytes, so swapped channels or rows show up in the small images used here.
std::vector<std::uint8_t> bytePattern(std::size_t count) {
    std::vector<std::uint8_t> bytes(count);
    for (std::size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 7 + 3);
    return bytes;
}

// ---- createTextureMetadata and getTexturePixeldata ---------------------------------------

TEST_F(TextureEntryPoints, MetadataOfAGeoTIFFIsWhatGdalinfoReports) {
    // Each row describes a raster to write and the format name the decoder must report for it.
    struct Case {
        const char* name;
        int width, height, bands, enviType;
        std::vector<std::uint8_t> samples;
        const wchar_t* format;
    };
    // The first raster has three byte bands, the second a single float band with negative,
    // fractional and large samples, so both ENVI types of writeGeoTIFF are used.
    const Case cases[] = {
        {"rgb", 4, 3, 3, 1, bytePattern(4 * 3 * 3), L"RGB8"},
        {"float", 5, 2, 1, 4, floatBytes({0.5f, -1, 2, 3.25f, 4, 5, 6, 7, 8, 1e6f}), L"FLOAT32"},
    };
    // Every metadata key with its type.
    const std::pair<const std::wstring*, gnr::Attributable::PrimitiveType> types[] = {
        {&gnrx::Texture::METADATA_KEY_WIDTH, gnr::Attributable::PT_INT},
        {&gnrx::Texture::METADATA_KEY_HEIGHT, gnr::Attributable::PT_INT},
        {&gnrx::Texture::METADATA_KEY_BYTESPERPIXEL, gnr::Attributable::PT_INT},
        {&gnrx::Texture::METADATA_KEY_DEPTH, gnr::Attributable::PT_INT},
        {&gnrx::Texture::METADATA_KEY_FORMAT, gnr::Attributable::PT_STRING},
        {&gnrx::Texture::METADATA_KEY_UNIT, gnr::Attributable::PT_STRING},
        {&gnrx::Texture::METADATA_KEY_PROJECTIONREF, gnr::Attributable::PT_STRING},
        {&gnrx::Texture::METADATA_KEY_OFFSET, gnr::Attributable::PT_FLOAT_ARRAY},
        {&gnrx::Texture::METADATA_KEY_SCALE, gnr::Attributable::PT_FLOAT_ARRAY},
        {&gnrx::Texture::METADATA_KEY_NODATAVALUE, gnr::Attributable::PT_FLOAT_ARRAY},
        {&gnrx::Texture::METADATA_KEY_GEOTRANSFORM, gnr::Attributable::PT_FLOAT_ARRAY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path tif = writeGeoTIFF(dir.path(), c.name, c.width, c.height, c.bands, c.enviType, c.samples);
        // WKT 1 is requested because the projection text is compared character by character with
        // the decoder's.
        const std::string json = output("gdalinfo -json -wkt_format WKT1 " + quoted(tif));
        // The status starts as an error, so STATUS_OK can only come from the call.
        gnr::Status status = gnr::STATUS_UNSPECIFIED_ERROR;
        const Owned<const gnr::AttributeMap> map(gnr::createTextureMetadata(fileURI(tif).c_str(), nullptr, &status));
        ASSERT_EQ(status, gnr::STATUS_OK);
        ASSERT_NE(map, nullptr);
        std::size_t keyCount = 0;
        map->getKeys(&keyCount);
        // The count together with the type of each listed key rules out both missing and
        // additional keys.
        EXPECT_EQ(keyCount, std::size(types));
        for (const auto& [key, type] : types)
            EXPECT_EQ(map->getType(key->c_str()), type) << std::string(key->begin(), key->end());

        const std::vector<double> size = jsonArray(json, "size");
        ASSERT_EQ(size.size(), 2u) << json;
        EXPECT_EQ(map->getInt(L"width"), size[0]);
        EXPECT_EQ(map->getInt(L"height"), size[1]);
        // Width is compared with gdalinfo and with the table. Agreement with gdalinfo alone would
        // also hold for a file written with the wrong size.
        EXPECT_EQ(map->getInt(L"width"), c.width);
        EXPECT_STREQ(map->getString(L"format"), c.format);
        std::size_t count = 0;
        const double* transform = map->getFloatArray(L"geoTransform", &count);
        ASSERT_EQ(count, 6u);
        // Exact comparison works here because all six numbers are whole and have exact double
        // values.
        EXPECT_EQ(std::vector<double>(transform, transform + count), jsonArray(json, "geoTransform"));
        EXPECT_EQ(transform[0], 500000);
        const std::string wkt = oneLine(jsonString(json, "wkt"));
        // Guards the comparison below: were the "wkt" key missing, jsonString would return an
        // empty text that an empty projection could match.
        EXPECT_NE(wkt.find("UTM zone 33N"), std::string::npos) << json;
        const std::wstring projection = map->getString(L"projectionRef");
        EXPECT_EQ(std::string(projection.begin(), projection.end()), wkt);
    }
}

// The size argument decides, not the real capacity of the buffer: a texture that does not fit must
// leave the buffer as it was.
TEST_F(TextureEntryPoints, PixelDataIsCopiedWholeOnlyIntoABufferThatHoldsIt) {
    const int width = 4, height = 3;
    const std::vector<std::uint8_t> samples = bytePattern(width * height * 3);
    const std::wstring uri = fileURI(writeGeoTIFF(dir.path(), "rgb", width, height, 3, 1, samples));
    // The decoder stores the rows bottom first.
    const std::vector<std::uint8_t> expected = flipRows(samples, width * 3);
    struct Case {
        std::size_t size;
        gnr::Status status;
    };
    // The texture takes 4 x 3 x 3 = 36 bytes, so 35 is refused and 36 and 37 are accepted.
    const Case cases[] = {{expected.size() - 1, gnr::STATUS_BUFFER_TO_SMALL},
                          {expected.size(), gnr::STATUS_OK},
                          {expected.size() + 1, gnr::STATUS_OK},
                          {0, gnr::STATUS_BUFFER_TO_SMALL}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        // The vector has at least one byte even for size 0, since data() of an empty vector may be
        // null, and a null buffer is refused with a different status. The fill value shows which
        // bytes were written.
        std::vector<std::uint8_t> buffer(std::max<std::size_t>(c.size, 1), 0xEE);
        const std::vector<std::uint8_t> before = buffer;
        EXPECT_EQ(gnr::getTexturePixeldata(uri.c_str(), buffer.data(), c.size), c.status);
        if (c.status != gnr::STATUS_OK) {
            // A refused call must not copy a part either.
            EXPECT_EQ(buffer, before);
            continue;
        }
        EXPECT_EQ(std::vector<std::uint8_t>(buffer.begin(), buffer.begin() + expected.size()), expected);
        // With 37 bytes, the one past the texture must keep its fill value.
        EXPECT_TRUE(std::all_of(buffer.begin() + expected.size(), buffer.end(), [](auto b) { return b == 0xEE; }));
    }
}

// Two rounds of metadata and pixels make four calls on one key and one cache, and both entry
// points must share the cached texture.
TEST_F(TextureEntryPoints, ThroughACacheATextureIsDecodedOnce) {
    const std::wstring key = memoryKey(L".counted");
    const Owned<gnr::CacheObject> cache(gnr::CacheObject::create(gnr::CacheObject::CACHE_TYPE_DEFAULT));
    // The counter is global to the process and may hold decodes of earlier tests.
    countedDecodes = 0;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        gnr::Status status = gnr::STATUS_UNSPECIFIED_ERROR;
        const Owned<const gnr::AttributeMap> map(gnr::createTextureMetadata(key.c_str(), cache.get(), &status));
        ASSERT_EQ(status, gnr::STATUS_OK);
        EXPECT_EQ(map->getInt(L"width"), 2);
        std::uint8_t pixels[6] = {};
        EXPECT_EQ(gnr::getTexturePixeldata(key.c_str(), pixels, sizeof pixels, cache.get()), gnr::STATUS_OK);
        EXPECT_EQ(std::vector<std::uint8_t>(pixels, pixels + 6), (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6}));
    }
    EXPECT_EQ(countedDecodes, 1);
    // Without a cache every call decodes.
    const Owned<const gnr::AttributeMap> uncached(gnr::createTextureMetadata(key.c_str()));
    EXPECT_NE(uncached, nullptr);
    // The cache still holds the texture, but this call was not given it: one decode before plus
    // one now.
    EXPECT_EQ(countedDecodes, 2);
}

// Each failure goes through both entry points, which must agree on the status although one reports
// it through a pointer and the other returns it.
TEST_F(TextureEntryPoints, ReadFailuresGiveTheirStatusAndLogUnderTheCallName) {
    struct Case {
        const char* name;
        std::optional<std::wstring> uri; // none: a null URI
        gnr::Status status;
        const wchar_t* logged; // after "<call name> failed, exception caught: ", or null
    };
    const Case cases[] = {
        {"null URI", std::nullopt, gnr::STATUS_ILLEGAL_VALUE, nullptr},
        {"decoder's status", memoryKey(L".statusfails"), gnr::STATUS_FILE_READ_FAILED,
         L"'Could not read from file. test decoder: short read'"},
        {"decoder's standard exception", memoryKey(L".throws"), gnr::STATUS_UNSPECIFIED_ERROR,
         L"'test decoder: broken texture'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The text belongs to the table, which outlives the calls, so the pointer stays valid.
        const wchar_t* uri = c.uri ? c.uri->c_str() : nullptr;
        // The name selects the function to call and is also the start of the expected log line.
        for (const std::wstring call : {L"gnr::createTextureMetadata", L"gnr::getTexturePixeldata"}) {
            SCOPED_TRACE(std::string(call.begin(), call.end()));
            codecstest::LogCapture log;
            std::uint8_t buffer[8] = {9, 9, 9, 9, 9, 9, 9, 9};
            // The status starts as OK here, the reverse of the success tests, so a call that fails
            // without setting it is caught.
            gnr::Status status = gnr::STATUS_OK;
            if (call == L"gnr::createTextureMetadata")
                EXPECT_EQ(gnr::createTextureMetadata(uri, nullptr, &status), nullptr);
            else
                status = gnr::getTexturePixeldata(uri, buffer, sizeof buffer);
            EXPECT_EQ(status, c.status);
            // The buffer is still untouched after a failed read.
            EXPECT_EQ(buffer[0], 9);
            if (c.logged != nullptr) {
                // The whole line must match, for instance "gnr::getTexturePixeldata failed,
                // exception caught: 'test decoder: broken texture'". Other errors may stand beside
                // it.
                const std::wstring line = call + L" failed, exception caught: " + c.logged;
                const auto errors = log.messages(gnr::LOG_ERROR);
                EXPECT_NE(std::find(errors.begin(), errors.end(), line), errors.end())
                    << std::string(line.begin(), line.end());
            }
        }
    }
    // A null buffer is refused before anything is resolved.
    countedDecodes = 0;
    // The size of 6 would be enough for this texture, so the null pointer is the only reason to
    // refuse.
    EXPECT_EQ(gnr::getTexturePixeldata(memoryKey(L".counted").c_str(), nullptr, 6), gnr::STATUS_ILLEGAL_VALUE);
    EXPECT_EQ(countedDecodes, 0);
}

// ---- encodeTexture -----------------------------------------------------------------------

using MapEdit = std::function<void(gnr::AttributeMapBuilder&)>;

// An empty function is accepted and gives an empty map, which is not the same as a null one for
// encodeTexture.
Owned<const gnr::AttributeMap> makeMap(const MapEdit& edit) {
    Owned<gnr::AttributeMapBuilder> builder(gnr::AttributeMapBuilder::create());
    if (edit)
        edit(*builder);
    return Owned<const gnr::AttributeMap>(builder->createAttributeMap());
}

// Metadata of "format", "width" and "height"; a null format or an empty size leaves its key out.
MapEdit describe(const wchar_t* format, std::optional<std::int32_t> width, std::optional<std::int32_t> height,
                 const MapEdit& more = {}) {
    // Everything is captured by copy, so the result can sit in a table and run later. Whatever
    // `more` captured by reference must still be alive then.
    return [=](gnr::AttributeMapBuilder& b) {
        if (format != nullptr)
            b.setString(L"format", format);
        if (width)
            b.setInt(L"width", *width);
        if (height)
            b.setInt(L"height", *height);
        if (more)
            more(b);
    };
}

// The options are a function and not a map, so they are built when the case runs. A status other
// than OK means that `check` is not called.
struct EncodeCase {
    const char* name;
    MapEdit metadata;
    std::vector<std::uint8_t> pixels;
    const wchar_t* encoder;
    std::function<Owned<const gnr::AttributeMap>()> options;
    gnr::Status status;
    // What the encoder wrote, checked for a successful call.
    std::function<void(const gnr::MemoryOutputCallbacks&, const std::vector<std::uint8_t>& pixels)> check = {};
    const wchar_t* logged = nullptr; // an error line expected
};

// Gives an empty map, since encodeTexture refuses null options.
std::function<Owned<const gnr::AttributeMap>()> noOptions() {
    return [] { return makeMap({}); };
}

// Runs each case with a fresh record, log capture and output, so nothing carries over from the
// case before.
void runEncodeCases(const std::vector<EncodeCase>& cases) {
    for (const EncodeCase& c : cases) {
        SCOPED_TRACE(c.name);
        {
            // The inner scope releases the lock before encodeTexture is called. The test factory
            // locks the same mutex, which is not recursive, so holding it longer would deadlock.
            std::lock_guard lock(encoderRecord().mutex);
            encoderRecord().creates = 0;
            encoderRecord().last.reset();
        }
        codecstest::LogCapture log;
        const Owned<const gnr::AttributeMap> metadata = makeMap(c.metadata);
        const Owned<const gnr::AttributeMap> options = c.options();
        // Options that could not be built fail this case alone; the remaining ones still run.
        if (options == nullptr) {
            ADD_FAILURE() << "no options";
            continue;
        }
        const Owned<gnr::MemoryOutputCallbacks> output(gnr::MemoryOutputCallbacks::create());
        // A copy that can be overwritten after the call, while the table keeps the original for
        // comparison.
        std::vector<std::uint8_t> pixels = c.pixels;
        EXPECT_EQ(gnr::encodeTexture(metadata.get(), pixels.data(), c.encoder, options.get(), output.get()), c.status);
        if (c.status != gnr::STATUS_OK) {
            // Refusals must happen before an encoder is made, and so before anything is written.
            EXPECT_EQ(encoderRecord().creates, 0);
            EXPECT_EQ(output->getNumBlocks(), 0u);
        } else if (c.check) {
            std::fill(pixels.begin(), pixels.end(), 0); // the encoder works on a copy
            // The check gets the table's pixels, not the buffer that was just zeroed.
            c.check(*output, c.pixels);
        }
        if (c.logged != nullptr) {
            const auto errors = log.messages(gnr::LOG_ERROR);
            EXPECT_NE(std::find(errors.begin(), errors.end(), std::wstring(c.logged)), errors.end());
        }
    }
}

// What the counting encoder was given: the caller's pixels and metadata in a texture over a
// memory URI of the caller's bytes.
TEST_F(TextureEntryPoints, EncodingHandsTheEncoderATextureOfTheCallersPixelsAndMetadata) {
    const double transform[] = {500000, 30, 0, 4100090, 0, -30};
    const double noData[] = {-9999};
    const double offsets[] = {1.5, 2.5, 3.5};
    std::vector<std::uint8_t> pixels = bytePattern(3 * 2 * 3);
    // The lambda captures the arrays by reference, which is fine because makeMap runs it within
    // this statement.
    const Owned<const gnr::AttributeMap> metadata = makeMap(describe(L"RGB8", 3, 2, [&](gnr::AttributeMapBuilder& b) {
        b.setFloatArray(L"geoTransform", transform, 6);
        b.setFloatArray(L"noDataValue", noData, 1);
        b.setFloatArray(L"offset", offsets, 3);
        b.setString(L"unit", L"metre");
        b.setString(L"projectionRef", L"LOCAL_CS[\"somewhere\"]");
        b.setString(L"scale", L"2"); // of another type: skipped
        b.setInt(L"depth", 7);       // not taken from the caller
    }));
    const Owned<const gnr::AttributeMap> options = makeMap({});
    const Owned<gnr::MemoryOutputCallbacks> output(gnr::MemoryOutputCallbacks::create());
    // The call comes before the lock below is taken, since the factory and the encoder both lock
    // the record.
    ASSERT_EQ(gnr::encodeTexture(metadata.get(), pixels.data(), COUNTING_ENCODER, options.get(), output.get()),
              gnr::STATUS_OK);
    // The values are kept before the caller's buffer is zeroed; if the texture only referred to
    // that buffer, the pixel comparison below would see zeros.
    const std::vector<std::uint8_t> given = pixels;
    std::fill(pixels.begin(), pixels.end(), 0);

    std::lock_guard lock(encoderRecord().mutex);
    EXPECT_EQ(encoderRecord().creates, 1);
    const std::shared_ptr<gnrx::Texture> texture = encoderRecord().last;
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->getWidth(), 3u);
    EXPECT_EQ(texture->getHeight(), 2u);
    EXPECT_EQ(texture->getFormat(), gnrx::Texture::RGB8);
    EXPECT_EQ(pixelsOf(*texture), given);
    // The buffer holds zeros by now and the texts must still agree, so the text cannot depend on
    // the byte values.
    EXPECT_EQ(texture->getURI()->getText(),
              gnrx::URIUtils::createMemoryURI(pixels.data(), pixels.size(), L".raw")->getText());
    EXPECT_EQ(texture->getFloatArray(L"geoTransform"), std::vector<double>(transform, transform + 6));
    // One value was given for three channels; the remaining two are filled up with the "none"
    // value.
    EXPECT_EQ(texture->getFloatArray(L"noDataValue"),
              (std::vector<double>{-9999, gnrx::Texture::METADATA_NODATAVALUE_NONE,
                                   gnrx::Texture::METADATA_NODATAVALUE_NONE}));
    EXPECT_EQ(texture->getFloatArray(L"offset"), std::vector<double>(offsets, offsets + 3));
    // The caller's scale is a string and is skipped, which leaves the default of 1 for each
    // channel.
    EXPECT_EQ(texture->getFloatArray(L"scale"), (std::vector<double>{1, 1, 1}));
    EXPECT_EQ(texture->getString(L"unit"), L"metre");
    EXPECT_EQ(texture->getString(L"projectionRef"), L"LOCAL_CS[\"somewhere\"]");
}

// The pixels libpng reads from a PNG, top row first, with width, height and channel count.
struct PNGImage {
    // All fields start at zero, and readPNG returns them that way when libpng cannot read the
    // data, so comparisons with a real size fail.
    std::uint32_t width = 0, height = 0, channels = 0;
    std::vector<std::uint8_t> pixels;
};

PNGImage readPNG(const std::uint8_t* bytes, std::size_t size) {
    // libpng's simplified reading needs a zeroed structure with the version set before the first
    // call.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    PNGImage result;
    if (png_image_begin_read_from_memory(&image, bytes, size) == 0)
        return result;
    // Asks for 8 bits per channel, with alpha only if the file has it. This must come before the
    // size and channel macros, which compute from the format; a grey file would also be read as
    // three channels.
    image.format = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0 ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    result.channels = PNG_IMAGE_PIXEL_CHANNELS(image.format);
    result.pixels.resize(PNG_IMAGE_SIZE(image));
    // A row stride of 0 means rows packed without gaps and top row first, the layout of the
    // caller's pixels.
    if (png_image_finish_read(&image, nullptr, result.pixels.data(), 0, nullptr) == 0) {
        png_image_free(&image);
        return PNGImage{};
    }
    result.width = image.width;
    result.height = image.height;
    return result;
}

// The one block the encoder wrote.
std::vector<std::uint8_t> onlyBlock(const gnr::MemoryOutputCallbacks& output) {
    // The expectation does not stop the function, so the block is fetched only if there is one.
    // Otherwise an empty vector goes back and the caller's comparison fails as well.
    EXPECT_EQ(output.getNumBlocks(), 1u);
    std::size_t size = 0;
    const std::uint8_t* block = output.getNumBlocks() > 0 ? output.getBlock(0, &size) : nullptr;
    return block != nullptr ? std::vector<std::uint8_t>(block, block + size) : std::vector<std::uint8_t>();
}

// Puts off the request for the encoder's validated options until the case runs; only the ID
// pointer is captured.
std::function<Owned<const gnr::AttributeMap>()> validated(const wchar_t* id) {
    return [id] { return objtest::validatedOptions(id); };
}

// The first rows encode and read the result back with another tool; the others change one thing
// each about a small call and expect it to be refused.
TEST_F(TextureEntryPoints, EncodingThroughTheTextureEncodersAndItsRefusals) {
    const wchar_t* const PNG = L"com.velk.gnr.codecs.PNGEncoder";
    const wchar_t* const RAW = L"com.velk.gnr.codecs.RAWEncoder";
    const wchar_t* const TIFF = L"com.velk.gnr.codecs.TIFFEncoder";
    // An RGB row has 15 bytes, not a multiple of four, so row padding in an output would break the
    // comparison.
    const int w = 5, h = 3;
    const std::vector<std::uint8_t> rgb = bytePattern(w * h * 3);
    std::vector<float> heights(w * h);
    // Steps of 0.25 from 100 to 103.5 have exact float values.
    for (int i = 0; i < w * h; ++i)
        heights[i] = 100.0f + 0.25f * float(i);
    heights[7] = -9999; // a no-data sample
    const double transform[] = {500000, 30, 0, 4100090, 0, -30};
    const double noData[] = {-9999};
    const std::string wkt = [] {
        std::string text = output("gdalsrsinfo --single-line -o wkt1 EPSG:32633");
        // Drops line breaks at the end only. If nothing else is there, find_last_not_of gives
        // npos, adding 1 wraps to 0 and the result is empty.
        return text.substr(0, text.find_last_not_of("\r\n") + 1);
    }();
    const std::wstring projection(wkt.begin(), wkt.end());
    const fs::path tif = dir / "encoded.tif";

    const std::vector<std::uint8_t> four = {1, 2, 3, 4}; // far less than any refused size describes
    // Kept in a named string because the table stores only the pointer from c_str(), which must
    // stay valid until the cases have run.
    const std::wstring mismatch = L"gnr::encodeTexture failed, exception caught: 'The specified default options for '" +
                                  std::wstring(COUNTING_ENCODER) + L"' do not match the supported option key set.'";
    // A missing key and a width of the wrong type give the same status, as neither yields an
    // integer. Sizes below 1 are inconsistent, and so is 70000 x 70000: each side fits into 32
    // bits, but RGBA8 would take 19.6 billion bytes while the buffer holds four.
    const std::vector<EncodeCase> cases = {
        {"RGB8 as PNG", describe(L"RGB8", w, h), rgb, PNG, validated(PNG), gnr::STATUS_OK,
         [&](const gnr::MemoryOutputCallbacks& out, const std::vector<std::uint8_t>& given) {
             const std::vector<std::uint8_t> block = onlyBlock(out);
             const PNGImage image = readPNG(block.data(), block.size());
             EXPECT_EQ(image.width, std::uint32_t(w));
             EXPECT_EQ(image.height, std::uint32_t(h));
             EXPECT_EQ(image.channels, 3u);
             // PNG is lossless, so the pixels must come back exactly and in the same row order.
             EXPECT_EQ(image.pixels, given);
         }},
        {"RGB8 as RAW", describe(L"RGB8", w, h), rgb, RAW, validated(RAW), gnr::STATUS_OK,
         [](const gnr::MemoryOutputCallbacks& out, const std::vector<std::uint8_t>& given) {
             // RAW output is the bare samples: no header, and the rows in the order they were
             // given.
             EXPECT_EQ(onlyBlock(out), given);
         }},
        {"FLOAT32 with its georeference as TIFF",
         describe(L"FLOAT32", w, h,
                  [&](gnr::AttributeMapBuilder& b) {
                      // These arrays and the projection are captured by reference and are read
                      // only when the case runs, so they have to be declared before the table in
                      // this test.
                      b.setFloatArray(L"geoTransform", transform, 6);
                      b.setFloatArray(L"noDataValue", noData, 1);
                      b.setString(L"unit", L"metre");
                      b.setString(L"projectionRef", projection.c_str());
                  }),
         floatBytes(heights), TIFF, validated(TIFF), gnr::STATUS_OK,
         [&](const gnr::MemoryOutputCallbacks& out, const std::vector<std::uint8_t>&) {
             // gdalinfo works on a file, so the block from memory is written out first.
             writeBytes(tif, onlyBlock(out));
             const std::string json = output("gdalinfo -json -wkt_format WKT1 " + quoted(tif));
             EXPECT_EQ(jsonArray(json, "size"), (std::vector<double>{w, h})) << json;
             EXPECT_EQ(jsonArray(json, "geoTransform"), std::vector<double>(transform, transform + 6)) << json;
             EXPECT_NE(json.find("\"type\":\"Float32\""), std::string::npos) << json;
             // A search for the start of the number, so it also matches if the tool prints
             // "-9999.0".
             EXPECT_NE(json.find("\"noDataValue\":-9999"), std::string::npos) << json;
             EXPECT_EQ(jsonString(json, "unit"), "metre") << json;
             // The projection went in as a single line, and gdalinfo's indented form is folded
             // back before comparing.
             EXPECT_EQ(oneLine(jsonString(json, "wkt")), wkt) << json;
         }},
        {"no format", describe(nullptr, 1, 1), four, COUNTING_ENCODER, noOptions(), gnr::STATUS_KEY_NOT_FOUND},
        {"no width", describe(L"RGBA8", std::nullopt, 1), four, COUNTING_ENCODER, noOptions(),
         gnr::STATUS_KEY_NOT_FOUND},
        {"no height", describe(L"RGBA8", 1, std::nullopt), four, COUNTING_ENCODER, noOptions(),
         gnr::STATUS_KEY_NOT_FOUND},
        {"width as a float",
         describe(L"RGBA8", std::nullopt, 1, [](gnr::AttributeMapBuilder& b) { b.setFloat(L"width", 1); }), four,
         COUNTING_ENCODER, noOptions(), gnr::STATUS_KEY_NOT_FOUND},
        {"format RGB9", describe(L"RGB9", 1, 1), four, COUNTING_ENCODER, noOptions(), gnr::STATUS_UNKNOWN_FORMAT},
        {"width -1", describe(L"GREY8", -1, 4), four, COUNTING_ENCODER, noOptions(),
         gnr::STATUS_INCONSISTENT_TEXTURE_PARAMS},
        {"height 0", describe(L"GREY8", 4, 0), four, COUNTING_ENCODER, noOptions(),
         gnr::STATUS_INCONSISTENT_TEXTURE_PARAMS},
        {"70000 x 70000 RGBA8", describe(L"RGBA8", 70000, 70000), four, COUNTING_ENCODER, noOptions(),
         gnr::STATUS_INCONSISTENT_TEXTURE_PARAMS},
        {"unknown encoder id", describe(L"RGBA8", 1, 1), four, L"test.NoSuchEncoder", noOptions(),
         gnr::STATUS_ENCODER_NOT_FOUND},
        {"options outside the encoder's keys",
         describe(L"RGBA8", 1, 1),
         four,
         COUNTING_ENCODER,
         [] { return makeMap([](gnr::AttributeMapBuilder& b) { b.setInt(L"quality", 90); }); },
         gnr::STATUS_UNSPECIFIED_ERROR,
         {},
         mismatch.c_str()},
    };
    runEncodeCases(cases);

    // A null argument, one at a time.
    const Owned<const gnr::AttributeMap> metadata = makeMap(describe(L"RGBA8", 1, 1));
    const Owned<const gnr::AttributeMap> options = makeMap({});
    const Owned<gnr::MemoryOutputCallbacks> output(gnr::MemoryOutputCallbacks::create());
    // The counter picks the argument to pass as null, in the order of the parameters.
    for (int nulled = 0; nulled < 5; ++nulled) {
        SCOPED_TRACE(nulled);
        // With four bytes for 1 x 1 RGBA8 the call would otherwise be valid, so the null is the
        // only cause. The status is the general error here, whereas the reading entry points
        // answer null with STATUS_ILLEGAL_VALUE.
        EXPECT_EQ(gnr::encodeTexture(nulled == 0 ? nullptr : metadata.get(), nulled == 1 ? nullptr : four.data(),
                                     nulled == 2 ? nullptr : COUNTING_ENCODER, nulled == 3 ? nullptr : options.get(),
                                     nulled == 4 ? nullptr : output.get()),
                  gnr::STATUS_UNSPECIFIED_ERROR);
    }
    // The last table case reset the count and was refused itself, so 0 covers it and all five null
    // calls.
    EXPECT_EQ(encoderRecord().creates, 0);
}

} // namespace
