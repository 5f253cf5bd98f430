// Several encoders of one generate call writing into one folder through one file output: every
// texture a material file names is the file that encoder wrote, with the image of its shape.

#include "VOBTestSupport.h"
#include "gltf/GLTFExportSupport.h"

#include "gnr/FileOutputCallbacks.h"
#include "gnr/ResolveMapBuilder.h"
#include "gnrtest/TempDir.h"
#include "gnrtest/TestPng.h"

#include <png.h>
#include <tiny_obj_loader.h>

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <optional>
#include <set>

namespace {

namespace fs = std::filesystem;
using objtest::Lot;
using objtest::Owned;
using Colour = std::array<std::uint8_t, 3>;

// The two colours swap their red and blue channels, so a texture taken from the wrong shape cannot
// pass. PNG is lossless, which allows exact comparison.
constexpr Colour RED{200, 20, 20};
constexpr Colour BLUE{20, 20, 200};

// The colour of the PNG file's first pixel; a failure when it does not decode.
std::optional<Colour> pngColour(const fs::path& file) {
    // libpng's simplified interface wants a zeroed structure with the version filled in before the
    // first call.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, file.c_str()) == 0) {
        ADD_FAILURE() << file << ": " << image.message;
        return std::nullopt;
    }
    // Asking for RGB makes libpng convert whatever the file stores to three bytes per pixel. It
    // has to be set before PNG_IMAGE_SIZE, which computes the buffer size from the format.
    image.format = PNG_FORMAT_RGB;
    std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) == 0 || pixels.size() < 3) {
        ADD_FAILURE() << file << ": " << image.message;
        png_image_free(&image);
        return std::nullopt;
    }
    return Colour{pixels[0], pixels[1], pixels[2]};
}

// Searches subfolders too. The extension includes its dot, and the order of the result is whatever
// the directory iteration gives, so callers rely on counts and sets.
std::vector<fs::path> filesWith(const fs::path& folder, const std::string& extension) {
    std::vector<fs::path> files;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        if (e.path().extension() == extension)
            files.push_back(e.path());
    return files;
}

class SharedOutputTextures : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running without the encoders.
    void SetUp() override { ASSERT_TRUE(objtest::World::get().running()) << objtest::World::get().whyNotRunning(); }

    // A resolve map whose key "wall.png" names a 4 x 4 PNG of one colour in a folder of its own.
    const gnr::ResolveMap* wall(const std::string& folder, const Colour& colour) {
        // The folder differs per call, so two shapes can each have their own file called wall.png.
        const fs::path file = dir.path() / "assets" / folder / "wall.png";
        fs::create_directories(file.parent_path());
        std::vector<std::uint8_t> pixels;
        // 4 x 4 gives 16 pixels of three bytes, 48 bytes in all.
        for (int i = 0; i < 16; ++i)
            pixels.insert(pixels.end(), colour.begin(), colour.end());
        EXPECT_TRUE(gnrtest::writePng(file, 4, 4, 3, pixels));
        Owned<gnr::ResolveMapBuilder> b(gnr::ResolveMapBuilder::create());
        EXPECT_EQ(b->addEntry(L"wall.png", (L"file:" + file.wstring()).c_str(), true), gnr::STATUS_OK);
        // The fixture keeps the map alive; the caller gets a plain pointer. When the vector grows
        // it moves the owners and not the maps, so pointers returned earlier stay valid.
        maps.emplace_back(b->createResolveMapAndReset());
        return maps.back().get();
    }

    // Declared before the maps and therefore destroyed after them.
    gnrtest::TempDir dir;
    std::vector<Owned<const gnr::ResolveMap>> maps;
};

// Each encoder names its own two copies (red and blue, both "wall.png" in the rules): the six
// names open six files, and each file holds the colour of the shape the material is of.
TEST_F(SharedOutputTextures, EveryRecordedNameOpensTheFileItsEncoderWrote) {
    const fs::path out = dir.path() / "out";
    fs::create_directories(out);
    objtest::ShapeSet shapes;
    shapes.add(objtest::ruleLot(L"red", L"Default$TexturedPNG", wall("red", RED), 0));
    shapes.add(objtest::ruleLot(L"blue", L"Default$TexturedPNG", wall("blue", BLUE), 20));

    const wchar_t* encoders[] = {objtest::OBJ_ID, gltfexport::GLTF_ID, vobtest::VOB_ID};
    // Collecting textures makes the encoder write copies; the glTF variant with external data
    // likewise puts its images into files that can be opened by name.
    const auto obj = objtest::validatedOptions(
        objtest::OBJ_ID, [](gnr::AttributeMapBuilder& b) { b.setBool(L"collectTextures", true); });
    const auto gltf = objtest::validatedOptions(gltfexport::GLTF_ID, [](gnr::AttributeMapBuilder& b) {
        b.setString(L"outputFormat", L"GLTF_JSON_WITH_EXTERNAL_DATA");
    });
    // This encoder writes its main file to outputPath itself, so it needs the folder as an option,
    // while its textures go through the shared output.
    const auto vob = objtest::validatedOptions(vobtest::VOB_ID, [&](gnr::AttributeMapBuilder& b) {
        b.setString(L"outputPath", out.wstring().c_str());
        b.setBool(L"collectTextures", true);
    });
    const gnr::AttributeMap* options[] = {obj.get(), gltf.get(), vob.get()};
    {
        // The scope ends the output object's life before the files are read back.
        auto output = objtest::fileOutput(out);
        ASSERT_EQ(gnr::generate(shapes.pointers.data(), shapes.pointers.size(), nullptr, encoders, 3, options,
                                output.get(), nullptr, nullptr),
                  gnr::STATUS_OK);
    }

    // Per encoder the files its materials name, with their colours.
    std::map<std::string, std::map<fs::path, Colour>> named;
    // Paths are made canonical so that two spellings of one file count once. A name that opens no
    // file fails here and is left out of the map, so the count per encoder falls short as well.
    const auto record = [&](const std::string& encoder, const fs::path& file) {
        EXPECT_TRUE(fs::is_regular_file(file)) << encoder << " names " << file;
        if (const auto colour = fs::is_regular_file(file) ? pngColour(file) : std::nullopt)
            named[encoder][fs::weakly_canonical(file)] = *colour;
    };

    const std::vector<fs::path> objFiles = filesWith(out, ".obj");
    ASSERT_EQ(objFiles.size(), 1u);
    tinyobj::ObjReaderConfig config;
    config.triangulate = false;
    // The reader looks for the material library in this folder, next to the OBJ file.
    config.mtl_search_path = objFiles[0].parent_path().string();
    tinyobj::ObjReader reader;
    ASSERT_TRUE(reader.ParseFromFile(objFiles[0].string(), config)) << reader.Error();
    for (const tinyobj::material_t& m : reader.GetMaterials())
        if (!m.diffuse_texname.empty())
            record("OBJ", objFiles[0].parent_path() / m.diffuse_texname);

    const std::vector<fs::path> gltfFiles = filesWith(out, ".gltf");
    ASSERT_EQ(gltfFiles.size(), 1u);
    const tinygltf::Model model = gltfexport::readWithTinyGLTF(gltfFiles[0]);
    // An image URI is relative to the document's folder.
    for (const tinygltf::Image& image : model.images)
        record("glTF", gltfFiles[0].parent_path() / image.uri);

    const std::vector<fs::path> vobs = vobtest::vobFiles(out);
    ASSERT_FALSE(vobs.empty());
    // There may be more than one of these files, so the layers of all of them are gathered. A
    // layer's texture is looked up relative to the output folder.
    for (const fs::path& file : vobs)
        for (const vxp::Material& m : vxp::readFile(file).materials)
            for (const vxp::Layer& layer : m.layers)
                record("VOB", out / layer.texture);

    std::set<fs::path> all;
    for (const char* encoder : {"OBJ", "glTF", "VOB"}) {
        const auto& files = named[encoder];
        // The map is keyed by path, so materials that share a texture add one entry, and two
        // entries mean two separate files.
        ASSERT_EQ(files.size(), 2u) << encoder << ": a red and a blue texture";
        std::set<Colour> colours;
        for (const auto& [file, colour] : files) {
            colours.insert(colour);
            // The set spans the encoders: the insertion fails as soon as one names a file that an
            // earlier one has named.
            EXPECT_TRUE(all.insert(file).second) << encoder << " names " << file << ", another encoder's file";
        }
        EXPECT_EQ(colours, (std::set<Colour>{RED, BLUE})) << encoder;
    }
    // Three encoders with two textures each make six, so no unreferenced copy is left over. The
    // source images lie in the assets folder beside this one and are not counted.
    EXPECT_EQ(filesWith(out, ".png").size(), 6u);
}

// One encoder twice in a generate call, both through one file output: the second run's files
// get suffixes, and the files that name others (an OBJ file its library, a glTF document its
// buffer) name the second run's own.
TEST_F(SharedOutputTextures, ARepeatedEncoderNamesItsOwnLibraryAndBuffer) {
    // One encoder to run twice: its id, the extension of its main file and the change to its
    // default options.
    struct Case {
        const wchar_t* id;
        const char* extension;
        objtest::OptionEdit edit;
    };
    const Case cases[] = {
        {objtest::OBJ_ID, ".obj", [](gnr::AttributeMapBuilder& b) { b.setBool(L"collectTextures", true); }},
        {gltfexport::GLTF_ID, ".gltf",
         [](gnr::AttributeMapBuilder& b) { b.setString(L"outputFormat", L"GLTF_JSON_WITH_EXTERNAL_DATA"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extension);
        // A folder per case keeps the count of main files below free of the other case's output.
        const fs::path out = dir.path() / ("twice" + std::string(c.extension));
        fs::create_directories(out);
        objtest::ShapeSet shapes;
        // The second case writes the same source image to the same path again, which changes
        // nothing for the first.
        shapes.add(objtest::ruleLot(L"red", L"Default$TexturedPNG", wall("red", RED), 0));
        const auto options = objtest::validatedOptions(c.id, c.edit);
        // The same id and the same options twice, so the two runs ask for the same file names.
        const wchar_t* encoders[] = {c.id, c.id};
        const gnr::AttributeMap* optionList[] = {options.get(), options.get()};
        {
            auto output = objtest::fileOutput(out);
            ASSERT_EQ(gnr::generate(shapes.pointers.data(), shapes.pointers.size(), nullptr, encoders, 2, optionList,
                                    output.get(), nullptr, nullptr),
                      gnr::STATUS_OK);
        }
        const std::vector<fs::path> files = filesWith(out, c.extension);
        ASSERT_EQ(files.size(), 2u);
        // Collects what both main files refer to, libraries or buffers as well as textures; a
        // failed insertion means that the two runs share a file.
        std::set<fs::path> referenced;
        for (const fs::path& file : files) {
            if (std::string(c.extension) == ".obj") {
                tinyobj::ObjReaderConfig config;
                config.triangulate = false;
                config.mtl_search_path = out.string();
                tinyobj::ObjReader reader;
                ASSERT_TRUE(reader.ParseFromFile(file.string(), config)) << reader.Error();
                ASSERT_EQ(reader.GetMaterials().size(), 1u) << file;
                // The parsed result does not give the library's name, so it is cut from the raw
                // text.
                const std::string text = objtest::readFile(file);
                const std::size_t at = text.find("mtllib ");
                ASSERT_NE(at, std::string::npos);
                // Skips the seven characters of the keyword and its blank and stops at the line
                // end. For "mtllib a.mtl" at position 0 the line ends at 12, and 12 - 0 - 7 leaves
                // the five characters of a.mtl.
                const fs::path library = out / text.substr(at + 7, text.find_first_of("\r\n", at) - at - 7);
                EXPECT_TRUE(referenced.insert(library).second) << file << " names another run's " << library;
                const fs::path texture = out / reader.GetMaterials()[0].diffuse_texname;
                EXPECT_TRUE(referenced.insert(texture).second) << library << " names another run's " << texture;
                // Both runs export the red shape, so each copy must be red whatever name it was
                // given.
                EXPECT_EQ(pngColour(texture), RED);
            } else {
                const tinygltf::Model model = gltfexport::readWithTinyGLTF(file);
                // Exactly one buffer, so checking the first URI covers every buffer the document
                // refers to.
                ASSERT_EQ(model.buffers.size(), 1u);
                const fs::path buffer = out / model.buffers[0].uri;
                EXPECT_TRUE(referenced.insert(buffer).second) << file << " names another run's " << buffer;
                ASSERT_EQ(model.images.size(), 1u);
                const fs::path texture = out / model.images[0].uri;
                EXPECT_TRUE(referenced.insert(texture).second) << file << " names another run's " << texture;
                EXPECT_EQ(pngColour(texture), RED);
            }
        }
    }
}

} // namespace
