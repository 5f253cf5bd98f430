// An independent writer and reader: `assimp export` turns the OBJ fixtures (fixtures/quads.*) into
// COLLADA documents, also with their up axis and unit edited; the decoder reads them and assimp's
// importer (no post-processing, its node tree walked) must agree on the world-space faces with
// their material names and colours.

#include "ColladaAssimpSupport.h"

#include "gnrtest/TempDir.h"

#include <cstdlib>
#include <fstream>

namespace {

using namespace colladadecodetest;

// Reads bytes unchanged; a file that cannot be opened gives an empty string.
std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Fails if the text is absent, so a variant cannot quietly run on an unedited document. The
// assertion leaves this helper only, not the calling test.
void replaceOnce(std::string& text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
}

TEST(ColladaAssimp, ExportsOfTheOBJFixturesAgree) {
    if (!objtest::World::get().running())
        GTEST_FAIL() << objtest::World::get().whyNotRunning();
    gnrtest::TempDir dir;
    for (const char* name : {"quads.obj", "quads.mtl", "tex.png"})
        fs::copy_file(fs::path(GNR_COLLADA_FIXTURES) / name, dir.path() / name);
    // Runs inside the temporary directory so that the relative file names resolve there. Both
    // output streams go to export.log, which is printed if the command fails.
    const std::string command =
        "cd '" + dir.path().string() + "' && assimp export quads.obj quads.dae > export.log 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << readAll(dir.path() / "export.log");
    const std::string exported = readAll(dir.path() / "quads.dae");

    // A null upAxis or meter keeps what the exporter wrote.
    struct Variant {
        const char* file;
        const char* upAxis;
        const char* meter;
    };
    const Variant variants[] = {
        {"y.dae", nullptr, nullptr}, {"z.dae", "Z_UP", nullptr}, {"inch.dae", nullptr, "0.0254"}};
    for (const Variant& v : variants) {
        SCOPED_TRACE(v.file);
        std::string text = exported;
        if (v.upAxis != nullptr)
            replaceOnce(text, "<up_axis>Y_UP</up_axis>", std::string("<up_axis>") + v.upAxis + "</up_axis>");
        if (v.meter != nullptr)
            replaceOnce(text, "meter=\"1\"", std::string("meter=\"") + v.meter + "\"");
        // Each variant gets a file of its own: assimp reads it from disk while the decoder is
        // given the same text together with that file's URI.
        const fs::path path = dir.path() / v.file;
        objdecodetest::writeText(path, text);
        const Outcome o = decode(text, objdecodetest::fileURI(path));
        ASSERT_EQ(o.error, "");
        const auto geometry = objdecodetest::geometryOf(o);
        ASSERT_NE(geometry, nullptr);
        const std::vector<Face> ours = facesOf(*geometry);
        const std::vector<Face> theirs = assimpFaces(path);
        // The fixture has two quads. The fixed count keeps two empty lists from passing as
        // agreement.
        ASSERT_EQ(ours.size(), 2u);
        expectSameFaces(ours, theirs);

        // The red quad's texture and the blue quad's specular colour and shininess.
        bool red = false, blue = false;
        // The checks below sit inside name tests, so a missing material would skip them unnoticed;
        // the two flags make that a failure.
        for (const auto& mesh : geometry->getMeshes())
            for (const auto& material : mesh->getMaterials()) {
                if (material->name() == L"red") {
                    red = true;
                    ASSERT_FALSE(material->diffuseMap().empty());
                    ASSERT_NE(material->diffuseMap()[0], nullptr);
                    // Only the last seven characters, the length of "tex.png", are compared, since
                    // the directory in front is temporary.
                    const std::wstring key = material->diffuseMap()[0]->getURI()->getText();
                    EXPECT_EQ(key.substr(key.size() - 7), L"tex.png");
                } else if (material->name() == L"blue") {
                    blue = true;
                    EXPECT_NEAR(material->specularColor()[0], 0.5, 1e-6);
                    EXPECT_NEAR(material->shininess(), 20, 1e-6);
                }
            }
        EXPECT_TRUE(red && blue);
    }
}

} // namespace
