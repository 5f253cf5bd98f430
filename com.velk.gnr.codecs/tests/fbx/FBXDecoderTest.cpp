// The decoder: its factory, failures of initialisation, units and axes of the Blender fixtures,
// their embedded texture, the query warning, the warnings text and the temporary directory.

#include "FBXDecoderTestSupport.h"

#include "Icons.h"

#include "gnrx/Material.h"
#include "gnrx/Texture.h"

namespace {

using namespace fbxdectest;

// The quote opened before the second "FBXDecoder" is still open here. The expected texts below
// close it before their warnings and uri parts.
const std::string INIT_PREFIX =
    "FBXDecoder exception occurred: 'FBXDecoder: An error occurred during file initialization: ";

// The text of the exception a decode throws, with what `results` held afterwards.
std::string failureOf(std::istream& stream, const std::wstring& key, std::wstring warnings = L"",
                      std::size_t* resultCount = nullptr) {
    // Starts with one null entry, so a count of 1 after the failure shows that decode neither
    // added a result nor emptied the vector.
    std::vector<std::shared_ptr<gnrx::Content>> results{nullptr};
    try {
        // The warnings are this function's own copy, so what decode does to them is not seen by
        // the caller.
        FBXDecoder().decode(results, stream, nullptr, key, nullptr, warnings);
    } catch (const std::runtime_error& e) {
        // Written only when the decode throws a std::runtime_error. Exceptions of other types pass
        // through to the test.
        if (resultCount != nullptr)
            *resultCount = results.size();
        return e.what();
    }
    return "(no exception)";
}

std::string failureOf(const std::string& bytes, const std::wstring& key, std::wstring warnings = L"",
                      std::size_t* resultCount = nullptr) {
    // Wraps the bytes in a binary stream and hands over to the overload above, so both forms share
    // one way of catching.
    std::istringstream stream(bytes, std::ios::in | std::ios::binary);
    return failureOf(stream, key, std::move(warnings), resultCount);
}

TEST(FBXDecoderFactory, DescribesTheDecoder) {
    std::unique_ptr<gnrx::ExtensionFactory> made(fbx::makeDecoderFactory());
    // A cast to a reference throws std::bad_cast for another type, so the test stops here and does
    // not go on with a null pointer.
    auto& factory = dynamic_cast<FBXDecoderFactory&>(*made);
    EXPECT_EQ(factory.getID(), L"com.velk.gnr.codecs.FBXDecoder");
    EXPECT_EQ(factory.getName(), L"Autodesk FBX Decoder");
    EXPECT_EQ(factory.getDescription(), L"Decodes geometry in the Autodesk Filmbox (FBX) format.");
    EXPECT_EQ(factory.getContentType(), gnr::CT_GEOMETRY);
    EXPECT_EQ(factory.getExtensionType(), gnrx::Extension::ET_DECODER);
    const gnr::DecoderInfo* info = factory.createDecoderInfo();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(std::wstring(info->getExtensions()), L".fbx;");
    EXPECT_TRUE(info->canHandleEmbeddedResources());
    std::size_t lines = 0;
    const char* const* icon = info->getIconLines(&lines);
    ASSERT_GT(lines, 0u);
    // Compares the first 16 characters of the icon's first line with the start of the icon text,
    // enough to tell which icon is served.
    EXPECT_EQ(std::string_view(icon[0]).substr(0, 16), std::string_view(codecs::ICON_FBX).substr(0, 16));
    // The info is a raw pointer given back through destroy, so its texts and icon lines are read
    // before this.
    info->destroy();
    std::unique_ptr<gnrx::Extension> decoder(factory.create());
    EXPECT_NE(dynamic_cast<FBXDecoder*>(decoder.get()), nullptr);
}

TEST(FBXDecoder, UnreadableStreamsThrowTheInitialisationError) {
    ensureWorld();
    codecstest::LogCapture log;
    std::size_t results = 0;
    // The text has no warnings part here because the warnings passed in are empty. With "earlier"
    // the part appears between the message and the uri.
    EXPECT_EQ(failureOf("no FBX data here", L"file:/data/model.fbx", L"", &results),
              INIT_PREFIX + "FBX: not an FBX file'; uri = file:/data/model.fbx");
    EXPECT_EQ(results, 1u);
    EXPECT_EQ(
        log.messages(gnr::LOG_ERROR),
        std::vector<std::wstring>{L"FBXDecoder: An error occurred during file initialization: FBX: not an FBX file"});
    // The caller's warnings go into the text.
    EXPECT_EQ(failureOf("", L"file:/data/model.fbx", L"earlier"),
              INIT_PREFIX + "FBX: not an FBX file'; fbx warnings: 'earlier'; uri = file:/data/model.fbx");
    // A copy cut after 5,000 bytes: the layer checks the whole file when initialised.
    const std::string cut = readBytes(fixture("box_metres.fbx")).substr(0, 5000);
    // What the parser says about the cut is left open. The prefix and the uri at the end are
    // fixed.
    const std::string text = failureOf(cut, L"file:/data/cut.fbx", L"", &results);
    EXPECT_TRUE(text.starts_with(INIT_PREFIX)) << text;
    EXPECT_TRUE(text.ends_with("'; uri = file:/data/cut.fbx")) << text;
    EXPECT_EQ(results, 1u);
}

TEST(FBXDecoder, StreamsOf2GiBAreRefusedBeforeInitialisation) {
    HugeBuffer buffer;
    std::istream huge(&buffer);
    codecstest::LogCapture log;
    // The limit is met on two paths. The decoder puts the message into its initialisation error
    // with the uri, while the visitor of embedded files answers with a status.
    EXPECT_EQ(failureOf(huge, L"file:/data/huge.fbx"),
              INIT_PREFIX + "stream of 3221225472 bytes exceeds the 2 GiB limit'; uri = file:/data/huge.fbx");
    FBXUtils::EmbeddedNameCollector collector;
    EXPECT_EQ(statusOf([&] { FBXUtils::visitEmbeddedFiles(collector, huge); }), gnr::STATUS_ILLEGAL_VALUE);
}

TEST(FBXDecoder, BlenderFixturesGiveTheSameBoxInMetresWithYUp) {
    ensureWorld();
    gnrtest::TempDir dir;
    for (const char* name : {"box_metres.fbx", "box_centimetres.fbx", "box_zup.fbx"}) {
        SCOPED_TRACE(name);
        const fs::path file = dir / name;
        // The file is copied under its own name, so the map can lead from the key to a real file
        // that lies in a directory of this test.
        fs::copy_file(fixture(name), file);
        const std::wstring key = util::toUTF16FromUTF8(name);
        const auto map = mapOf(key, file);
        ASSERT_NE(map.get(), nullptr);
        // The builder yields the public map interface while decode takes the internal class, hence
        // the cast. It gives null if the map is of another class.
        const Decoded d = decode(readBytes(file), key, dynamic_cast<const gnrx::ResolveMap*>(map.get()));
        ASSERT_NE(d.geometry, nullptr);
        EXPECT_TRUE(d.warnings.empty()) << util::toUTF8FromUTF16(d.warnings);
        const auto extents = boxOf(*d.geometry).extents();
        // The three files differ in unit or up axis yet must give one size: 1 in x, 3 in y and 2
        // in z. A missed unit conversion would scale all three numbers, a missed axis change would
        // swap y and z.
        EXPECT_NEAR(extents[0], 1.0, 1e-5);
        EXPECT_NEAR(extents[1], 3.0, 1e-5);
        EXPECT_NEAR(extents[2], 2.0, 1e-5);
        ASSERT_EQ(d.geometry->getMeshes().size(), 1u);
        const auto& materials = d.geometry->getMeshes()[0]->getMaterials();
        ASSERT_FALSE(materials.empty());
        ASSERT_EQ(textureCount(materials[0]->diffuseMap()), 1u);
        const auto& texture = materials[0]->diffuseMap()[0];
        ASSERT_NE(texture, nullptr);
        // The fbx: scheme marks a texture that comes from inside the file. Its width of 4 shows
        // that the image could be read through that URI.
        EXPECT_TRUE(texture->getURI()->getText().starts_with(L"fbx:")) << texture->getURI()->getTextUTF8();
        EXPECT_EQ(texture->getWidth(), 4u);
    }
}

TEST(FBXDecoder, QueryIsWarnedOnceAndKeptInTheGeometry) {
    ensureWorld();
    OwnedScene s;
    fbxrec::Node* n = s.node("quad", quadMesh(*s.manager, "quad"));
    // With a material on the quad, the runtime's note on meshes without one cannot mix with the
    // expected messages.
    n->addMaterial(s.manager->create<fbxrec::SurfacePhong>("m"));
    const std::string bytes = exportScene(*s.scene);
    codecstest::LogCapture log;
    const Decoded d = decode(bytes, L"file:/data/model.fbx?lod=2");
    EXPECT_EQ(log.messages(gnr::LOG_WARNING),
              std::vector<std::wstring>{L"FBX decoder removed query from URI prior to decoding."});
    // The query is dropped for decoding alone; the geometry still carries the key as the caller
    // gave it.
    EXPECT_EQ(d.geometry->getURI()->getText(), L"file:/data/model.fbx?lod=2");
}

TEST(FBXDecoder, WarningsAreReplacedOneMessagePerLine) {
    ensureWorld();
    {
        OwnedScene s;
        s.node("quad", quadMesh(*s.manager, "quad"))->addMaterial(s.manager->create<fbxrec::SurfacePhong>("m"));
        std::istringstream stream(exportScene(*s.scene));
        std::vector<std::shared_ptr<gnrx::Content>> results;
        // Text from before the call must not survive: a decode without messages leaves an empty
        // string.
        std::wstring warnings = L"previous content";
        FBXDecoder().decode(results, stream, nullptr, L"model.fbx", nullptr, warnings);
        EXPECT_EQ(warnings, L"");
    }
    OwnedScene s;
    for (const char* name : {"a", "b"}) {
        fbxrec::Node* n = s.node(name, quadMesh(*s.manager, name));
        // The node already carries the quad, so this is its second attribute and triggers the
        // message. Two such nodes give it twice, each with its own line end, so equal messages are
        // not merged.
        n->addNodeAttribute(s.manager->create<fbxrec::NullAttribute>("null"));
        n->addMaterial(s.manager->create<fbxrec::SurfacePhong>("m"));
    }
    const std::wstring message = L"Found node that contains more than one node attribute. Only first imported.";
    EXPECT_EQ(decode(exportScene(*s.scene)).warnings, message + L"\n" + message + L"\n");
}

// "hhhh-hhhh-hhhh-hhhh", h a lower-case hexadecimal digit.
bool isReservedName(const std::string& name) {
    // Four groups of four digits and three dashes make 19 characters.
    if (name.size() != 19)
        return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        // Positions 4, 9 and 14 leave a remainder of 4 when divided by 5 and must be dashes. The
        // others must be digits or a to f; capitals are refused.
        if (i % 5 == 4 ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}

// Returned as a set, so two listings compare equal whatever order the directory is read in.
std::set<std::string> reservedFolders() {
    std::set<std::string> out;
    for (const auto& entry : fs::directory_iterator(fs::temp_directory_path()))
        if (isReservedName(entry.path().filename().string()))
            out.insert(entry.path().filename().string());
    return out;
}

TEST(FBXDecoder, LeavesNoFolderInTheTemporaryDirectory) {
    ensureWorld();
    EXPECT_TRUE(isReservedName(fbx::makeExtractionFolderName()));
    // A name that is wrong in its last character alone, which shows that the check runs to the
    // end.
    EXPECT_FALSE(isReservedName("0123-4567-89ab-cdeg"));
    EXPECT_NE(fbx::makeExtractionFolderName(), fbx::makeExtractionFolderName());
    // Folders left from elsewhere are in both listings, so the comparison is about what this
    // decode adds.
    const auto before = reservedFolders();
    decode(readBytes(fixture("box_metres.fbx")), L"box_metres.fbx");
    EXPECT_EQ(reservedFolders(), before);
}

} // namespace
