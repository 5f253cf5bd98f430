// The glTF resolve-map provider: which images get an entry, with which URI, and what is warned;
// offsets checked against a GLB that assimp writes and a hand-written ".gltf" with its buffer file.
#include "GLTFEmbeddedTestSupport.h"

#include "gnr/ResolveMapBuilder.h"
#include "gnrtest/TempDir.h"
#include "gnrx/Texture.h"

#include <gmock/gmock.h>

namespace {

using namespace gltftest;

// Log messages are compared in full, so these strings must match the provider's letter for letter,
// down to "gltf" in lower case here and "glTF" in the others. This one is a prefix: a test appends
// the URI exactly as the document writes it, so "%2E%2E/bark.png" is expected still encoded.
const std::wstring INVALID_URI = L"gltf ResolveMapProvider: Invalid image.uri or buffer.uri value ";
const std::wstring BASE64_IMAGE = L"glTF ResolveMapProvider: Base64-encoded images are not handled";
const std::wstring NOT_INTERPRETED = L"glTF ResolveMapProvider: Image could not be interpreted";
const std::wstring MIME_NOT_RECOGNIZED = L"glTF ResolveMapProvider: BufferView image MIME type is not recognized";
const std::wstring BASE64_BUFFER =
    L"glTF ResolveMapProvider: BufferView image with base64-encoded buffer is not handled";
const std::wstring BUFFER_NOT_INTERPRETED = L"glTF ResolveMapProvider: Buffer could not be is not interpreted";

// googletest builds a new fixture object for each test, so every test has its own `dir` and names
// such as "old house.bin" can recur between tests.
class GLTFResolveMapProviderTest : public testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so a runtime that did not start
    // is reported with its reason and not as a string of mismatched entries.
    void SetUp() override {
        if (!objtest::World::get().running())
            GTEST_FAIL() << objtest::World::get().whyNotRunning();
    }
    gnrtest::TempDir dir;
};

// The expected offset is worked out from the exported file's own header and JSON, not taken from
// the provider's answer. Reading the image back through the expected URI then ties the provider's
// text to the bytes the adaptor serves.
TEST_F(GLTFResolveMapProviderTest, AssimpGLBImageIsServedAtTheOffsetItsHeaderGives) {
    const std::string png = pngBytes(dir.path());
    exportGLB(png, dir / "tree.glb");
    const std::string glb = asString(texturetest::readBytes(dir / "tree.glb"));
    const std::uint32_t jsonLength = jsonChunkLength(glb);
    // The JSON text starts at byte 20: 12 bytes of GLB header, then 8 bytes of chunk length and
    // chunk type.
    const json document = json::parse(glb.substr(20, jsonLength));
    ASSERT_EQ(document["images"].size(), 1u);
    const json& view = document["bufferViews"][document["images"][0]["bufferView"].get<int>()];
    // The binary chunk's data begins after the 12-byte header, two 8-byte chunk headers and the
    // JSON, hence 28. With a JSON chunk of 1000 bytes and a view at 0 the image starts at 1028.
    // `byteOffset` is optional in glTF and means 0 when absent, so it is read with a default,
    // while `byteLength` is required.
    const std::uint64_t offset = jsonLength + 28 + view.value("byteOffset", 0ull);
    const std::uint64_t size = view["byteLength"].get<std::uint64_t>();
    ASSERT_EQ(size, png.size());

    const gnrx::URIPtr uri = fileURIOf(dir / "tree.glb");
    const auto entries = listed(uri);
    ASSERT_EQ(entries.size(), 1u);
    // The layout is the scheme, the full text of the asset's URI, "!/", then offset, size and a
    // file name. That name is the asset's stem, "_", the image's index and an extension chosen by
    // MIME type.
    const std::wstring expected =
        L"gltf:" + uri->getText() + L"!/" + std::to_wstring(offset) + L"/" + std::to_wstring(size) + L"/tree_0.png";
    EXPECT_EQ(entries.at(L"img0"), expected);

    const std::string bytes = served(gnrx::URI::create(expected));
    EXPECT_EQ(bytes, png);
    const auto decoded =
        texturetest::decodeBytes(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), L"memory://1/1.png");
    ASSERT_NE(decoded, nullptr);
    // Width and height differ, so an image with its axes swapped would not pass.
    EXPECT_EQ(decoded->getWidth(), 2u);
    EXPECT_EQ(decoded->getHeight(), 3u);
}

TEST_F(GLTFResolveMapProviderTest, GLTFImageIsServedFromTheBufferFileBesideIt) {
    // The 64 filler bytes put the image away from the start of the buffer. If the offset were
    // dropped, 0xEE bytes would come back instead of the JPEG.
    std::vector<std::uint8_t> bin(64, 0xEE);
    // The samples run from 0 to 50 * 2 + 90 * 1 = 190 and so stay within a byte.
    texturetest::MemRaster(3, 2, 1, GDT_Byte, [](int x, int y, int) {
        return 50 * x + 90 * y;
    }).copyTo("JPEG", dir / "source.jpg");
    const std::vector<std::uint8_t> jpeg = texturetest::readBytes(dir / "source.jpg");
    bin.insert(bin.end(), jpeg.begin(), jpeg.end());
    const json document = {
        {"asset", {{"version", "2.0"}}},
        {"buffers", {{{"uri", "data.bin"}, {"byteLength", bin.size()}}}},
        {"bufferViews", {{{"buffer", 0}, {"byteOffset", 64}, {"byteLength", jpeg.size()}}}},
        {"images", {{{"uri", "textures/bark.png"}}, {{"bufferView", 0}, {"mimeType", "image/jpeg"}}}},
    };
    writeFile(dir / "tree.gltf", document.dump());
    writeFile(dir / "data.bin", asString(bin));

    const auto entries = listed(fileURIOf(dir / "tree.gltf"));
    // Image 0 names a file of its own and gets no entry. Numbering still counts it: the remaining
    // entry is "img1" and its file name "tree_1.jpg", so both follow the position in the document
    // and not the position among the entries.
    ASSERT_EQ(entries.size(), 1u);
    const gnrx::URIPtr image = gnrx::URI::create(entries.at(L"img1"));
    EXPECT_EQ(image->getScheme(), L"gltf");
    // The nested URI is that of the buffer file and not of the ".gltf", because the bytes lie
    // there. The offset in the path is therefore the view's plain 64, with no GLB header added.
    EXPECT_EQ(image->getNestedURI()->getText(), fileURIOf(dir / "data.bin")->getText());
    EXPECT_EQ(image->getPath(), L"/64/" + std::to_wstring(jpeg.size()) + L"/tree_1.jpg");
    EXPECT_EQ(served(image), asString(jpeg));
}

// One document per case, as ".glb" (buffer 0 its binary chunk) or ".gltf" (buffer 0 "t.bin").
TEST_F(GLTFResolveMapProviderTest, WhichImagesAreListedAndWhatIsWarned) {
    const std::vector<std::uint8_t> bin(48, 7);
    writeFile(dir / "t.bin", asString(bin));
    writeFile(dir / "old house.bin", asString(bin));
    // Views 0 and 1 split the 48 bytes into 0..16 and 16..48. View 2 needs a second buffer, which
    // only the last case declares, and view 3 names buffer 5, which no case has.
    const json views = {{{"buffer", 0}, {"byteOffset", 0}, {"byteLength", 16}},
                        {{"buffer", 0}, {"byteOffset", 16}, {"byteLength", 32}},
                        {{"buffer", 1}, {"byteOffset", 4}, {"byteLength", 8}},
                        {{"buffer", 5}, {"byteOffset", 0}, {"byteLength", 8}}};
    const json png0 = {{"bufferView", 0}, {"mimeType", "image/png"}};
    const json jpeg1 = {{"bufferView", 1}, {"mimeType", "image/jpeg"}};
    const auto uriImage = [](const char* uri) { return json{{"uri", uri}}; };
    // The view is always 0, which is valid, so only the MIME type can decide whether such an image
    // is listed.
    const auto mimeImage = [](const char* mime) { return json{{"bufferView", 0}, {"mimeType", mime}}; };
    // Each case states the complete outcome: the number of entries, every key with its path, and
    // the exact sequence of warnings. An empty `warnings` list therefore demands silence, as for
    // the relative image URI.
    struct Case {
        const char* name;
        const char* file;
        json images;
        json buffers; // null: one buffer of 48 bytes, "t.bin" in a ".gltf"
        std::vector<std::pair<std::wstring, std::wstring>> entries; // key, path of the URI
        std::vector<std::wstring> warnings;
        const char* nested = nullptr; // the file the URIs nest; null: the asset itself
    };
    // Some outcomes are easy to misread. A skipped image leaves a gap in the keys, so "img0" is
    // followed by "img2". Three base64 images give two warnings, so one of them passes without a
    // message. MIME types match by case, which is why "IMAGE/PNG" is not recognized. A bad buffer
    // URI is reported once for each image that uses it, hence the same warning twice for two
    // images.
    const std::vector<Case> cases = {
        {"second skipped",
         "a.gltf",
         {png0, mimeImage("image/gif"), jpeg1},
         nullptr,
         {{L"img0", L"/0/16/a_0.png"}, {L"img2", L"/16/32/a_2.jpg"}},
         {MIME_NOT_RECOGNIZED},
         "t.bin"},
        {"relative image uri", "a.gltf", {uriImage("textures/bark.png")}, nullptr, {}, {}},
        {"unsafe image uris",
         "a.gltf",
         {uriImage("../bark.png"), uriImage("/bark.png"), uriImage("\\bark.png"), uriImage("%2E%2E/bark.png")},
         nullptr,
         {},
         {INVALID_URI + L"../bark.png", INVALID_URI + L"/bark.png", INVALID_URI + L"\\bark.png",
          INVALID_URI + L"%2E%2E/bark.png"}},
        {"base64 images",
         "a.gltf",
         {uriImage("data:image/png;base64,AAAA"), uriImage("data:image/jpeg;base64,AAAA"),
          uriImage("data:image/gif;base64,AAAA")},
         nullptr,
         {},
         {BASE64_IMAGE, BASE64_IMAGE}},
        {"MIME types",
         "a.gltf",
         {mimeImage("image/tiff"), mimeImage("IMAGE/PNG")},
         nullptr,
         {},
         {MIME_NOT_RECOGNIZED, MIME_NOT_RECOGNIZED}},
        {"GLB buffer without uri",
         "g.glb",
         {png0, jpeg1},
         nullptr,
         {{L"img0", L"/P/16/g_0.png"}, {L"img1", L"/P+16/32/g_1.jpg"}},
         {}},
        {"glTF buffer without uri",
         "a.gltf",
         {png0},
         json::array({{{"byteLength", 48}}}),
         {},
         {BUFFER_NOT_INTERPRETED}},
        {"base64 buffer",
         "a.gltf",
         {png0},
         json::array({{{"uri", "data:application/octet-stream;base64,AAAA"}, {"byteLength", 3}}}),
         {},
         {BASE64_BUFFER}},
        {"unsafe buffer uris",
         "a.gltf",
         {png0, png0},
         json::array({{{"uri", "%2E%2E/t.bin"}, {"byteLength", 48}}}),
         {},
         {INVALID_URI + L"%2E%2E/t.bin", INVALID_URI + L"%2E%2E/t.bin"}},
        {"buffer uri percent-decoded",
         "a.gltf",
         {png0},
         json::array({{{"uri", "old%20house.bin"}, {"byteLength", 48}}}),
         {{L"img0", L"/0/16/a_0.png"}},
         {},
         "old house.bin"},
        // Indices outside their arrays, no view at all, no MIME type.
        {"indices outside",
         "a.gltf",
         {json{{"bufferView", 9}, {"mimeType", "image/png"}}, json{{"bufferView", 3}, {"mimeType", "image/png"}},
          json{{"mimeType", "image/png"}}, json{{"bufferView", 0}}, png0},
         nullptr,
         {{L"img4", L"/0/16/a_4.png"}},
         {NOT_INTERPRETED, NOT_INTERPRETED, NOT_INTERPRETED, NOT_INTERPRETED},
         "t.bin"},
        // Only buffer 0 of a GLB is its binary chunk.
        {"GLB second buffer without uri",
         "g.glb",
         {json{{"bufferView", 2}, {"mimeType", "image/png"}}},
         json::array({{{"byteLength", 48}}, {{"byteLength", 16}}}),
         {},
         {BUFFER_NOT_INTERPRETED}},
    };
    // A failed ASSERT inside the loop leaves the whole test, so later cases are then not run; the
    // trace names the case that stopped it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        json document = {{"asset", {{"version", "2.0"}}}, {"bufferViews", views}, {"images", c.images}};
        const bool glb = std::string(c.file).ends_with(".glb");
        // Without buffers of its own a case gets one that suits the container: a GLB buffer has no
        // uri because its data is the binary chunk, while a ".gltf" has to name "t.bin".
        document["buffers"] = !c.buffers.is_null() ? c.buffers
                              : glb                ? json::array({{{"byteLength", 48}}})
                                                   : json::array({{{"uri", "t.bin"}, {"byteLength", 48}}});
        const std::string bytes = glb ? glbOf(document, bin) : document.dump();
        writeFile(dir / c.file, bytes);
        const gnrx::URIPtr uri = fileURIOf(dir / c.file);
        // The capture is created just before the call and lives for one iteration, so warnings of
        // one case cannot be counted in the next.
        codecstest::LogCapture log;
        const auto entries = listed(uri);
        EXPECT_EQ(log.messages(gnr::LOG_WARNING), c.warnings);
        ASSERT_EQ(entries.size(), c.entries.size());
        // The start of the binary chunk depends on the length of the JSON, which differs by case,
        // so it is computed from the bytes written. For a ".gltf" it stays empty, as no path
        // pattern there holds a "P".
        const std::wstring base = glb ? std::to_wstring(jsonChunkLength(bytes) + 28) : L"";
        const std::wstring nested = c.nested == nullptr ? uri->getText() : fileURIOf(dir / c.nested)->getText();
        for (const auto& [key, pathPattern] : c.entries) {
            ASSERT_EQ(entries.count(key), 1u) << util::toUTF8FromUTF16(key);
            std::wstring path = pathPattern;
            // "P" in a pattern stands for the start of the binary chunk. If the JSON chunk has 400
            // bytes, "/P/16/g_0.png" becomes "/428/16/g_0.png" and "/P+16/32/g_1.jpg" becomes
            // "/444/32/g_1.jpg".
            if (const std::size_t p = path.find(L"P+16"); p != std::wstring::npos)
                path.replace(p, 4, std::to_wstring(jsonChunkLength(bytes) + 28 + 16));
            else if (const std::size_t q = path.find(L"/P/"); q != std::wstring::npos)
                path.replace(q + 1, 1, base);
            const gnrx::URIPtr image = gnrx::URI::create(entries.at(key));
            EXPECT_EQ(image->getScheme(), L"gltf");
            EXPECT_EQ(image->getNestedURI()->getText(), nested);
            EXPECT_EQ(image->getPath(), path);
        }
    }
}

TEST_F(GLTFResolveMapProviderTest, FactoriesAndRefusals) {
    const GLTFResolveMapProviderFactory provider;
    const GLTFAdaptorFactory adaptor;
    EXPECT_EQ(provider.getID(), L"com.velk.gnr.codecs.GLTFResolveMapProvider");
    EXPECT_EQ(provider.getName(), L"ResolveMapProvider for GLTF inline images");
    EXPECT_EQ(provider.getDescription(), L"Resolves URIs for GLTF embedded data.");
    EXPECT_EQ(provider.getExtensionType(), gnrx::Extension::ET_RESOLVEMAP_PROVIDER);
    EXPECT_EQ(adaptor.getID(), L"com.velk.gnr.adaptors.GLTFAdaptor");
    EXPECT_EQ(adaptor.getName(), L"GLTF Adaptor");
    EXPECT_EQ(adaptor.getDescription(), L"Resolves URIs within a glTF/bin or GLB resource.");
    EXPECT_EQ(adaptor.getExtensionType(), gnrx::Extension::ET_STREAM_ADAPTOR);
    EXPECT_FLOAT_EQ(provider.getMerit(), 1.0f);
    EXPECT_FLOAT_EQ(adaptor.getMerit(), 1.0f);

    struct Case {
        const wchar_t* uri;
        bool provider, adaptor;
    };
    // Extension and scheme are matched by case, so ".GLB" and "GLTF:" are refused. Only the last
    // extension counts, which rules out "tree.glb.bin", and an asset nested in a package is
    // accepted. The adaptor also needs a nested URI: "gltf:/1/2/tree_0.png" has the right scheme
    // but names no resource to read from.
    for (const Case& c : {
             Case{L"file:/a/tree.glb", true, false},
             Case{L"file:/a/tree.gltf", true, false},
             Case{L"file:/a/tree.GLB", false, false},
             Case{L"file:/a/tree.GLTF", false, false},
             Case{L"file:/a/tree.glb.bin", false, false},
             Case{L"rpk:file:/a/p.rpk!/models/tree.glb", true, false},
             Case{L"gltf:file:/a/tree.glb!/1/2/tree_0.png", false, true},
             Case{L"GLTF:file:/a/tree.glb!/1/2/tree_0.png", false, false},
             Case{L"gltf:/1/2/tree_0.png", false, false},
         }) {
        const gnrx::URIPtr uri = gnrx::URI::create(c.uri);
        EXPECT_EQ(provider.canHandleURI(uri), c.provider) << util::toUTF8FromUTF16(c.uri);
        EXPECT_EQ(adaptor.canHandleURI(uri), c.adaptor) << util::toUTF8FromUTF16(c.uri);
    }

    // Failures that end the call.
    const GLTFResolveMapProvider p;
    // "{}" is well-formed JSON, so the failure for "tree.obj" cannot come from a syntax error.
    // "bad.glb" holds just the four magic bytes and ends before the 12-byte header is complete.
    writeFile(dir / "tree.obj", "{}");
    writeFile(dir / "bad.gltf", "{ not json");
    writeFile(dir / "bad.glb", "glTF");
    {
        // The file adaptor's stream of a folder fails.
        fs::create_directories(dir / "folder.glb");
        // Each capture sits in a block of its own, so the error logged for the folder is gone
        // before the next check, which expects no records at any level.
        codecstest::LogCapture log;
        EXPECT_EQ(statusOf([&] { p.createResolveMap(fileURIOf(dir / "folder.glb")); }),
                  gnr::STATUS_COULD_NOT_OPEN_FILE);
        EXPECT_THAT(log.messages(gnr::LOG_ERROR),
                    testing::ElementsAre(L"Could not open stream for " + fileURIOf(dir / "folder.glb")->getText()));
    }
    {
        codecstest::LogCapture log;
        EXPECT_EQ(statusOf([&] { p.createResolveMap(fileURIOf(dir / "tree.obj")); }), gnr::STATUS_UNSPECIFIED_ERROR);
        EXPECT_TRUE(log.records().empty());
    }
    // Malformed content leaves the provider as the parser's own exception type, unlike the two
    // failures above, which are checked by status code.
    for (const char* bad : {"bad.gltf", "bad.glb"})
        EXPECT_THROW(p.createResolveMap(fileURIOf(dir / bad)), gltf::invalid_gltf_document) << bad;
}

// "old house": the name is encoded in the URI's text and decoded in its path; a GLB offset past
// 4 GiB is written as the 64-bit sum and refused by the adaptor.
TEST_F(GLTFResolveMapProviderTest, NamesAndOffsetsAreWrittenAsTheyAre) {
    const std::vector<std::uint8_t> bin(40, 3);
    // Offset 4294967290 still fits in 32 bits, whose limit is 4294967295, but the sum with the
    // chunk's start does not. Arithmetic in 32 bits would wrap 4294968370 to 1074, a plausible but
    // false offset. The view lies far outside the 40-byte buffer, and its entry is expected all
    // the same.
    json document = {
        {"asset", {{"version", "2.0"}}},
        {"buffers", {{{"byteLength", 40}}}},
        {"bufferViews",
         {{{"buffer", 0}, {"byteOffset", 8}, {"byteLength", 16}},
          {{"buffer", 0}, {"byteOffset", 4294967290ull}, {"byteLength", 16}}}},
        {"images", {{{"bufferView", 0}, {"mimeType", "image/png"}}, {{"bufferView", 1}, {"mimeType", "image/png"}}}}};
    // The last argument fixes the JSON chunk at 1052 bytes, which the next line confirms. The
    // offsets can then be written as literals: 1052 + 28 + 8 = 1088 and 1052 + 28 + 4294967290 =
    // 4294968370.
    const std::string glb = glbOf(document, bin, 1052);
    ASSERT_EQ(jsonChunkLength(glb), 1052u);
    writeFile(dir / "old house.glb", glb);
    const gnrx::URIPtr uri = fileURIOf(dir / "old house.glb");
    const auto entries = listed(uri);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries.at(L"img0"), L"gltf:" + uri->getText() + L"!/1088/16/old%20house_0.png");
    EXPECT_EQ(entries.at(L"img1"), L"gltf:" + uri->getText() + L"!/4294968370/16/old%20house_1.png");
    const gnrx::URIPtr first = gnrx::URI::create(entries.at(L"img0"));
    EXPECT_EQ(first->getPath(), L"/1088/16/old house_0.png");
    EXPECT_EQ(served(first), glb.substr(1088, 16));

    // The same for "old house.gltf", whose buffer "old%20house.bin" is the file "old house.bin".
    document["buffers"][0]["uri"] = "old%20house.bin";
    // The view now ends at 24 + 16 = 40, exactly the end of the buffer, so it can be served. The
    // offset in the URI is the bare 24, since a buffer file has no chunk headers.
    document["bufferViews"][1]["byteOffset"] = 24;
    writeFile(dir / "old house.gltf", document.dump());
    writeFile(dir / "old house.bin", asString(bin));
    const auto fromText = listed(fileURIOf(dir / "old house.gltf"));
    ASSERT_EQ(fromText.size(), 2u);
    const std::wstring binText = fileURIOf(dir / "old house.bin")->getText();
    EXPECT_EQ(fromText.at(L"img1"), L"gltf:" + binText + L"!/24/16/old%20house_1.png");
    const gnrx::URIPtr second = gnrx::URI::create(fromText.at(L"img1"));
    EXPECT_EQ(second->getPath(), L"/24/16/old house_1.png");
    EXPECT_EQ(served(second), asString(bin).substr(24, 16));

    // Capturing starts only here, so the single expected error belongs to the read of `far` and to
    // nothing before it.
    codecstest::LogCapture log;
    const gnrx::URIPtr far = gnrx::URI::create(entries.at(L"img1"));
    // 4294968370 is above 2147483647, the largest 32-bit int, so the conversion by stoi fails. The
    // logged path is the decoded one, with a plain space in "old house_1.png".
    EXPECT_EQ(statusOf([&] { served(far); }), gnr::STATUS_ILLEGAL_VALUE);
    EXPECT_THAT(log.messages(gnr::LOG_ERROR),
                testing::ElementsAre(L"Could not extract offset/size of embedded resource from "
                                     L"/4294968370/16/old house_1.png: stoi argument out of range"));
}

// A package item whose name holds "#" and "!": the image URI nests the item and its path names
// the stem unchanged.
TEST_F(GLTFResolveMapProviderTest, PackageItemNamesStayWhole) {
    const std::vector<std::uint8_t> bin(16, 9);
    const json document = {{"asset", {{"version", "2.0"}}},
                           {"buffers", {{{"byteLength", 16}}}},
                           {"bufferViews", {{{"buffer", 0}, {"byteOffset", 4}, {"byteLength", 8}}}},
                           {"images", {{{"bufferView", 0}, {"mimeType", "image/png"}}}}};
    const std::string glb = glbOf(document, bin);
    // "#" and "?" would start a fragment or a query if they stood unencoded in a URI, and "!" is
    // part of the "!/" separator. "tree.glb" is the plain name to compare with.
    write7z(dir / "p.rpk", {{"models/tree#a!.glb", glb}, {"models/c:d?.glb", glb}, {"models/tree.glb", glb}});
    const gnrx::URIPtr package = fileURIOf(dir / "p.rpk");
    // The same GLB is stored under all three names, so one offset serves every item: the chunk's
    // start plus the view's byteOffset of 4.
    const std::wstring offset = std::to_wstring(jsonChunkLength(glb) + 28 + 4);
    // `item` is the path as it is written in a URI, with "%23" for "#" and "%21" for "!"; `stem`
    // is the decoded name that the image's path has to show.
    for (const auto& [item, stem] : {std::pair<std::wstring, std::wstring>{L"/models/tree%23a%21.glb", L"tree#a!"},
                                     {L"/models/c%3Ad%3F.glb", L"c:d?"},
                                     {L"/models/tree.glb", L"tree"}}) {
        SCOPED_TRACE(util::toUTF8FromUTF16(item));
        const gnrx::URIPtr uri = gnrx::URIUtils::createCompositeURI(package, L"rpk", item);
        ASSERT_TRUE(GLTFResolveMapProviderFactory().canHandleURI(uri));
        const auto entries = listed(uri);
        ASSERT_EQ(entries.count(L"img0"), 1u);
        const gnrx::URIPtr image = gnrx::URI::create(entries.at(L"img0"));
        EXPECT_EQ(image->getNestedURI()->getText(), uri->getText());
        EXPECT_EQ(image->getPath(), L"/" + offset + L"/8/" + stem + L"_0.png");
        // A name cut at "#" or "?" would lose its ending, so the extension shows that the whole
        // name was kept.
        EXPECT_EQ(image->getExtension(), L".png");
        EXPECT_EQ(served(image), glb.substr(jsonChunkLength(glb) + 28 + 4, 8));
    }
}

// Through the runtime's builder with expansion: a ".glb" value brings its image keys under its
// own key; a malformed one keeps its entry with the provider's failure; ".GLB" finds no provider.
TEST_F(GLTFResolveMapProviderTest, BuilderExpandsGLBEntries) {
    const std::vector<std::uint8_t> bin(16, 9);
    const json document = {{"asset", {{"version", "2.0"}}},
                           {"buffers", {{{"byteLength", 16}}}},
                           {"bufferViews", {{{"buffer", 0}, {"byteOffset", 0}, {"byteLength", 8}}}},
                           {"images", {{{"bufferView", 0}, {"mimeType", "image/png"}}}}};
    const std::string glb = glbOf(document, bin);
    writeFile(dir / "tree.glb", glb);
    writeFile(dir / "upper.GLB", glb);
    // The text begins with the GLB magic, but ordinary letters follow where version and length
    // belong.
    writeFile(dir / "broken.glb", "glTF not really");
    objtest::Owned<gnr::ResolveMapBuilder> builder(gnr::ResolveMapBuilder::create());
    EXPECT_EQ(builder->addEntry(L"models/tree.glb", fileURIOf(dir / "tree.glb")->getText().c_str()), gnr::STATUS_OK);
    // A status other than OK does not mean the entry is dropped: "broken.glb" and "upper.GLB" are
    // both expected among the keys below.
    EXPECT_NE(builder->addEntry(L"broken.glb", fileURIOf(dir / "broken.glb")->getText().c_str()), gnr::STATUS_OK);
    EXPECT_EQ(builder->addEntry(L"upper.GLB", fileURIOf(dir / "upper.GLB")->getText().c_str()),
              gnr::STATUS_RESOLVEMAP_PROVIDER_NOT_FOUND);
    objtest::Owned<const gnr::ResolveMap> map(builder->createResolveMap());
    ASSERT_NE(map, nullptr);
    const auto entries = entriesOf(map.get());
    std::vector<std::wstring> keys;
    for (const auto& [key, value] : entries)
        keys.push_back(key);
    // Four keys come from three calls, because only the readable ".glb" adds an image. Its key is
    // the entry's key, "/" and the provider's "img0". The list is in ascending order, as the loop
    // meets the keys.
    EXPECT_EQ(keys,
              (std::vector<std::wstring>{L"broken.glb", L"models/tree.glb", L"models/tree.glb/img0", L"upper.GLB"}));
    const gnrx::URIPtr image = gnrx::URI::create(entries.at(L"models/tree.glb/img0"));
    EXPECT_EQ(served(image), glb.substr(jsonChunkLength(glb) + 28, 8));
}

} // namespace
