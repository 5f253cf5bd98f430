// The embedded textures of shape buffers: listed by the resolve-map provider, opened by the
// stream adaptor and resolved by the decoder, with the runtime and both plug-ins.
#include "ShapeBufferTestSupport.h"

#include "CodecsTestSupport.h"
#include "ObjExportSupport.h"

#include "shapebuffer/ShapeBufferAdaptor.h"
#include "shapebuffer/ShapeBufferFactories.h"
#include "shapebuffer/ShapeBufferResolveMapProvider.h"
#include "shapebuffer/ShapeBufferTextures.h"

#include "gnr/ResolveMapBuilder.h"
#include "gnrx/DataBackend.h"
#include "gnrx/Geometry.h"
#include "gnrx/Material.h"
#include "gnrx/Mesh.h"
#include "gnrx/ResolveMap.h"
#include "gnrx/StatusException.h"
#include "gnrx/Texture.h"
#include "gnrx/URIUtils.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

namespace {

using namespace sbtest;
namespace mpr = common::mpr;
namespace fs = std::filesystem;

// The stream closes on return, so the bytes are on disk before a caller opens the path again.
void writeFile(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

gnrx::URIPtr fileURI(const fs::path& path) {
    return gnrx::URIUtils::createFileURI(gnrx::URIUtils::percentEncode(path.wstring()));
}

// Bytes step by 13 and wrap at 256: seed 10 gives 10, 23, 36. Different seeds make buffers that
// can be told apart after a round trip.
std::vector<std::uint8_t> pixels(std::size_t count, std::uint8_t seed) {
    std::vector<std::uint8_t> bytes(count);
    for (std::size_t i = 0; i < count; ++i)
        bytes[i] = std::uint8_t(seed + 13 * i);
    return bytes;
}

// Carries one UV pair per point, and `material` picks the block by its position in the record.
Part triangle(std::uint32_t material) {
    return Part{mpr::PART_TRIANGLES, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 0}, {1, 0}, {0, 1}}, material};
}

// Keys and values of a resolve map.
std::map<std::wstring, std::wstring> entries(const gnr::ResolveMap* map) {
    // Collecting into a std::map sorts by key, so comparisons do not depend on the order in which
    // the resolve map lists its keys. A null map and an empty one look the same here; `listed`
    // tells them apart.
    std::map<std::wstring, std::wstring> result;
    if (map == nullptr)
        return result;
    std::size_t count = 0;
    const wchar_t* const* keys = map->getKeys(&count);
    for (std::size_t i = 0; i < count; ++i)
        result[keys[i]] = map->getString(keys[i]);
    return result;
}

class ShapeBufferTexturesTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp makes googletest skip the test body, so the tests do not run
    // without the runtime.
    void SetUp() override {
        if (!objtest::World::get().running())
            GTEST_FAIL() << objtest::World::get().whyNotRunning();
    }

    // Writes the record as `name` and returns its URI and its bytes read back.
    gnrx::URIPtr write(const std::string& name, const MultiPatchRecord& record) {
        const std::vector<std::uint8_t> bytes = serialize(record);
        writeFile(dir / name, bytes);
        return fileURI(dir / name);
    }

    // Asks the provider directly, without the runtime's builder. A null answer becomes the marker
    // key "(null)", which keeps it distinct from a map that exists but has no entries.
    std::map<std::wstring, std::wstring> listed(const gnrx::URIPtr& uri) {
        const ShapeBufferResolveMapProvider provider;
        codecstest::Owned<const gnr::ResolveMap> map(provider.createResolveMap(uri));
        if (map.get() == nullptr)
            return {{L"(null)", L""}};
        return entries(map.get());
    }

    // googletest constructs a new fixture for each test, so tests that write the same file name do
    // not share this object.
    gnrtest::TempDir dir;
};

// Textures are numbered in one run across the blocks, and a texture that cannot be listed still
// uses up its number. The five textures here are img0 in block 0 and img1 to img4 in block 1; img3
// has 5 bytes per pixel, so it is missing from the map while img4 keeps its name.
TEST_F(ShapeBufferTexturesTest, ProviderListsTexturesWithTheirURIs) {
    codecstest::LogCapture log;
    // 30 + 6 + 4 = 40 bytes, which gives both the size 40 and alphaMaskOffset=30 expected for img1
    // below.
    const std::vector<std::uint8_t> jpga = jpgaData(30, 6);
    const MultiPatchRecord record = makeRecord(
        {triangle(0), triangle(1)}, false,
        blocks(
            block(props(std::make_unique<mpr::MaterialPropertyColor>(), makeTexture(3, mpr::TC_JPEG, pixels(25, 1)))),
            block(props(makeTexture(4, mpr::TC_JPEG, jpga), makeTexture(3, mpr::TC_RAW, pixels(12, 2), 2, 2),
                        makeTexture(5, mpr::TC_RAW, pixels(20, 3), 2, 2),
                        makeTexture(1, mpr::TC_RAW_2, pixels(4, 4), 2, 2)))));
    const gnrx::URIPtr uri = write("house.shapebuffer", record);
    // The data offsets are known once a record has been read from bytes, so the same record is
    // serialised again and parsed here. This stands for the file as long as the writer gives the
    // same bytes both times.
    const std::vector<std::uint8_t> bytes = serialize(record);
    const MultiPatchRecord read{std::span<const std::uint8_t>(bytes)};
    std::vector<std::uint32_t> offsets;
    // Visits the unsupported texture too, which keeps the indices of `offsets` equal to the img
    // numbers.
    shapebuffer::forEachTexture(read, [&](std::size_t, std::size_t, const mpr::MaterialPropertyTexture& texture) {
        offsets.push_back(texture.dataOffset);
    });
    ASSERT_EQ(offsets.size(), 5u);
    // The path an entry must have: byte offset in the file, byte count, then a name with the
    // texture number and an extension chosen by the data.
    auto path = [&](std::size_t i, std::uint32_t size, const std::wstring& name) {
        return L"/" + std::to_wstring(offsets[i]) + L"/" + std::to_wstring(size) + L"/" + name;
    };

    const auto map = listed(uri);
    ASSERT_EQ(map.size(), 4u);
    struct Expected {
        std::wstring key, path, query;
    };
    // The query depends on the kind of data. JPEG entries carry flipH, and the one with alpha adds
    // where its mask begins. Raw entries carry the pixel format and dimensions a reader needs,
    // since raw bytes have no header: 2 x 2 pixels at 3 bytes make the 12 bytes of img2. The query
    // keys come in alphabetical order.
    const std::vector<Expected> expected = {
        {L"img0", path(0, 25, L"house_0.jpg"), L"flipH=false"},
        {L"img1", path(1, 40, L"house_1.jpga"), L"alphaMaskOffset=30&flipH=false"},
        {L"img2", path(2, 12, L"house_2.raw"), L"format=3&height=2&width=2"},
        {L"img4", path(4, 4, L"house_4.raw"), L"format=1&height=2&width=2"},
    };
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.key);
        ASSERT_EQ(map.count(e.key), 1u);
        const gnrx::URIPtr texture = gnrx::URI::create(map.at(e.key));
        ASSERT_TRUE(texture->isComposite());
        EXPECT_EQ(texture->getScheme(), L"shp");
        // The nested URI must be the shape buffer's own, as the offset in the path counts from the
        // start of that file.
        EXPECT_EQ(texture->getNestedURI()->getText(), uri->getText());
        EXPECT_EQ(texture->getPath(), e.path);
        EXPECT_EQ(texture->getQuery(), e.query);
    }
    // Exactly one warning is accepted, so the four listed textures must not log one.
    EXPECT_THAT(log.messages(gnr::LOG_WARNING),
                ::testing::ElementsAre(L"Unable to create resolve map entry img3 for shape buffer at " +
                                       uri->getText() + L": Unsupported number of bytes per pixel: 5"));

    // Not a plain file path: the base is "img".
    const auto& texture = static_cast<const mpr::MaterialPropertyTexture&>(*read.blocks[0]->properties[1]);
    for (const gnrx::URIPtr& other :
         {gnrx::URIUtils::addQuery(uri, L"v", L"1"),
          gnrx::URIUtils::createCompositeURI(gnrx::URI::create(L"file:/pkg.zip"), L"zip", L"/house.shapebuffer")}) {
        EXPECT_EQ(shapebuffer::textureURI(other, 0, texture)->getPath(), path(0, 25, L"img_0.jpg")) << other->getText();
    }
    // The query does not stop the provider from opening the file and listing its textures; it just
    // changes the base name in their paths.
    const auto viaQuery = listed(gnrx::URIUtils::addQuery(uri, L"v", L"1"));
    ASSERT_EQ(viaQuery.count(L"img0"), 1u);
    EXPECT_EQ(gnrx::URI::create(viaQuery.at(L"img0"))->getPath(), path(0, 25, L"img_0.jpg"));
}

// Separates four outcomes: null for a record without material blocks or of another shape type, an
// empty map for blocks without textures, and an exception for a broken record. The second half
// feeds three of these files to the builder, which turns them into status codes.
TEST_F(ShapeBufferTexturesTest, ProviderAnswersNullOrEmpty) {
    const MultiPatchRecord plain = makeRecord({triangle(0)}, false);
    EXPECT_EQ(listed(write("none.shapebuffer", plain)), (std::map<std::wstring, std::wstring>{{L"(null)", L""}}));
    std::vector<std::uint8_t> other = serialize(plain);
    // The record starts with its shape type as a little-endian u32, so this changes the low byte.
    // The provider must answer null here instead of throwing.
    other[0] = 31;
    writeFile(dir / "other.multipatch", other);
    EXPECT_EQ(listed(fileURI(dir / "other.multipatch")), (std::map<std::wstring, std::wstring>{{L"(null)", L""}}));
    // One block holding just a colour: there is material data to look at, but no texture in it.
    const MultiPatchRecord untextured =
        makeRecord({triangle(0)}, false, blocks(block(props(std::make_unique<mpr::MaterialPropertyColor>()))));
    EXPECT_TRUE(listed(write("plain.shapebuffer", untextured)).empty());

    // A malformed record fails with status 30.
    std::vector<std::uint8_t> cut = serialize(untextured);
    // Two bytes short, so the last field of the record runs past the end of the file.
    cut.resize(cut.size() - 2);
    writeFile(dir / "cut.shapebuffer", cut);
    const ShapeBufferResolveMapProvider provider;
    // Written out with try and catch because the status inside the exception has to be checked as
    // well as its type.
    try {
        provider.createResolveMap(fileURI(dir / "cut.shapebuffer"));
        ADD_FAILURE() << "read a cut record";
    } catch (const gnrx::StatusException& e) {
        EXPECT_EQ(e.getStatus(), gnr::STATUS_ILLEGAL_VALUE);
    }

    // Through the runtime's builder: nothing to list keeps the entry alone with status 0, a
    // provider that fails keeps its status, and the entry stays.
    codecstest::Owned<gnr::ResolveMapBuilder> builder(gnr::ResolveMapBuilder::create());
    struct Entry {
        const char* file;
        gnr::Status status;
    };
    // Uses the files written earlier in this test, so the order of the two halves matters.
    for (const Entry& e : {Entry{"none.shapebuffer", gnr::STATUS_OK}, Entry{"plain.shapebuffer", gnr::STATUS_OK},
                           Entry{"cut.shapebuffer", gnr::STATUS_ILLEGAL_VALUE}}) {
        // Widens byte by byte, which is correct for these ASCII names.
        const std::wstring key(e.file, e.file + std::strlen(e.file));
        EXPECT_EQ(builder->addEntry(key.c_str(), fileURI(dir / e.file)->getText().c_str()), e.status) << e.file;
    }
    codecstest::Owned<const gnr::ResolveMap> map(builder->createResolveMap());
    std::vector<std::wstring> keys;
    for (const auto& [key, value] : entries(map.get()))
        keys.push_back(key);
    // Three files in, three keys out, in std::map order. No texture key was added, and the cut
    // file is present although adding it returned an error.
    EXPECT_EQ(keys, (std::vector<std::wstring>{L"cut.shapebuffer", L"none.shapebuffer", L"plain.shapebuffer"}));
}

// The IDs, names and descriptions are compared as whole strings, so a change to any of them in the
// factories has to be repeated here.
TEST_F(ShapeBufferTexturesTest, FactoriesTestURIsExactly) {
    const ShapeBufferResolveMapProviderFactory provider;
    const ShapeBufferAdaptorFactory adaptor;
    const ShapeBufferDecoderFactory decoder;
    EXPECT_EQ(provider.getID(), L"com.velk.gnr.codecs.ShapeBufferResolveMapProvider");
    EXPECT_EQ(provider.getName(), L"Shape Buffer ResolveMap Provider");
    EXPECT_EQ(provider.getDescription(), L"Enumerates embedded textures in MultiPatch Shape Buffers.");
    EXPECT_EQ(adaptor.getID(), L"com.velk.gnr.adaptors.ShapeBufferAdaptor");
    EXPECT_EQ(adaptor.getName(), L"Shape Buffer Stream Adaptor");
    EXPECT_EQ(adaptor.getDescription(), L"Resolves URIs within Shape Buffers.");
    EXPECT_EQ(decoder.getID(), L"com.velk.gnr.codecs.ShapeBufferDecoder");
    EXPECT_EQ(decoder.getName(), L"Velk Shape Buffer Decoder");
    EXPECT_EQ(decoder.getDescription(), L"Reads Velk shape buffer geometry (only extended MultiPatch buffer).");
    EXPECT_EQ(decoder.getContentType(), gnr::CT_GEOMETRY);
    codecstest::Owned<const gnr::DecoderInfo> info(decoder.createDecoderInfo());
    std::size_t iconLines = 0;
    info->getIconLines(&iconLines);
    EXPECT_GT(iconLines, 0u);

    struct Case {
        const wchar_t* uri;
        bool provider, adaptor, decoder;
    };
    // The three factories treat case differently. The provider matches the file extension exactly,
    // so SHAPEBUFFER is refused, while the decoder ignores its case. The adaptor looks at the
    // scheme instead: it wants lower-case shp and a nested URI, which the last case lacks. A
    // texture URI inside a shape buffer therefore belongs to the adaptor alone, even though it
    // contains the shape buffer's extension.
    for (const Case& c : {
             Case{L"file:/a/house.shapebuffer", true, false, true},
             Case{L"file:/a/house.multipatch", true, false, true},
             Case{L"file:/a/house.SHAPEBUFFER", false, false, true},
             Case{L"file:/a/house.obj", false, false, false},
             Case{L"shp:file:/a/house.shapebuffer!/1/2/img_0.jpg", false, true, false},
             Case{L"SHP:file:/a/house.shapebuffer!/1/2/img_0.jpg", false, false, false},
             Case{L"shp:/1/2/img_0.jpg", false, false, false},
         }) {
        const gnrx::URIPtr uri = gnrx::URI::create(c.uri);
        EXPECT_EQ(provider.canHandleURI(uri), c.provider) << c.uri;
        EXPECT_EQ(adaptor.canHandleURI(uri), c.adaptor) << c.uri;
        EXPECT_EQ(decoder.canHandleURI(uri), c.decoder) << c.uri;
    }
}

// Covers the parser on its own, with no file behind the path. It accepts some values that fail
// later when the stream is opened, such as a negative offset.
TEST_F(ShapeBufferTexturesTest, AdaptorPathSyntax) {
    struct Case {
        const wchar_t* path;
        const wchar_t* error; // null: accepted
        // Defaults for the rejected paths, where the numbers are not compared.
        std::int32_t offset = 0, size = 0;
    };
    // Held in named strings because the cases keep raw pointers from c_str(); both must outlive
    // the list.
    const std::wstring syntax = L"Resource path does not follow offset/size/name syntax: ";
    const std::wstring numbers = L"Could not extract offset/size of embedded resource from ";
    // Exactly three segments are needed. An empty one in the middle counts, so "/12//34/x" has
    // four and fails, while an empty name at the end is accepted. The numbers must fit a signed
    // 32-bit value: 2147483647 passes and 2147483648 does not. A size below zero is refused, an
    // offset below zero is not. Leading blanks, a plus sign and characters after the digits are
    // tolerated, so " +12" reads as 12 and "34x" as 34.
    const std::vector<Case> cases = {
        {L"/", L"Resource path is too short: "},
        {L"", L"Resource path is too short: "},
        {L"/7", syntax.c_str()},
        {L"/12/34", syntax.c_str()},
        {L"/12//34/x", syntax.c_str()},
        {L"/1/2/3/4", syntax.c_str()},
        {L"/x/34/a", numbers.c_str()},
        {L"/12/y/a", numbers.c_str()},
        {L"/2147483648/1/a", numbers.c_str()},
        {L"/1/2147483648/a", numbers.c_str()},
        {L"/1/-1/a", numbers.c_str()},
        {L"/ +12/34x/a", nullptr, 12, 34},
        {L"/-5/0/", nullptr, -5, 0},
        {L"/2147483647/7/a.jpg", nullptr, 2147483647, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // A new capture for each case, so that the check below sees the messages of this path
        // alone.
        codecstest::LogCapture log;
        if (c.error == nullptr) {
            const shapebuffer::ResourceSlice slice = shapebuffer::parseResourcePath(c.path);
            EXPECT_EQ(slice.offset, c.offset);
            EXPECT_EQ(slice.size, c.size);
            continue;
        }
        try {
            shapebuffer::parseResourcePath(c.path);
            ADD_FAILURE() << "accepted";
        } catch (const gnrx::StatusException& e) {
            EXPECT_EQ(e.getStatus(), gnr::STATUS_ILLEGAL_VALUE);
        }
        // The rejected path is repeated in the log exactly as given, after the text for its kind
        // of error, and there is just one message.
        EXPECT_THAT(log.messages(gnr::LOG_ERROR), ::testing::ElementsAre(std::wstring(c.error) + c.path));
    }
}

// Checks the bytes behind a listed URI first, then slices made up by hand, which need not line up
// with a texture, and last the slices that cannot be read.
TEST_F(ShapeBufferTexturesTest, AdaptorReadsExactlyTheSlice) {
    const std::vector<std::uint8_t> jpga = jpgaData(50, 10);
    const MultiPatchRecord record =
        makeRecord({triangle(0)}, false, blocks(block(props(makeTexture(4, mpr::TC_JPEG, jpga)))));
    const gnrx::URIPtr uri = write("house.shapebuffer", record);
    const auto map = listed(uri);
    const ShapeBufferAdaptor adaptor;
    // A stream from createStream is handed back to destroyStream instead of being deleted here.
    // The stream-buffer iterators copy raw bytes; formatted reading would drop those that look
    // like white space.
    auto readAll = [&](const gnrx::URIPtr& texture) {
        std::istream* stream = adaptor.createStream(texture);
        std::string bytes((std::istreambuf_iterator<char>(*stream)), std::istreambuf_iterator<char>());
        adaptor.destroyStream(stream);
        return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
    };
    // The slice with its trailing alpha offset.
    EXPECT_EQ(readAll(gnrx::URI::create(map.at(L"img0"))), jpga);
    auto slice = [&](const std::wstring& path) { return gnrx::URIUtils::createCompositeURI(uri, L"shp", path); };
    // A size of zero is a valid request and gives an empty stream, not a read error.
    EXPECT_TRUE(readAll(slice(L"/3/0/a")).empty());
    const std::vector<std::uint8_t> bytes = serialize(record);
    // Offset 4 and size 8 cover bytes 4 to 11 of the file.
    EXPECT_EQ(readAll(slice(L"/4/8/a")), std::vector<std::uint8_t>(bytes.begin() + 4, bytes.begin() + 12));

    struct Failure {
        std::wstring path;
        gnr::Status status;
        std::wstring message;
    };
    const std::wstring end = std::to_wstring(bytes.size());
    // The parser accepts these three paths; the file operations fail. Offset -1 fails in the seek.
    // Starting 3 bytes before the end and asking for 10 reports 3 bytes read. Starting right at
    // the end still seeks, then reports 0 bytes, even for a size far beyond the file.
    for (const Failure& f : {
             Failure{L"/-1/4/a", gnr::STATUS_FILE_SEEK_FAILED,
                     L"Error while seeking to embedded resource data at URI "},
             Failure{L"/" + std::to_wstring(bytes.size() - 3) + L"/10/a", gnr::STATUS_FILE_READ_FAILED,
                     L"Error while reading from URI %. Read 3 bytes instead of 10 bytes."},
             Failure{L"/" + end + L"/2000000/a", gnr::STATUS_FILE_READ_FAILED,
                     L"Error while reading from URI %. Read 0 bytes instead of 2000000 bytes."},
         }) {
        SCOPED_TRACE(f.path);
        codecstest::LogCapture log;
        const gnrx::URIPtr texture = slice(f.path);
        try {
            readAll(texture);
            ADD_FAILURE() << "read";
        } catch (const gnrx::StatusException& e) {
            EXPECT_EQ(e.getStatus(), f.status);
        }
        // The read messages name the URI in the middle, marked here by a percent sign, and the
        // seek message ends with it. One table serves both forms.
        std::wstring message = f.message;
        const std::size_t mark = message.find(L'%');
        if (mark != std::wstring::npos)
            message.replace(mark, 1, texture->getText());
        else
            message += texture->getText();
        EXPECT_THAT(log.messages(gnr::LOG_ERROR), ::testing::ElementsAre(message));
    }
}

// Runs the whole chain: the builder lists the textures through the provider, the decoder looks
// them up by number, and the adaptor opens the slices. Then one entry is redirected to a missing
// file to see how far the damage spreads.
TEST_F(ShapeBufferTexturesTest, DecoderResolvesTexturesByNumber) {
    // img0 in block 0, block 1 shares block 0's, img1 and img2 in block 2 (the last one counts).
    const MultiPatchRecord record =
        makeRecord({triangle(0), triangle(1), triangle(2)}, false,
                   blocks(block(props(makeTexture(3, mpr::TC_RAW, pixels(12, 10), 2, 2))),
                          block(props(std::make_unique<mpr::MaterialPropertySharedTexture>(0))),
                          block(props(makeTexture(3, mpr::TC_RAW, pixels(12, 20), 2, 2),
                                      makeTexture(3, mpr::TC_RAW, pixels(12, 30), 2, 2)))));
    const gnrx::URIPtr uri = write("house.shapebuffer", record);
    codecstest::Owned<gnr::ResolveMapBuilder> builder(gnr::ResolveMapBuilder::create());
    ASSERT_EQ(builder->addEntry(L"house.shapebuffer", uri->getText().c_str()), gnr::STATUS_OK);

    // Gives the URI path of the diffuse texture, or an empty string when it is absent or not
    // valid, so both kinds of failure compare the same way. An index past the materials throws.
    auto diffuse = [](const gnrx::Mesh& mesh, std::size_t material) -> std::wstring {
        const auto texture = mesh.getMaterials().at(material)->getTextureArrayItem(L"diffuseMap", 0);
        return texture != nullptr && texture->isValid() ? texture->getURI()->getPath() : L"";
    };
    // Creates the resolve map anew from the builder on each call. That is why the second decode
    // sees the entry changed in between. The map is owned by this lambda and stays alive until the
    // geometry has been resolved.
    auto decode = [&](std::wstring& warnings) {
        codecstest::Owned<const gnr::ResolveMap> map(builder->createResolveMap());
        const auto* extMap = dynamic_cast<const gnrx::ResolveMap*>(map.get());
        const auto geometry = gnrx::DataBackend::resolveGeometry(nullptr, L"house.shapebuffer", extMap, &warnings);
        return geometry->getMeshes().at(0);
    };
    {
        codecstest::Owned<const gnr::ResolveMap> map(builder->createResolveMap());
        EXPECT_EQ(entries(map.get()).size(), 4u); // the shape buffer and its three textures
        std::wstring warnings;
        const auto mesh = decode(warnings);
        ASSERT_EQ(mesh->getMaterials().size(), 3u);
        // The suffix is enough here: 12 is the byte count (2 x 2 pixels of 3 bytes), and the
        // offset before it depends on the record layout.
        EXPECT_THAT(diffuse(*mesh, 0), ::testing::EndsWith(L"/12/house_0.raw"));
        // The shared-texture property names block 0, so material 1 must end up with the same path
        // and not a copy under another number.
        EXPECT_EQ(diffuse(*mesh, 1), diffuse(*mesh, 0));
        EXPECT_THAT(diffuse(*mesh, 2), ::testing::EndsWith(L"/12/house_2.raw"));
        const auto texture = mesh->getMaterials()[2]->getTextureArrayItem(L"diffuseMap", 0);
        // The buffer must equal the stored bytes in the stored order, which also proves that img2
        // was loaded and not img1 with seed 20.
        EXPECT_EQ(std::vector<std::uint8_t>(texture->getBuffer(), texture->getBuffer() + 12), pixels(12, 30));
    }
    // An unresolvable first texture costs only its own material.
    ASSERT_EQ(builder->addEntry(L"house.shapebuffer/img0", L"file:/no/such/texture.raw", true), gnr::STATUS_OK);
    // Started after the first decode, so its messages are not mixed in.
    codecstest::LogCapture log;
    std::wstring warnings;
    const auto mesh = decode(warnings);
    EXPECT_EQ(diffuse(*mesh, 0), L"");
    // Material 1 loses its texture too, because it borrows the one of block 0.
    EXPECT_EQ(diffuse(*mesh, 1), L"");
    EXPECT_THAT(diffuse(*mesh, 2), ::testing::EndsWith(L"/12/house_2.raw"));
    const auto logged = log.messages(gnr::LOG_WARNING);
    ASSERT_FALSE(logged.empty());
    // Other warnings may stand beside this one, and the reason after the key is left open.
    EXPECT_THAT(logged, ::testing::Contains(
                            ::testing::StartsWith(L"Skipping unresolveable texture for key house.shapebuffer/img0: ")));
}

} // namespace
