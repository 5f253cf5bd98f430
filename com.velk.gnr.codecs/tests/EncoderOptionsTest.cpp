/*
 * Checks the shared option readers, which turn a map entry into an enumerant ID or a name, and the
 * enumerations, keys and defaults that go with them. Small factory functions produce the edits
 * from which makeMap builds each test map, so a case is one line of reader, edit and expected ID.
 * The last test calls three accessors from many threads and compares the addresses they return, as
 * these objects are meant to exist once.
 */
#include "CodecsTestSupport.h"

#include "common/EncoderOptions.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using codecstest::makeMap;

using Fill = std::function<void(gnr::AttributeMapBuilder&)>;

// Gives a map that exists but has no entries, which is a different input from a null map.
Fill none() {
    return [](gnr::AttributeMapBuilder&) {};
}

// The lambda copies the two pointers and not the characters, so key and value have to outlive the
// returned function. The string literals passed in this document do.
Fill text(const wchar_t* key, const wchar_t* value) {
    return [=](gnr::AttributeMapBuilder& builder) { builder.setString(key, value); };
}

// Stores a float under the key. The tests use it to give a text option a value of the wrong type.
Fill number(const wchar_t* key, double value) {
    return [=](gnr::AttributeMapBuilder& builder) { builder.setFloat(key, value); };
}

struct ReaderCase {
    const char* name;
    int (*reader)(const gnr::AttributeMap*);
    Fill fill;
    // The enumerant's ID, or the option's fallback when the entry is absent, of another type or no
    // known enumerant.
    int expected;
};

TEST(EncoderOptionReaders, GiveTheEnumerantIdOrTheFallback) {
    // The fallback differs between options: an empty map gives 0 for fileGranularity but 2 for
    // meshGranularity and textureCoordinates. Matching is case-sensitive, so START_SHAPE gives 1
    // while start_shape falls back to 0. PASS is accepted here with ID 0, unlike in the OBJ
    // options, where the same text gives 1.
    const std::vector<ReaderCase> cases = {
        {"fileGranularity absent", &common::getFileGranularityOption, none(), 0},
        {"fileGranularity START_SHAPE", &common::getFileGranularityOption, text(L"fileGranularity", L"START_SHAPE"), 1},
        {"fileGranularity lower case", &common::getFileGranularityOption, text(L"fileGranularity", L"start_shape"), 0},
        {"fileGranularity float", &common::getFileGranularityOption, number(L"fileGranularity", 1.0), 0},
        {"meshGranularity empty", &common::getMeshGranularityOption, none(), 2},
        {"meshGranularity AS_GENERATED", &common::getMeshGranularityOption, text(L"meshGranularity", L"AS_GENERATED"),
         0},
        {"textureCoordinates empty", &common::getTextureCoordinatesOption, none(), 2},
        {"vertexIndexing empty", &common::getVertexIndexingOption, none(), 0},
        {"vertexIndexing SEPARATED", &common::getVertexIndexingOption, text(L"vertexIndexing", L"SEPARATED"), 1},
        {"localOffset empty", &common::getLocalOffsetOption, none(), 0},
        {"localOffset SHAPE_CENTROID_BOTTOM", &common::getLocalOffsetOption,
         text(L"localOffset", L"SHAPE_CENTROID_BOTTOM"), 4},
        {"vertexNormals empty", &common::getVertexNormalsOption, none(), 0},
        {"vertexNormals SET_ALL", &common::getVertexNormalsOption, text(L"vertexNormals", L"SET_ALL"), 3},
        {"facesWithHoles empty", &common::getFacesWithHolesOption, none(), 0},
        {"facesWithHoles PASS", &common::getFacesWithHolesOption, text(L"facesWithHoles", L"PASS"), 0},
        {"facesWithHoles CONVERT", &common::getFacesWithHolesOption, text(L"facesWithHoles", L"CONVERT_HOLES_TO_FACES"),
         3},
        {"existingFiles SKIP", &common::getExistingFilesOption, text(L"existingFiles", L"SKIP"), 1},
        {"existingFiles skip", &common::getExistingFilesOption, text(L"existingFiles", L"skip"), 0},
        {"existingFiles absent", &common::getExistingFilesOption, none(), 0},
        {"existingFiles float", &common::getExistingFilesOption, number(L"existingFiles", 1.0), 0},
        {"existingFiles no enumerant", &common::getExistingFilesOption, text(L"existingFiles", L"KEEP"), 0},
    };
    for (const ReaderCase& c : cases) {
        // The map lives for one iteration only. That is enough, because the readers return a plain
        // integer.
        const auto map = makeMap(c.fill);
        EXPECT_EQ(c.reader(map.get()), c.expected) << c.name;
    }
    // A null map is accepted and gives the same fallback as an empty one.
    EXPECT_EQ(common::getMeshGranularityOption(nullptr), 2);
}

TEST(EncoderOptionReaders, BaseNameFallsBackToItsDefault) {
    // The start value shows that the reader overwrites its output with the default when the entry
    // is absent, instead of leaving the old name. The last step does the same from city, with a
    // float under the key.
    std::wstring name = L"previous";
    common::getBaseNameOption(makeMap(none()).get(), name);
    EXPECT_EQ(name, L"base_name");
    common::getBaseNameOption(makeMap(text(L"baseName", L"city")).get(), name);
    EXPECT_EQ(name, L"city");
    common::getBaseNameOption(makeMap(number(L"baseName", 3.0)).get(), name);
    EXPECT_EQ(name, L"base_name");
}

TEST(EncoderOptionSet, EnumerationsAndKeys) {
    const gnrx::StringEnum& noPass = common::getFacesWithHolesNoPassEnum();
    ASSERT_EQ(noPass.size(), 3u);
    std::vector<int> ids;
    for (auto it = noPass.beginItems(); it != noPass.endItems(); ++it)
        ids.push_back(it->id);
    // The reduced enumeration keeps the IDs 1 to 3 and does not renumber from 0, so an ID means
    // the same with and without PASS.
    EXPECT_EQ(ids, (std::vector<int>{1, 2, 3}));
    // An unknown text gives -1, which is no enumerant's ID.
    EXPECT_EQ(noPass.getIdByValue(L"PASS"), -1);
    EXPECT_EQ(noPass.getValueById(3), L"CONVERT_HOLES_TO_FACES");

    EXPECT_EQ(common::getOffsetEnum().size(), 5u);
    EXPECT_EQ(common::getOffsetEnum().getValueById(2), L"MODEL_CENTROID_BOTTOM");
    EXPECT_EQ(common::getFileGranularityEnum().getValueById(0), L"MEMORY_BUDGET");

    // Compares addresses, not texts: both calls have to return a reference to one and the same
    // string.
    EXPECT_EQ(&common::getVertexPrecisionKey(), &common::getVertexPrecisionKey());
    EXPECT_EQ(common::getVertexPrecisionKey(), L"vertexPrecision");
    EXPECT_EQ(common::getBaseNameDefault(), L"base_name");
    EXPECT_EQ(common::getShapeNameDelimiterDefault(), L"_");
    // Attribute keys carry the /enc/ prefix, while option keys such as vertexPrecision are bare
    // names.
    EXPECT_EQ(common::getMetaDataOrderAttributeKey(), L"/enc/metaDataOrder");
    EXPECT_EQ(common::getLayerNameAttributeKey(), L"/enc/layerName");
    EXPECT_EQ(common::getLayerUIDAttributeKey(), L"/enc/layerUID");
    EXPECT_EQ(common::getPolygonOffsetAttributeKey(), L"/enc/polygonOffset");
    EXPECT_TRUE(common::getLayerUIDDefault().empty());
}

TEST(EncoderOptionSet, SevenGroups) {
    const gnrx::StringEnum& groups = common::getGroupEnum();
    // An ASSERT, because the direct access to element 1 below needs the entries to exist.
    ASSERT_EQ(groups.size(), 7u);
    EXPECT_EQ(groups.getValueById(0), L"General Settings");
    EXPECT_EQ(groups.getValueById(6), L"Layer Settings");
    // Indexes by position in the enumeration, whereas getValueById above looks up an ID.
    EXPECT_EQ(groups.beginItems()[1].label, L"Settings which influence the granularity of the exported data.");
}

// First calls from many threads at once all get the one object.
TEST(EncoderOptionsConcurrency, FirstCallsShareOneObject) {
    constexpr int THREADS = 16;
    // The vectors get their full size before any thread starts. Each thread then writes only its
    // own slot i, so the threads need no lock and no vector reallocates under them.
    std::vector<const void*> groups(THREADS), keys(THREADS), enums(THREADS);
    std::vector<std::thread> threads;
    for (int i = 0; i < THREADS; ++i)
        threads.emplace_back([&, i] {
            groups[i] = &common::getGroupEnum();
            keys[i] = &common::getTexcoordPrecisionKey();
            enums[i] = &common::getVertexNormalsEnum();
        });
    // Joining first makes the writes of all threads visible here, so the slots can be read without
    // further synchronisation.
    for (std::thread& thread : threads)
        thread.join();
    // A set keeps distinct addresses only, so a size of 1 means that all 16 threads saw the same
    // object.
    EXPECT_EQ(std::set<const void*>(groups.begin(), groups.end()).size(), 1u);
    EXPECT_EQ(std::set<const void*>(keys.begin(), keys.end()).size(), 1u);
    EXPECT_EQ(std::set<const void*>(enums.begin(), enums.end()).size(), 1u);
    // The shared object also has to be complete, not just unique, after the simultaneous calls.
    EXPECT_EQ(common::getGroupEnum().size(), 7u);
}

} // namespace
