// Exports of geometry that a decoder supplies: meshes, materials and textures made by the
// runtime's builders, as a rule keeps each initial shape a leaf.
#include "ObjExportSupport.h"
#include "RecordingCallbacks.h"
#include "collada/ColladaTestSupport.h"
#include "textures/TextureTestSupport.h"

#include "gnrx/DataBackend.h"
#include "gnrx/Decoder.h"
#include "gnrx/DecoderFactory.h"
#include "gnrx/ExtensionManager.h"
#include "gnrx/GeometryBuilder.h"
#include "gnrx/MaterialBuilder.h"
#include "gnrx/MeshBuilder.h"
#include "gnrx/Texture.h"
#include "gnrx/URIUtils.h"

#include "gnrtest/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <mutex>
#include <png.h>
#include <set>
#include <tuple>
#include <utility>

namespace {

using namespace objtest;
using TexturePtr = std::shared_ptr<gnrx::Texture>;
using MaterialPtr = std::shared_ptr<gnrx::Material>;
using MeshPtr = std::shared_ptr<gnrx::Mesh>;

// A 2 x 2 RGB texture, every byte `shade`, under a file URI: its extension picks the texture
// encoder. (A memory URI would carry the pixels' address, and the order of materials with it.)
TexturePtr texture(const std::wstring& file, std::uint8_t shade) {
    // Four pixels of three bytes make 12. The buffer is passed to the builder and not freed here.
    auto* pixels = new std::uint8_t[12];
    std::memset(pixels, shade, 12);
    return gnrx::TextureBuilder().createTextureAndReset(gnrx::URIUtils::createFileURI(L"/textures/" + file), 2, 2,
                                                        gnrx::Texture::RGB8, pixels);
}

// Both maps are optional, and a null pointer leaves its key unset. The bump value is set together
// with the bump map, and its 0.5 comes back as "-bm 0.5" in the golden library.
MaterialPtr material(const std::wstring& name, std::vector<double> diffuse, const TexturePtr& colourMap = {},
                     const TexturePtr& bumpMap = {}) {
    gnrx::MaterialBuilder b;
    b.setString(L"name", name);
    b.setFloatArray(L"diffuseColor", diffuse);
    if (colourMap)
        b.setTextureArrayItem(L"diffuseMap", 0, colourMap, L"");
    if (bumpMap) {
        b.setTextureArrayItem(L"bumpMap", 0, bumpMap, L"");
        b.bumpValue(0.5);
    }
    return b.createSharedAndReset();
}

// A quad in the plane y = 0 at x0 of the given size; with normals and UVs when asked.
MeshPtr quadMesh(const std::wstring& name, double x0, double size, const MaterialPtr& m, bool normals, bool uvs) {
    gnrx::MeshBuilder b;
    b.setName(name);
    b.addMaterial(m);
    // The corners run around the square, but the face takes them as 0, 3, 2, 1. Seen from above
    // that is counter-clockwise, so the face looks along +y, the same way as the normal added
    // below. With OBJ's counting from 1 it reads "f 1 4 3 2".
    b.addVertexCoords({x0, 0, 0, x0 + size, 0, 0, x0 + size, 0, size, x0, 0, size});
    const std::size_t face = b.addFace();
    b.setFaceVertexIndices(face, {0, 3, 2, 1});
    if (normals) {
        // One normal serves the four corners, hence four times index 0.
        b.addNormalCoords({0, 1, 0});
        b.setFaceNormalIndices(face, {0, 0, 0, 0});
    }
    if (uvs) {
        // UV indices mirror the vertex indices, so each corner keeps the UV at its own position:
        // vertex 3 at (x0, size) gets (0, 1).
        b.addUVCoords(0, {0, 0, 1, 0, 1, 1, 0, 1});
        b.setFaceUVIndices(face, 0, {0, 3, 2, 1});
    }
    b.setFaceMaterialIndex(face, 0);
    return b.createSharedAndReset();
}

// Where the "fileTextures" geometry finds its texture files.
fs::path& fileTextureDir() {
    // The decoder receives just a word from a stream and no path, so the folder travels through
    // this static. A test has to set it before it exports "fileTextures".
    static fs::path dir;
    return dir;
}

// The geometry a stream names: "textured", "plain", "sameName" or "fileTextures" (a PNG and a
// JPEG file texture resolved by the runtime, and a texture of the decoder's own pixels).
std::shared_ptr<gnrx::Geometry> geometryOf(const std::string& what) {
    gnrx::GeometryBuilder g;
    if (what == "fileTextures") {
        std::wstring warnings;
        // Goes through the runtime's own resolving of a file URI, so these textures stem from real
        // files, unlike the one made from pixels below.
        const auto resolved = [&](const char* file) {
            return gnrx::DataBackend::resolveTexture(
                nullptr, gnrx::URIUtils::createFileURI((fileTextureDir() / file).wstring())->getText(), nullptr,
                &warnings);
        };
        // The first six bytes are the bottom row and the last six the top row. Twelve distinct
        // values make a swapped row or colour channel visible when the written PNG is read back.
        auto* pixels = new std::uint8_t[12]{1, 2, 3, 40, 50, 60, 70, 80, 90, 200, 210, 220};
        const TexturePtr made = gnrx::TextureBuilder().createTextureAndReset(
            gnrx::URIUtils::createFileURI(L"/textures/made.png"), 2, 2, gnrx::Texture::RGB8, pixels);
        // Each mesh has its own material and texture, and the quads start 20 apart with size 10,
        // so they do not touch.
        g.addMesh(quadMesh(L"a", 0, 10, material(L"FromPNG", {1, 1, 1}, resolved("source.png")), false, true));
        g.addMesh(quadMesh(L"b", 20, 10, material(L"FromJPEG", {1, 1, 1}, resolved("photo.jpg")), false, true));
        g.addMesh(quadMesh(L"c", 40, 10, material(L"Made", {1, 1, 1}, made), false, true));
        return g.createSharedAndReset();
    }
    if (what == "textured") {
        // The two extensions differ so that one export needs both the JPG and the PNG encoder.
        const auto m = material(L"Tiles", {0.5, 0.25, 1}, texture(L"tiles.jpg", 10), texture(L"ripple.png", 20));
        g.addMesh(quadMesh(L"roof", 0, 10, m, true, true));
    } else if (what == "plain") {
        // Two separate material objects with equal content; the golden library expects a single
        // Stone block for both.
        g.addMesh(quadMesh(L"slab", 20, 5, material(L"Stone", {0.2, 0.2, 0.2}), false, false));
        g.addMesh(quadMesh(L"step", 30, 2, material(L"Stone", {0.2, 0.2, 0.2}), false, true));
    } else if (what == "sameName") {
        // The opposite case: equal names and one shared texture but different colours, so the
        // materials must stay apart in the library while the texture is written once.
        const TexturePtr shared = texture(L"paint.jpg", 30);
        g.addMesh(quadMesh(L"red", 0, 10, material(L"Paint", {1, 0, 0}, shared), false, true));
        g.addMesh(quadMesh(L"blue", 20, 10, material(L"Paint", {0, 0, 1}, shared), false, true));
    } else {
        // An unknown word is an error, not an empty geometry, so a misspelt name in a test does
        // not pass as a shape without meshes.
        throw std::invalid_argument("unknown test geometry");
    }
    return g.createSharedAndReset();
}

// Turns a one-word file into built geometry. The word is the whole input; cache, key, resolve map
// and warnings are ignored.
class TestGeometryDecoder final : public gnrx::GeometryDecoder {
public:
    void decode(std::vector<std::shared_ptr<gnrx::Content>>& results, std::istream& stream, gnr::Cache*,
                const std::wstring&, const gnrx::ResolveMap*, std::wstring&) override {
        std::string what;
        // Extraction skips leading white space and stops at the next, so a line end after the word
        // does no harm. An empty stream leaves the word empty, which geometryOf rejects.
        stream >> what;
        results.push_back(geometryOf(what));
    }
};

// Ties the extension .tgeo to the decoder, so that resolving such a file as geometry leads to the
// builders above.
class TestGeometryDecoderFactory final : public gnrx::DecoderFactory {
public:
    TestGeometryDecoderFactory()
        : gnrx::DecoderFactory(gnr::CT_GEOMETRY, L"objtest.TestGeometryDecoder", L"test geometry",
                               L"geometry made by the builders", gnrx::FileExtensions(std::wstring(L".tgeo")), nullptr,
                               NO_EMBEDDED_RESOURCES) {}
    gnrx::Extension* create() const override { return new TestGeometryDecoder(); }
    const std::wstring& getID() const override { return mID; }
    const std::wstring& getName() const override { return mName; }
    const std::wstring& getDescription() const override { return mDescription; }
    gnr::ContentType getContentType() const override { return gnr::CT_GEOMETRY; }

private:
    // These repeat the texts given to the base constructor and must be kept equal to them. The
    // constructor cannot pass the members themselves, because a base is constructed before the
    // members of the derived class.
    std::wstring mID = L"objtest.TestGeometryDecoder";
    std::wstring mName = L"test geometry";
    std::wstring mDescription = L"geometry made by the builders";
};

void addTestGeometryDecoder() {
    // SetUp runs before each test but the extension manager is shared by the process, so the flag
    // keeps the factory from being added a second time.
    static std::once_flag once;
    std::call_once(once, [] { gnrx::ExtensionManager::instance()->addFactory(new TestGeometryDecoderFactory()); });
}

// Each test writes its shapes as small .tgeo files, resolves them through the registered decoder,
// and runs the encoder on them with gnr::generate.
class OBJDecodedGeometry : public ::testing::Test {
protected:
    void SetUp() override {
        if (!World::get().running())
            GTEST_FAIL() << World::get().whyNotRunning();
        // Comes after the check above, because a failed check returns from SetUp and the extension
        // manager is then left alone.
        addTestGeometryDecoder();
    }

    // An initial shape of the rule's start rule whose geometry the decoder makes from `what`.
    Owned<const gnr::InitialShape> shape(const std::string& what) {
        const fs::path file = sources / (what + ".tgeo");
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before resolveGeometry reads it.
        std::ofstream(file) << what;
        Owned<gnr::InitialShapeBuilder> builder(gnr::InitialShapeBuilder::create());
        EXPECT_EQ(builder->setAttributes(World::get().ruleFile().c_str(), L"Default$Lot", 1,
                                         fs::path(what).wstring().c_str(), World::get().noAttributes(), nullptr),
                  gnr::STATUS_OK);
        EXPECT_EQ(builder->resolveGeometry(gnrx::URIUtils::createFileURI(file.wstring())->getText().c_str()),
                  gnr::STATUS_OK);
        return Owned<const gnr::InitialShape>(builder->createInitialShapeAndReset());
    }

    gnr::Status exportShapes(const std::vector<std::string>& whats, gnr::Callbacks* out, const OptionEdit& edit,
                             const wchar_t* encoderId = OBJ_ID) {
        // The first vector owns the shapes and the second lends them to generate as raw pointers.
        // Growth of the first moves the owners but not the shapes, so pointers taken earlier stay
        // valid. Both, and the options, have to live until generate returns.
        std::vector<Owned<const gnr::InitialShape>> shapes;
        std::vector<const gnr::InitialShape*> pointers;
        for (const auto& what : whats) {
            shapes.push_back(shape(what));
            pointers.push_back(shapes.back().get());
        }
        const auto options = validatedOptions(encoderId, edit);
        const gnr::AttributeMap* optionPointers[] = {options.get()};
        const wchar_t* encoders[] = {encoderId};
        return gnr::generate(pointers.data(), pointers.size(), nullptr, encoders, 1, optionPointers, out, nullptr,
                             nullptr);
    }

    // GoogleTest builds a new fixture per test, so the source files of one test never meet those
    // of another.
    gnrtest::TempDir sources;
};

// One file per initial shape: the order of meshes inside a file follows the order of their
// materials, which is not fixed for textured ones.
const OptionEdit perShape = [](gnr::AttributeMapBuilder& b) {
    b.setString(L"meshGranularity", L"AS_GENERATED");
    b.setString(L"fileGranularity", L"START_SHAPE");
};

// The mesh was given normals, yet there are no vn lines and the faces have just two indices. UVs
// are numbered in the order the face uses them: its corners 1, 4, 3, 2 take vt 1, 2, 3, 4, and
// vertex 4 still gets (0, 1).
const wchar_t* const GOLDEN_TEXTURED_OBJ = LR"(# created with <application>
# creation date: <date>

mtllib base_name.mtl

# mesh 'roof' from geometry 'roof'
v 0.000 0.000 0.000
v 10.000 0.000 0.000
v 10.000 0.000 10.000
v 0.000 0.000 10.000
# 4 vertices

vt 0.0000 0.0000
vt 0.0000 1.0000
vt 1.0000 1.0000
vt 1.0000 0.0000
# 4 texture coordinates

g roof
s off
usemtl Tiles
f 1/1 4/2 3/3 2/4
# 1 face

)";

// Indices count through the whole file, not per mesh. The slab uses vertices 1 to 4, so the step
// begins at 5, while its UVs begin at 1 because the slab has none. The first step corner is
// therefore 5/1.
const wchar_t* const GOLDEN_PLAIN_OBJ = LR"(# created with <application>
# creation date: <date>

mtllib base_name.mtl

# mesh 'slab' from geometry 'slab'
v 20.000 0.000 0.000
v 25.000 0.000 0.000
v 25.000 0.000 5.000
v 20.000 0.000 5.000
# 4 vertices

g slab
s off
usemtl Stone
f 1 4 3 2
# 1 face

# mesh 'step' from geometry 'step'
v 30.000 0.000 0.000
v 32.000 0.000 0.000
v 32.000 0.000 2.000
v 30.000 0.000 2.000
# 4 vertices

vt 0.0000 0.0000
vt 1.0000 0.0000
vt 1.0000 1.0000
vt 0.0000 1.0000
# 4 texture coordinates

g step
s off
usemtl Stone
f 5/1 8/4 7/3 6/2
# 1 face

)";

// The library's material blocks, in any order.
const std::set<std::wstring> GOLDEN_MTL_BLOCKS = {
    L"newmtl Tiles\nillum 3\nKa 0 0 0\nKd 0.5 0.25 1\nKs 0 0 0\nNs 0\nd 1\nTf 1.0 1.0 1.0\nNi 1.0\n"
    L"bump -bm 0.5 ripple.png\nmap_Kd tiles.jpg\n",
    L"newmtl Stone\nillum 3\nKa 0 0 0\nKd 0.2 0.2 0.2\nKs 0 0 0\nNs 0\nd 1\nTf 1.0 1.0 1.0\nNi 1.0\n",
};

// Cuts the text at blank lines and keeps the line end that closes each block. For "a\n\nb\n\n" the
// cuts fall at 1 and 4, giving "a\n" and "b\n", and the position ends at 6, the length of the
// text. Text left after the last blank line fails the check. Equal blocks fall together in the
// set.
std::set<std::wstring> blocks(const std::wstring& text) {
    std::set<std::wstring> result;
    std::size_t at = 0;
    for (std::size_t end = text.find(L"\n\n"); end != std::wstring::npos; end = text.find(L"\n\n", at)) {
        result.insert(text.substr(at, end + 1 - at));
        at = end + 2;
    }
    EXPECT_EQ(at, text.size()) << "the library ends with a blank line";
    return result;
}

TEST_F(OBJDecodedGeometry, GoldenExportOfTwoDecodedShapes) {
    RecordingCallbacks out;
    EXPECT_EQ(exportShapes({"textured", "plain"}, &out, perShape), gnr::STATUS_OK);
    std::vector<std::wstring> names;
    for (const auto& e : out.entities)
        names.push_back(e.name);
    // The order in which entities are opened is not part of the check, so the names are sorted
    // first.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::wstring>{L"base_name.mtl", L"base_name_plain.obj", L"base_name_textured.obj",
                                                L"ripple.png", L"tiles.jpg"}));
    const auto* textured = out.find(L"base_name_textured.obj");
    const auto* plain = out.find(L"base_name_plain.obj");
    const auto* mtl = out.find(L"base_name.mtl");
    // These must be fatal, since the pointers are dereferenced right after.
    ASSERT_NE(textured, nullptr);
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(mtl, nullptr);
    // The goldens have placeholders in the header, so the date has to be masked before comparing.
    EXPECT_EQ(maskDate(textured->text), GOLDEN_TEXTURED_OBJ);
    EXPECT_EQ(maskDate(plain->text), GOLDEN_PLAIN_OBJ);
    EXPECT_EQ(blocks(mtl->text), GOLDEN_MTL_BLOCKS);

    // Each texture through the encoder of its format.
    EXPECT_EQ(out.count(gnr::CT_TEXTURE), 2u);
    // The shade does not enter the comparison; it is printed with a failed signature check.
    for (const auto& [file, encoder, shade] : {std::tuple{L"tiles.jpg", L"com.velk.gnr.codecs.JPGEncoder", 10},
                                               std::tuple{L"ripple.png", L"com.velk.gnr.codecs.PNGEncoder", 20}}) {
        const auto* e = out.find(file);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->encoderId, encoder);
        EXPECT_EQ(e->type, gnr::CT_TEXTURE);
        EXPECT_TRUE(std::wstring(encoder).find(L"JPG") != std::wstring::npos ? isJPEG(e->bytes) : isPNG(e->bytes))
            << shade;
    }

    gnrtest::TempDir dir;
    // The recorded entities become real files here, because the reader has to find the library and
    // the textures beside the OBJ file.
    dumpEntities(out, dir.path());
    const ReadCounts a = readBack(dir / "base_name_textured.obj");
    EXPECT_EQ(a.diffuseTextures, std::vector<std::string>{"tiles.jpg"});
    const ReadCounts b = readBack(dir / "base_name_plain.obj");
    // The two sets of counts in ReadCounts must agree for both files, so faces lost by one reading
    // show up.
    for (const ReadCounts* counts : {&a, &b}) {
        EXPECT_EQ(counts->faces, counts->assimpFaces);
        EXPECT_EQ(counts->corners, counts->assimpCorners);
    }
    // The faces are roof, slab and step; of the second file's meshes only the step has UVs, which
    // gives the 4.
    EXPECT_EQ(a.faces + b.faces, 3u);
    EXPECT_EQ(b.texcoords, 4u);
}

// Initial shapes carry no vertex normals of their own; added ones give the two remaining face forms.
TEST_F(OBJDecodedGeometry, FaceFormsWithAddedNormals) {
    RecordingCallbacks out;
    EXPECT_EQ(exportShapes({"textured", "plain"}, &out,
                           [](gnr::AttributeMapBuilder& b) {
                               // Runs the shared options first and adds one more, so the file
                               // names stay those of the golden test.
                               perShape(b);
                               b.setString(L"vertexNormals", L"SET_MISSING");
                           }),
              gnr::STATUS_OK);
    const auto* textured = out.find(L"base_name_textured.obj");
    const auto* plain = out.find(L"base_name_plain.obj");
    ASSERT_NE(textured, nullptr);
    ASSERT_NE(plain, nullptr);
    // The full form, vertex/UV/normal, with one normal for the whole flat face.
    EXPECT_NE(textured->text.find(L"\nf 1/1/1 4/2/1 3/3/1 2/4/1\n"), std::wstring::npos) << textured->text;
    // The slab has no UVs, which leaves the middle place empty.
    EXPECT_NE(plain->text.find(L"\nf 1//1 4//1 3//1 2//1\n"), std::wstring::npos) << plain->text;
    // Normals also count through the file: the slab took number 1, so the step uses 2 although
    // both point the same way.
    EXPECT_NE(plain->text.find(L"\nf 5/1/2 8/4/2 7/3/2 6/2/2\n"), std::wstring::npos) << plain->text;
    gnrtest::TempDir dir;
    dumpEntities(out, dir.path());
    for (const char* file : {"base_name_textured.obj", "base_name_plain.obj"}) {
        const ReadCounts counts = readBack(dir / file);
        EXPECT_GT(counts.normals, 0u) << file;
        EXPECT_EQ(counts.faces, counts.assimpFaces) << file;
    }
}

TEST_F(OBJDecodedGeometry, OneNameTwoMaterialsAndASharedTextureIntoFiles) {
    gnrtest::TempDir dir;
    // Writes to disk directly instead of recording, so name clashes and line ends are those of
    // real files.
    auto output = fileOutput(dir.path());
    EXPECT_EQ(exportShapes({"sameName"}, output.get(),
                           [](gnr::AttributeMapBuilder& b) { b.setString(L"meshGranularity", L"AS_GENERATED"); }),
              gnr::STATUS_OK);
    std::vector<std::string> files;
    for (const auto& e : fs::directory_iterator(dir.path()))
        files.push_back(e.path().filename().string());
    std::sort(files.begin(), files.end());
    // Two materials refer to the texture, yet there is a single paint.jpg and no paint_1.jpg.
    EXPECT_EQ(files, (std::vector<std::string>{"base_name.mtl", "base_name_0.obj", "paint.jpg"}));
    const std::string library = readFile(dir / "base_name.mtl");
    // The file output writes LF as CR LF, so the searches in this test need \r\n where the
    // recorded texts above have \n.
    EXPECT_NE(library.find("newmtl Paint\r\n"), std::string::npos) << library;
    EXPECT_NE(library.find("newmtl Paint_1\r\n"), std::string::npos) << library;

    const ReadCounts counts = readBack(dir / "base_name_0.obj"); // every diffuse texture a file there
    ASSERT_EQ(counts.faceMaterials.size(), 2u);
    EXPECT_NE(counts.faceMaterials[0], counts.faceMaterials[1]);
    // The order of the two faces is not relied on, so the colours are sorted before comparing.
    auto colours = counts.faceDiffuse;
    std::sort(colours.begin(), colours.end());
    EXPECT_EQ(colours, (std::vector<std::array<float, 3>>{{0, 0, 1}, {1, 0, 0}}));
    EXPECT_EQ(counts.diffuseTextures, (std::vector<std::string>{"paint.jpg", "paint.jpg"}));
    // Each group's faces have their own material's colour.
    const std::string obj = readFile(dir / "base_name_0.obj");
    // Which colour receives the plain name Paint and which Paint_1 is left open. The check follows
    // the link instead: from the group to its usemtl name, from there to that newmtl block, and
    // then looks for the colour.
    for (const auto& [group, colour] : {std::pair{"g red", "Kd 1 0 0"}, std::pair{"g blue", "Kd 0 0 1"}}) {
        const std::size_t at = obj.find(std::string(group) + "\r\ns off\r\nusemtl ");
        ASSERT_NE(at, std::string::npos) << group;
        // Skips the seven characters of "usemtl " so that the name runs from here to the carriage
        // return.
        const std::size_t nameAt = obj.find("usemtl ", at) + 7;
        const std::string name = obj.substr(nameAt, obj.find('\r', nameAt) - nameAt);
        const std::size_t block = library.find("newmtl " + name + "\r\n");
        ASSERT_NE(block, std::string::npos) << name;
        // For the last block this is npos; the difference is then still larger than the rest of
        // the text, and substr stops at the end.
        const std::size_t next = library.find("newmtl ", block + 1);
        EXPECT_NE(library.substr(block, next - block).find(colour), std::string::npos) << group;
    }
}

// The same decoded geometry as COLLADA: textured effects, their images (one for a shared texture,
// written once per run) and bump extras, in a document the schema accepts.
TEST_F(OBJDecodedGeometry, COLLADADocumentsOfTexturedMaterials) {
    for (const char* version : {"COLLADA_1_4_1", "COLLADA_1_5_0"}) {
        SCOPED_TRACE(version);
        RecordingCallbacks out;
        EXPECT_EQ(exportShapes(
                      {"textured", "sameName"}, &out,
                      [&](gnr::AttributeMapBuilder& b) {
                          // The first two settings are those of perShape, giving one document per
                          // shape.
                          b.setString(L"meshGranularity", L"AS_GENERATED");
                          b.setString(L"fileGranularity", L"START_SHAPE");
                          b.setString(L"colladaVersion", util::toUTF16FromUTF8(version).c_str());
                      },
                      colladatest::COLLADA_ID),
                  gnr::STATUS_OK);
        std::vector<std::string> documents;
        for (const auto& e : out.entities)
            if (e.type == gnr::CT_GEOMETRY)
                documents.push_back(colladatest::blockText(e));
        // Fatal, because the documents are picked by index below: 0 for textured and 1 for
        // sameName, in the order the shapes were passed.
        ASSERT_EQ(documents.size(), 2u);
        for (const std::string& d : documents)
            colladatest::expectValidDocument(d, std::string(version) == "COLLADA_1_5_0");
        // textured: the tiles map on the diffuse colour, the ripple map as the two bump extras.
        const std::string& textured = documents[0];
        EXPECT_NE(textured.find("texcoord=\"uvSet0\""), std::string::npos) << textured;
        // The bump map appears twice in the document, once as a HEIGHTFIELD entry and once under
        // the OpenCOLLADAMaya profile.
        EXPECT_NE(textured.find("bumptype=\"HEIGHTFIELD\""), std::string::npos) << textured;
        EXPECT_NE(textured.find("<technique profile=\"OpenCOLLADAMaya\">"), std::string::npos);
        EXPECT_EQ(textured.find("<image id=\"Image_2\""), std::string::npos); // two images
        // sameName: two materials, one shared texture, one image.
        const std::string& shared = documents[1];
        std::size_t images = 0;
        // The blank after the tag name keeps longer element names out of the count, and starting
        // at + 1 moves past the last hit.
        for (std::size_t at = shared.find("<image "); at != std::string::npos; at = shared.find("<image ", at + 1))
            ++images;
        EXPECT_EQ(images, 1u) << shared;
        std::size_t textures = 0;
        // Counted over the whole run, not per document, so a texture written again for a second
        // shape would raise the sum.
        for (const auto& e : out.entities)
            textures += e.type == gnr::CT_TEXTURE ? 1 : 0;
        EXPECT_EQ(textures, 3u); // tiles, ripple and paint, each once
    }
}

} // namespace

namespace {

// The end of a model's textures: file textures copied as they are, a texture of pixels encoded
// by the encoder of its extension; every map_Kd names a written file that libpng or GDAL reads.
TEST_F(OBJDecodedGeometry, MaterialTexturesOfFilesAndPixelsBecomeFiles) {
    gnrtest::TempDir textures;
    // Must be set before the export, as the decoder looks for the two source files while the shape
    // is being resolved.
    fileTextureDir() = textures.path();
    // The pattern varies with column, row and band, so the images are not flat colour.
    texturetest::MemRaster raster(16, 8, 3, GDT_Byte,
                                  [](int x, int y, int b) { return (x * 13 + y * 29 + b * 70) % 256; });
    raster.copyTo("PNG", textures / "source.png", {"ZLEVEL=2"});
    raster.copyTo("JPEG", textures / "photo.jpg", {"QUALITY=80"});

    gnrtest::TempDir dir;
    auto output = fileOutput(dir.path());
    // Fatal, since the rest of the test reads the files this export writes.
    ASSERT_EQ(exportShapes({"fileTextures"}, output.get(),
                           [](gnr::AttributeMapBuilder& b) { b.setString(L"meshGranularity", L"AS_GENERATED"); }),
              gnr::STATUS_OK);
    const ReadCounts counts = readBack(dir / "base_name_0.obj"); // every diffuse texture a file there
    std::vector<std::string> maps = counts.diffuseTextures;
    std::sort(maps.begin(), maps.end());
    EXPECT_EQ(maps, (std::vector<std::string>{"made.png", "photo.jpg", "source.png"}));
    // Equality byte by byte is what tells a copied file from one that was decoded and encoded
    // again.
    EXPECT_EQ(texturetest::readBytes(dir / "source.png"), texturetest::readBytes(textures / "source.png"));
    EXPECT_EQ(texturetest::readBytes(dir / "photo.jpg"), texturetest::readBytes(textures / "photo.jpg"));
    // Opening the copied JPEG with GDAL shows it is readable under its new path, with the 16 x 8
    // size of the source raster.
    EXPECT_NE(texturetest::output("gdalinfo " + texturetest::quoted(dir / "photo.jpg")).find("Size is 16, 8"),
              std::string::npos);

    const std::vector<std::uint8_t> made = texturetest::readBytes(dir / "made.png");
    // libpng's simplified API wants a zeroed struct with its version set before reading begins.
    // The output format is chosen between begin and finish, and must be set before PNG_IMAGE_SIZE,
    // which depends on it.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_memory(&image, made.data(), made.size()));
    image.format = PNG_FORMAT_RGB;
    // At 2 x 2 in RGB this is 12 bytes. The row stride of 0 below stands for tightly packed rows
    // from top to bottom, so the vector can be compared as a whole.
    std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr));
    EXPECT_EQ(image.width, 2u);
    EXPECT_EQ(image.height, 2u);
    // Stored bottom row first (no "flipH" query) and written with "textureFlipH": file order.
    EXPECT_EQ(pixels, (std::vector<std::uint8_t>{70, 80, 90, 200, 210, 220, 1, 2, 3, 40, 50, 60}));
}

} // namespace
