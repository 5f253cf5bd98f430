// Documents of the COLLADA encoder read back by the decoder: world-space vertices times the
// global scaling factor, face and hole counts and material names, for both versions and both
// vertex indexings; without holes they also agree with assimp's import of the same file.

#include "ColladaAssimpSupport.h"
#include "ColladaTestSupport.h"

#include "gnrtest/TempDir.h"

#include <set>

namespace {

using namespace objtest;
using namespace colladatest;
using colladadecodetest::Outcome;

// SetUp fails fatally when the World is not running, so googletest skips the test body and reports
// the reason once, instead of a string of export and decode errors.
class ColladaRoundTrip : public testing::Test {
protected:
    void SetUp() override {
        if (!World::get().running())
            GTEST_FAIL() << World::get().whyNotRunning();
    }
};

// The one document of an export run.
std::string exportDocument(const std::vector<Lot>& lots, const wchar_t* version, const wchar_t* indexing) {
    // Collects what the export hands out in memory. The scaling factor of 2.0 set in the edit is
    // the same 2 that the round-trip test multiplies its expected vertices by; change both
    // together.
    RecordingCallbacks out;
    const OptionEdit edit = [&](gnr::AttributeMapBuilder& b) {
        b.setString(L"colladaVersion", version);
        b.setString(L"vertexIndexing", indexing);
        b.setFloat(L"globalScalingFactor", 2.0);
        b.setString(L"facesWithHoles", L"PASS");
        b.setInt(L"memoryBudget", 0);
    };
    // A fatal assertion needs a function returning void, so this only records the failure and the
    // search below still runs. Without a document the caller gets an empty string.
    EXPECT_EQ(exportLots(lots, &out, edit, COLLADA_ID), gnr::STATUS_OK);
    // The length test comes first because size() - 4 would wrap around for a shorter name and
    // substr would throw.
    for (const auto& e : out.entities)
        if (e.name.size() > 4 && e.name.substr(e.name.size() - 4) == L".dae")
            return blockText(e);
    ADD_FAILURE() << "no document";
    return {};
}

// Gathers the names from the raw text, without an XML parser. Entities are not decoded, so the
// comparison with the decoder's names suits only names that need no escaping.
std::set<std::string> materialNames(const std::string& document) {
    std::set<std::string> names;
    const std::string open = "<material id=\"", name = "name=\"";
    for (std::size_t at = document.find(open); at != std::string::npos; at = document.find(open, at + 1)) {
        const std::size_t end = document.find('>', at);
        const std::size_t n = document.find(name, at);
        // A name attribute counts only when it stands before the tag's closing bracket. In
        // <material id="m0"><x name="y"> the match lies past the bracket, so that material adds
        // nothing.
        if (n == std::string::npos || n > end)
            continue;
        const std::size_t from = n + name.size();
        names.insert(document.substr(from, document.find('"', from) - from));
    }
    return names;
}

TEST_F(ColladaRoundTrip, EncoderDocumentsDecodeToTheModel) {
    const std::vector<Lot> lots = threeLots(); // a quad, a pentagon with a hole, a triangle
    double extent = 0;
    std::vector<std::array<double, 3>> expected;
    for (const Lot& lot : lots)
        for (std::size_t i = 0; i + 2 < lot.vertices.size(); i += 3) {
            expected.push_back({2 * lot.vertices[i], 2 * lot.vertices[i + 1], 2 * lot.vertices[i + 2]});
            for (int k = 0; k < 3; ++k)
                extent = std::max(extent, std::fabs(expected.back()[k]));
        }
    // The decoder may return vertices in another order, so both lists are sorted the same way and
    // then compared by index.
    std::sort(expected.begin(), expected.end());
    // The loader keeps values and node transforms in single precision.
    const double tolerance = 1e-6 * extent;
    for (const wchar_t* version : {L"COLLADA_1_4_1", L"COLLADA_1_5_0"})
        for (const wchar_t* indexing : {L"INDEXED", L"SEPARATED"}) {
            // Names the combination in each failure message. An ASSERT inside the loop ends the
            // whole test, so later combinations are not tried after one.
            SCOPED_TRACE(utf8(version) + " " + utf8(indexing));
            const std::string document = exportDocument(lots, version, indexing);
            const Outcome o = colladadecodetest::decode(document);
            ASSERT_EQ(o.error, "");
            const auto geometry = objdecodetest::geometryOf(o);
            ASSERT_NE(geometry, nullptr);
            // A vertex used by several corners can occur more than once. After sorting, repeats
            // lie next to each other, as std::unique needs, and are merged when their summed
            // coordinate differences stay below the tolerance; with an extent of 100 that is
            // 0.0001.
            std::vector<std::array<double, 3>> corners = colladadecodetest::corners(*geometry);
            std::sort(corners.begin(), corners.end());
            corners.erase(std::unique(corners.begin(), corners.end(),
                                      [&](const auto& a, const auto& b) {
                                          return std::fabs(a[0] - b[0]) + std::fabs(a[1] - b[1]) +
                                                     std::fabs(a[2] - b[2]) <
                                                 tolerance;
                                      }),
                          corners.end());
            // Must be fatal: the loop below indexes both lists by the same i and would run past
            // the end of the shorter one.
            ASSERT_EQ(corners.size(), expected.size());
            for (std::size_t i = 0; i < corners.size(); ++i)
                for (int k = 0; k < 3; ++k)
                    EXPECT_NEAR(corners[i][k], expected[i][k], tolerance);
            std::size_t faces = 0, holes = 0;
            std::set<std::string> names;
            for (const auto& mesh : geometry->getMeshes()) {
                faces += mesh->getFaceCount();
                holes += mesh->getHolesCount();
                for (const auto& material : mesh->getMaterials())
                    names.insert(util::toUTF8FromUTF16(material->name()));
            }
            EXPECT_EQ(faces, 4u); // quad, pentagon, its hole, triangle
            EXPECT_EQ(holes, 1u);
            // Both sides are sets, so a material that several meshes use counts once and order
            // plays no part.
            EXPECT_EQ(names, materialNames(document));
        }
}

TEST_F(ColladaRoundTrip, EncoderDocumentsAgreeWithAssimp) {
    const std::vector<Lot> all = threeLots();
    const std::vector<Lot> lots{all[0], all[2]}; // without the hole
    gnrtest::TempDir dir;
    for (const wchar_t* version : {L"COLLADA_1_4_1", L"COLLADA_1_5_0"})
        for (const wchar_t* indexing : {L"INDEXED", L"SEPARATED"}) {
            SCOPED_TRACE(utf8(version) + " " + utf8(indexing));
            const std::string document = exportDocument(lots, version, indexing);
            // Version and indexing are both part of the file name, as in COLLADA_1_4_1INDEXED.dae,
            // so the four runs do not overwrite each other in the shared folder.
            const fs::path path = dir.path() / (utf8(version) + utf8(indexing) + ".dae");
            objdecodetest::writeText(path, document);
            // The decoder gets the text together with the URI of the file just written, while
            // assimp reads the same file from its path.
            const Outcome o = colladadecodetest::decode(document, objdecodetest::fileURI(path));
            ASSERT_EQ(o.error, "");
            const auto geometry = objdecodetest::geometryOf(o);
            ASSERT_NE(geometry, nullptr);
            colladadecodetest::expectSameFaces(colladadecodetest::facesOf(*geometry),
                                               colladadecodetest::assimpFaces(path));
        }
}

} // namespace
