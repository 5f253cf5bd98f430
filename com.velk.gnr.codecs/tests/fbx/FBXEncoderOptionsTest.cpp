/*
 * The tests follow the encoder's options along their way: the defaults and annotations that are
 * published, the validation that completes a request and enables or disables options, and the
 * context that turns an option map into typed fields. Most of them are driven by tables, in which
 * a row holds an edit of an empty option map and what must come out of it. The validator and
 * context tests need the factory installed first and fail at once without it. The last test covers
 * the legalising of names, whose text mode the context switches on for text files.
 */
#include "FBXTestSupport.h"

#include "fbx/FBXEncoderInfo.h"
#include "fbx/FBXNamePreparator.h"
#include "fbx/FBXOptions.h"

#include "gnr/Annotation.h"
#include "gnrtest/TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace objtest;
using fbxtest::FBX_ID;

// Searches the annotations of one option and returns the first with the given name, or null. Tests
// for a flag such as @Hidden need no more than this null check.
const gnr::Annotation* annotation(const gnr::EncoderInfo& info, const wchar_t* key, const wchar_t* name) {
    const std::size_t count = info.getAnnotationCount(key);
    for (std::size_t i = 0; i < count; ++i) {
        const gnr::Annotation* a = info.getAnnotation(key, i);
        if (a != nullptr && std::wcscmp(a->getName(), name) == 0)
            return a;
    }
    return nullptr;
}

std::wstring textArgument(const gnr::EncoderInfo& info, const wchar_t* key, const wchar_t* name) {
    const gnr::Annotation* a = annotation(info, key, name);
    return a != nullptr && a->getArgumentCount() > 0 ? a->getArgument(0)->getStr() : L"<none>";
}

// "value=label" of every enumerant, or "min..max" of a numeric range.
std::wstring range(const gnr::EncoderInfo& info, const wchar_t* key) {
    // An option without the annotation gives an empty text, which is what the memory budget is
    // expected to have.
    const gnr::Annotation* a = annotation(info, key, L"@Range");
    if (a == nullptr)
        return L"";
    std::wstring out;
    for (std::size_t i = 0; i < a->getArgumentCount(); ++i) {
        const gnr::AnnotationArgument* arg = a->getArgument(i);
        // The type of the argument about to be added picks the separator, and the first argument
        // gets none. The two strings of fileType become "TEXT=Text|BINARY=Binary", the numbers 4
        // and 16 become "4.000000..16.000000", as std::to_wstring writes six decimals.
        if (!out.empty())
            out += arg->getType() == gnr::AAT_STR ? L"|" : L"..";
        if (arg->getType() == gnr::AAT_STR)
            out += std::wstring(arg->getKey()) + L"=" + arg->getStr();
        else
            out += std::to_wstring(arg->getFloat());
    }
    return out;
}

// What one option must publish: its default and the arguments of its annotations.
struct InfoRow {
    const wchar_t* key;
    const wchar_t* value; // the default as text ("0,0,0" for the offset)
    // The argument of @Order. It is a double because some options use fractions, such as 0.101 and
    // 0.102.
    double order;
    const wchar_t* group;
    // The second argument of @Group. Rows with the same group carry the same number, for example 2
    // for "Geometry Settings", so a new row has to repeat the number of its group.
    double groupOrder;
    // True when @Hidden must be present. The annotation counts by its presence alone, its
    // arguments are not read.
    bool hidden;
};

// The 36 options of the info.
const std::vector<InfoRow>& infoRows() {
    // Static, so the table is built once and the returned reference stays valid.
    static const std::vector<InfoRow> rows = {
        {L"errorFallback", L"true", 1020, L"General Settings", 0, true},
        {L"applicationName", L"", 0.101, L"General Settings", 0, true},
        {L"applicationVersion", L"", 0.102, L"General Settings", 0, true},
        {L"applicationString", L"", 0.103, L"General Settings", 0, true},
        {L"applicationVendor", L"", 0.104, L"General Settings", 0, true},
        {L"author", L"", 0.11, L"General Settings", 0, true},
        {L"outputPath", L"", 0.201, L"General Settings", 0, false},
        {L"tempPath", L"", 0.202, L"General Settings", 0, false},
        {L"baseName", L"base_name", 1010, L"General Settings", 0, false},
        {L"fileGranularity", L"MEMORY_BUDGET", 3010, L"Granularity Settings", 1, false},
        {L"memoryBudget", L"500", 3020, L"Granularity Settings", 1, false},
        {L"createShapeGroups", L"false", 3030, L"Granularity Settings", 1, false},
        {L"meshGranularity", L"INSTANCED", 3040, L"Granularity Settings", 1, false},
        {L"includeMaterials", L"true", 4010, L"Material Settings", 3, false},
        {L"collectTextures", L"true", 4020, L"Texture Settings", 4, false},
        {L"createTextureAtlases", L"false", 4030, L"Texture Settings", 4, false},
        {L"maxAtlasDim", L"11", 4040, L"Texture Settings", 4, false},
        {L"atlasAddWrapBorder", L"true", 4060, L"Texture Settings", 4, false},
        {L"vertexNormals", L"SET_MISSING", 5020, L"Geometry Settings", 2, false},
        {L"normalsIndexing", L"INDEXED", 5030, L"Geometry Settings", 2, false},
        {L"textureCoordinates", L"ALL", 5040, L"Geometry Settings", 2, false},
        {L"writeLog", L"false", 7005, L"Advanced Settings", 5, false},
        {L"localOffset", L"NONE", 7010, L"Geometry Settings", 2, false},
        {L"globalOffset", L"0,0,0", 7020, L"Geometry Settings", 2, false},
        {L"fileType", L"BINARY", 7030, L"Advanced Settings", 5, false},
        {L"embedTextures", L"false", 7050, L"Advanced Settings", 5, false},
        {L"shapeNameDelimiter", L"_", 7060, L"Advanced Settings", 5, false},
        {L"existingFiles", L"OVERWRITE", 7100, L"Advanced Settings", 5, false},
        {L"vertexPrecision", L"0.001", 9010, L"Geometry Settings", 2, false},
        {L"normalPrecision", L"0.001", 9020, L"Geometry Settings", 2, false},
        {L"texcoordPrecision", L"0.0001", 9030, L"Geometry Settings", 2, false},
        {L"mergeVertices", L"true", 9040, L"Geometry Settings", 2, false},
        {L"mergeNormals", L"true", 9050, L"Geometry Settings", 2, false},
        {L"mergeTexcoords", L"true", 9060, L"Geometry Settings", 2, false},
        {L"triangulateMeshes", L"false", 9070, L"Geometry Settings", 2, false},
        {L"facesWithHoles", L"TRIANGULATE_FACES_WITH_HOLES", 9080, L"Geometry Settings", 2, false},
    };
    return rows;
}

TEST(FBXEncoderInfo, IdentityAndThe36OptionsWithTheirAnnotations) {
    const common::EncoderInfoPtr info = common::createFBXEncoderInfo();
    EXPECT_STREQ(info->getID(), FBX_ID);
    EXPECT_STREQ(info->getName(), L"Autodesk FBX");
    EXPECT_STREQ(info->getDescription(), L"Encodes geometry into the Autodesk Filmbox (FBX) format.");
    EXPECT_STREQ(info->getExtensions(), L".fbx;");
    EXPECT_EQ(info->getType(), gnr::CT_GEOMETRY);
    std::size_t attributeCount = 0;
    info->getInitialShapeAttributeKeys(&attributeCount);
    // The encoder asks for no attributes of the initial shapes.
    EXPECT_EQ(attributeCount, 0u);

    std::size_t count = 0;
    const wchar_t* const* keys = info->getDefaultOptionKeys(&count);
    // Equal counts here, together with the search for each row's key below, show that info and
    // table hold the same keys. A new option therefore needs a row as well as new counts.
    ASSERT_EQ(count, 36u);
    ASSERT_EQ(infoRows().size(), 36u);
    // An empty request makes validation fill in every default, so the values are checked as an
    // encoder would receive them.
    const Owned<gnr::AttributeMapBuilder> empty(gnr::AttributeMapBuilder::create());
    const Owned<const gnr::AttributeMap> request(empty->createAttributeMap());
    const gnr::AttributeMap* validated = nullptr;
    ASSERT_EQ(info->createValidatedOptionsAndStates(request.get(), &validated), gnr::STATUS_OK);
    // The map arrives through a raw out pointer and is taken into ownership after the status has
    // been asserted.
    const Owned<const gnr::AttributeMap> defaults(validated);
    const std::set<std::wstring> keySet(keys, keys + count);
    for (const InfoRow& row : infoRows()) {
        SCOPED_TRACE(util::toUTF8FromUTF16(row.key));
        EXPECT_EQ(keySet.count(row.key), 1u);
        // The offset is an array of three numbers, so it is read as such and its text in the table
        // is not compared.
        if (std::wcscmp(row.key, L"globalOffset") == 0) {
            std::size_t n = 0;
            const double* values = defaults->getFloatArray(row.key, &n);
            ASSERT_EQ(n, 3u);
            EXPECT_EQ(values[0] + values[1] + values[2], 0.0);
            EXPECT_NE(annotation(*info, row.key, L"@Point3D"), nullptr);
        } else {
            EXPECT_EQ(valueText(*defaults, row.key), row.value);
        }
        const gnr::Annotation* order = annotation(*info, row.key, L"@Order");
        // Asserted and not merely expected, since the next statement dereferences the pointer.
        ASSERT_NE(order, nullptr);
        EXPECT_DOUBLE_EQ(order->getArgument(0)->getFloat(), row.order);
        const gnr::Annotation* group = annotation(*info, row.key, L"@Group");
        ASSERT_NE(group, nullptr);
        ASSERT_EQ(group->getArgumentCount(), 2u);
        EXPECT_STREQ(group->getArgument(0)->getStr(), row.group);
        EXPECT_EQ(group->getArgument(1)->getFloat(), row.groupOrder);
        EXPECT_EQ(annotation(*info, row.key, L"@Hidden") != nullptr, row.hidden);
        // For most rows it is enough that label and description exist. The exact wording is
        // compared further down for a few of them.
        EXPECT_NE(textArgument(*info, row.key, L"@Label"), L"<none>");
        EXPECT_NE(textArgument(*info, row.key, L"@Description"), L"<none>");
    }

    // The expected texts fix the order of the enumerants too, so reordering them in the info shows
    // up here.
    EXPECT_EQ(range(*info, L"maxAtlasDim"), L"4.000000..16.000000");
    EXPECT_EQ(range(*info, L"vertexPrecision"), L"0.000010..1.000000");
    EXPECT_EQ(range(*info, L"fileType"), L"TEXT=Text|BINARY=Binary");
    EXPECT_EQ(range(*info, L"normalsIndexing"), L"INDEXED=Allow shared normals|SEPARATED=Force separated normals");
    EXPECT_EQ(range(*info, L"meshGranularity"),
              L"AS_GENERATED=Do not merge any meshes|PER_MATERIAL=Merge meshes by material|INSTANCED=Reuse asset "
              L"instances, merge generated meshes by material");
    EXPECT_EQ(range(*info, L"facesWithHoles"),
              L"PASS=Write as holes|TRIANGULATE_FACES_WITH_HOLES=Triangulate faces with holes|DISCARD_HOLES=Discard "
              L"holes|CONVERT_HOLES_TO_FACES=Convert holes to faces");
    EXPECT_EQ(range(*info, L"textureCoordinates"),
              L"NONE=Do not write any UVs|FIRST=Only write first layer of UVs|ALL=Write all UV layers");
    EXPECT_EQ(range(*info, L"existingFiles"), L"OVERWRITE=Overwrite existing files|SKIP=Skip existing files");
    EXPECT_EQ(range(*info, L"memoryBudget"), L"");

    // The encoder's own texts, and one shared text each for a few rows.
    const std::map<std::wstring, std::pair<std::wstring, std::wstring>> texts = {
        {L"tempPath", {L"Temp Path", L"Path for temporary files."}},
        {L"normalsIndexing", {L"Normals Indexing", L"Choose indexed (shared) or separated normals per face vertex."}},
        {L"fileType", {L"File Type", L"Specifies geometry file type."}},
        {L"embedTextures", {L"Embed Textures", L"Embeds the textures inside the binary FBX file."}},
        {L"errorFallback",
         {L"Error Fallback",
          L"Fall back to start shape geometry, if generation fails. Else, ignore failed start shapes."}},
        {L"outputPath", {L"Output Path", L"Path to the output location."}},
        {L"vertexPrecision", {L"Vertex Precision", L"Specifies the minimal distance between vertices."}},
    };
    // The @Label is compared with the first text of a pair and the @Description with the second.
    for (const auto& [key, text] : texts) {
        EXPECT_EQ(textArgument(*info, key.c_str(), L"@Label"), text.first);
        EXPECT_EQ(textArgument(*info, key.c_str(), L"@Description"), text.second);
    }
}

TEST(FBXEncoderInfo, TheTwoHalvesMakeTheInfosOptionSet) {
    // setFBXEncoderDefaults writes from "author" on; annotateFBXEncoderOptions all but "errorFallback".
    Owned<gnr::AttributeMapBuilder> builder(gnr::AttributeMapBuilder::create());
    // Writes straight into the builder with no validation in between, so the map holds exactly
    // what this function sets.
    setFBXEncoderDefaults(*builder);
    const Owned<const gnr::AttributeMap> defaults(builder->createAttributeMap());
    std::size_t count = 0;
    const wchar_t* const* keys = defaults->getKeys(&count);
    // 36 options less the five checked below, which this half leaves to the other code that builds
    // the info.
    ASSERT_EQ(count, 31u);
    const std::set<std::wstring> keySet(keys, keys + count);
    EXPECT_EQ(keySet.count(L"author"), 1u);
    EXPECT_EQ(keySet.count(L"facesWithHoles"), 1u);
    for (const wchar_t* own :
         {L"errorFallback", L"applicationName", L"applicationVersion", L"applicationString", L"applicationVendor"})
        EXPECT_EQ(keySet.count(own), 0u) << util::toUTF8FromUTF16(own);
    // 36 options less "errorFallback". That one comes first in the info, so the annotated rows
    // begin with the option after it.
    EXPECT_EQ(fbx::annotatedRows().size(), 35u);
    EXPECT_EQ(fbx::annotatedRows().front().key, L"applicationName");
}

// An edit of the empty request and its outcome. The values name just the options of interest,
// whereas the disabled list is complete: an option of the state table that is not in it must be
// enabled.
struct ValidationCase {
    const char* what;
    OptionEdit edit;
    std::map<std::wstring, std::wstring> values; // validated values as text
    std::wstring disabled;                       // the disabled options of the 13 rows, in row order, joined by " "
};

// The order matters: the list of disabled options is joined in this order and compared as one
// text. Moving an entry changes the expected texts of the cases.
const wchar_t* const STATE_KEYS[] = {
    L"memoryBudget",       L"localOffset",       L"mergeNormals",    L"mergeTexcoords",       L"vertexPrecision",
    L"normalPrecision",    L"texcoordPrecision", L"collectTextures", L"createTextureAtlases", L"maxAtlasDim",
    L"atlasAddWrapBorder", L"embedTextures",     L"facesWithHoles"};

TEST(FBXEncoderOptionsValidator, CompletesTheOptionsAndSetsTheirStates) {
    if (!fbxtest::installFactory())
        GTEST_FAIL() << World::get().whyNotRunning();
    // Three options recur in the expected lists. localOffset is disabled because the default
    // granularity is the memory budget; maxAtlasDim and atlasAddWrapBorder are disabled because
    // atlases are off by default.
    const ValidationCase cases[] = {
        {"defaults",
         {},
         {{L"localOffset", L"NONE"}, {L"collectTextures", L"true"}, {L"maxAtlasDim", L"11"}},
         L"localOffset maxAtlasDim atlasAddWrapBorder"},
        {"embedding turns collecting and atlases off",
         [](gnr::AttributeMapBuilder& b) {
             // Embedding wins over a request for atlases. Both texture options are stored as false
             // as well as disabled, and the two atlas details follow them.
             b.setBool(L"embedTextures", true);
             b.setBool(L"createTextureAtlases", true);
         },
         {{L"collectTextures", L"false"}, {L"createTextureAtlases", L"false"}},
         L"localOffset collectTextures createTextureAtlases maxAtlasDim atlasAddWrapBorder"},
        {"local offset kept for start shapes only, budget then off",
         [](gnr::AttributeMapBuilder& b) {
             // One file per start shape is what permits a local offset and makes the memory budget
             // meaningless. Atlases are turned on here so that their details are enabled and the
             // budget is the one option left in the list.
             b.setString(L"fileGranularity", L"START_SHAPE");
             b.setString(L"localOffset", L"SHAPE_CENTROID");
             b.setBool(L"createTextureAtlases", true);
         },
         {{L"localOffset", L"SHAPE_CENTROID"}, {L"fileGranularity", L"START_SHAPE"}},
         L"memoryBudget"},
        {"local offset reset for a memory budget",
         [](gnr::AttributeMapBuilder& b) { b.setString(L"localOffset", L"MODEL_CENTROID"); },
         {{L"localOffset", L"NONE"}},
         L"localOffset maxAtlasDim atlasAddWrapBorder"},
        {"clamped precisions and atlas size",
         [](gnr::AttributeMapBuilder& b) {
             // Values outside the range move to its nearest limit: 0 becomes 0.00001, 5 becomes 1
             // and 40 becomes 16. The untouched texture coordinate precision keeps its default of
             // 0.0001.
             b.setFloat(L"vertexPrecision", 0);
             b.setFloat(L"normalPrecision", 5);
             b.setInt(L"maxAtlasDim", 40);
         },
         {{L"vertexPrecision", L"1e-05"},
          {L"normalPrecision", L"1"},
          {L"maxAtlasDim", L"16"},
          {L"texcoordPrecision", L"0.0001"}},
         L"localOffset maxAtlasDim atlasAddWrapBorder"},
        {"unknown enumerants stored as their fallbacks",
         [](gnr::AttributeMapBuilder& b) {
             // Enumerants are compared with their case, so "pass" is not PASS and falls back like
             // an invented word or an empty string. The fallback is written into the options, so
             // later readers see a known value.
             b.setString(L"vertexNormals", L"SOMETIMES");
             b.setString(L"facesWithHoles", L"pass");
             b.setString(L"fileType", L"ZIP");
             b.setString(L"meshGranularity", L"");
         },
         {{L"vertexNormals", L"SET_MISSING"},
          {L"facesWithHoles", L"TRIANGULATE_FACES_WITH_HOLES"},
          {L"fileType", L"BINARY"},
          {L"meshGranularity", L"INSTANCED"},
          {L"normalsIndexing", L"INDEXED"},
          {L"textureCoordinates", L"ALL"},
          {L"existingFiles", L"OVERWRITE"}},
         L"localOffset maxAtlasDim atlasAddWrapBorder"},
        {"illegal base name legalised",
         [](gnr::AttributeMapBuilder& b) { b.setString(L"baseName", L"a/b:c"); },
         {{L"baseName", L"a_b_c"}},
         L"localOffset maxAtlasDim atlasAddWrapBorder"},
        {"no normals, no UVs, text, no merging, triangulated",
         [](gnr::AttributeMapBuilder& b) {
             // Five edits with separate effects. No normals disables their merging and precision,
             // and no UVs does the same for texture coordinates. Text output disables embedding,
             // unmerged vertices disable the vertex precision, and triangulation disables the
             // choice for faces with holes.
             b.setString(L"vertexNormals", L"NONE");
             b.setString(L"textureCoordinates", L"NONE");
             b.setString(L"fileType", L"TEXT");
             b.setBool(L"mergeVertices", false);
             b.setBool(L"triangulateMeshes", true);
         },
         {{L"fileType", L"TEXT"}},
         L"localOffset mergeNormals mergeTexcoords vertexPrecision normalPrecision texcoordPrecision maxAtlasDim "
         L"atlasAddWrapBorder embedTextures facesWithHoles"},
        {"no materials, merges off, atlases on",
         [](gnr::AttributeMapBuilder& b) {
             // Without materials collecting and atlases are disabled, and so are the atlas details
             // even though atlases were asked for. Switching a merge off disables its precision,
             // but the merge option itself stays enabled so that it can be switched on again.
             b.setBool(L"includeMaterials", false);
             b.setBool(L"mergeNormals", false);
             b.setBool(L"mergeTexcoords", false);
             b.setBool(L"createTextureAtlases", true);
         },
         {},
         L"localOffset normalPrecision texcoordPrecision collectTextures createTextureAtlases maxAtlasDim "
         L"atlasAddWrapBorder"},
        {"atlases on with collecting",
         [](gnr::AttributeMapBuilder& b) { b.setBool(L"createTextureAtlases", true); },
         {},
         L"localOffset"},
    };
    for (const ValidationCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Filled by the validation next to the options; it maps option keys to the words ENABLED
        // and DISABLED.
        Owned<const gnr::AttributeMap> states;
        const auto options = validatedOptions(FBX_ID, c.edit, &states);
        ASSERT_NE(options, nullptr);
        for (const auto& [key, value] : c.values)
            EXPECT_EQ(valueText(*options, key.c_str()), value) << util::toUTF8FromUTF16(key);
        ASSERT_NE(states, nullptr);
        std::wstring disabled;
        for (const wchar_t* key : STATE_KEYS) {
            // The type is asserted before the text is read, so an option without a state stops the
            // case with its name.
            ASSERT_EQ(states->getType(key), gnr::Attributable::PT_STRING) << util::toUTF8FromUTF16(key);
            const std::wstring state = states->getString(key);
            // DISABLED is collected and anything else must be ENABLED, so a third word would be
            // reported. The space is put before a name only when the list has an entry already.
            if (state == L"DISABLED")
                disabled += (disabled.empty() ? L"" : L" ") + std::wstring(key);
            else
                EXPECT_EQ(state, L"ENABLED");
        }
        EXPECT_EQ(disabled, c.disabled);
    }
}

// The context is given option maps that have not been through the validator, so it has to cope by
// itself with absent, mistyped and out of range values.
TEST(FBXEncoderContext, ReadsOptionsWithTheirFallbacks) {
    if (!fbxtest::installFactory())
        GTEST_FAIL() << World::get().whyNotRunning();
    // Must live to the end of the test, because the case of an existing temporary path needs the
    // directory on disk.
    gnrtest::TempDir dir;
    const std::wstring existing = dir.path().wstring();
    // An edit of an empty option map and the checks on the context that has read it.
    struct Case {
        const char* what;
        OptionEdit edit;
        std::function<void(const FBXEncoderContext&)> check;
    };
    const Case cases[] = {
        {"absent options",
         {},
         [&](const FBXEncoderContext& c) {
             // With nothing set the context falls back to the same values that the info publishes
             // as defaults, so the two places have to be changed together.
             EXPECT_EQ(c.options.vertexNormals, fbx::NORMALS_SET_MISSING);
             EXPECT_EQ(c.options.facesWithHoles, fbx::TRIANGULATE_FACES_WITH_HOLES);
             EXPECT_EQ(c.options.meshGranularity, fbx::INSTANCED);
             EXPECT_EQ(c.options.fileType, fbx::BINARY);
             EXPECT_EQ(c.options.memoryBudget, 500);
             EXPECT_EQ(c.options.baseName, L"base_name");
             EXPECT_FALSE(c.namePreparator.asciiMode());
             // The counters and flags of a context that has not written anything yet.
             EXPECT_TRUE(c.nothingPending);
             EXPECT_EQ(c.fileCounter, 0);
             EXPECT_NE(c.preparator, nullptr);
             EXPECT_EQ(c.options.tempPath, L"");
         }},
        {"atlas size 3", [](gnr::AttributeMapBuilder& b) { b.setInt(L"maxAtlasDim", 3); },
         [](const FBXEncoderContext& c) { EXPECT_EQ(c.options.maxAtlasDim, 4); }},
        {"atlas size 17", [](gnr::AttributeMapBuilder& b) { b.setInt(L"maxAtlasDim", 17); },
         [](const FBXEncoderContext& c) { EXPECT_EQ(c.options.maxAtlasDim, 16); }},
        {"precision 0", [](gnr::AttributeMapBuilder& b) { b.setFloat(L"vertexPrecision", 0); },
         [](const FBXEncoderContext& c) { EXPECT_EQ(c.options.vertexPrecision, 1e-5); }},
        {"precision 5", [](gnr::AttributeMapBuilder& b) { b.setFloat(L"vertexPrecision", 5); },
         [](const FBXEncoderContext& c) { EXPECT_EQ(c.options.vertexPrecision, 1.0); }},
        {"offset of two values",
         [](gnr::AttributeMapBuilder& b) {
             // An array of the wrong length is dropped as a whole: the result is 0, 0, 0 and not
             // 4, 5, 0.
             const double two[] = {4, 5};
             b.setFloatArray(L"globalOffset", two, 2);
         },
         [](const FBXEncoderContext& c) {
             EXPECT_EQ(c.options.globalOffset, (common::Point3{0, 0, 0}));
         }},
        {"offset of three values",
         [](gnr::AttributeMapBuilder& b) {
             // The counterpart with the full length, whose values are taken in order as x, y and
             // z.
             const double three[] = {4, 5, 6};
             b.setFloatArray(L"globalOffset", three, 3);
         },
         [](const FBXEncoderContext& c) {
             EXPECT_EQ(c.options.globalOffset, (common::Point3{4, 5, 6}));
         }},
        {"text switches embedding off and ASCII names on",
         [](gnr::AttributeMapBuilder& b) {
             // Embedding is asked for and still ends up off, because the file type decides. The
             // same choice puts the name preparator into its ASCII mode.
             b.setString(L"fileType", L"TEXT");
             b.setBool(L"embedTextures", true);
         },
         [](const FBXEncoderContext& c) {
             EXPECT_FALSE(c.options.embedTextures);
             EXPECT_TRUE(c.namePreparator.asciiMode());
         }},
        {"binary keeps embedding", [](gnr::AttributeMapBuilder& b) { b.setBool(L"embedTextures", true); },
         [](const FBXEncoderContext& c) {
             EXPECT_TRUE(c.options.embedTextures);
             EXPECT_FALSE(c.namePreparator.asciiMode());
         }},
        {"missing temp path",
         [](gnr::AttributeMapBuilder& b) {
             // A temporary path that does not exist is replaced by the output path. With neither
             // set it stays empty, as in the case of absent options.
             b.setString(L"tempPath", L"/nonexistent/gnr/temp");
             b.setString(L"outputPath", L"/out");
         },
         [](const FBXEncoderContext& c) { EXPECT_EQ(c.options.tempPath, L"/out"); }},
        {"existing temp path",
         [&](gnr::AttributeMapBuilder& b) {
             // The output path is set here too, to show that an existing temporary path takes
             // precedence over it.
             b.setString(L"tempPath", existing.c_str());
             b.setString(L"outputPath", L"/out");
         },
         [&](const FBXEncoderContext& c) { EXPECT_EQ(c.options.tempPath, existing); }},
        {"mistyped values",
         [](gnr::AttributeMapBuilder& b) {
             // The first three values have the wrong type and are not converted: the text "12"
             // does not become a budget of 12, and the number 1 does not switch the log on. The
             // last two are of the right type and show that the options beside them are still
             // read.
             b.setString(L"memoryBudget", L"12");
             b.setInt(L"fileGranularity", 1);
             b.setFloat(L"writeLog", 1);
             b.setString(L"existingFiles", L"SKIP");
             b.setString(L"applicationName", L"Ärger");
         },
         [](const FBXEncoderContext& c) {
             EXPECT_EQ(c.options.memoryBudget, 500);
             EXPECT_EQ(c.options.fileGranularity, fbx::MEMORY_BUDGET);
             EXPECT_FALSE(c.options.writeLog);
             EXPECT_TRUE(c.skipExisting);
             // The name is kept as UTF-8, in which the first letter takes the two bytes C3 84. The
             // escape ends before the r, as that is no hexadecimal digit.
             EXPECT_EQ(c.applicationName, "\xC3\x84rger");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Owned<gnr::AttributeMapBuilder> builder(gnr::AttributeMapBuilder::create());
        // The case of absent options has no edit, and calling an empty std::function would throw.
        if (c.edit)
            c.edit(*builder);
        const Owned<const gnr::AttributeMap> options(builder->createAttributeMap());
        // Each case gets a new context, so a field left over from an earlier one cannot pass for a
        // fallback.
        FBXEncoderContext context;
        context.readOptions(options.get());
        c.check(context);
    }
}

// Checks names for their kind and mode: an empty name gets the default of its kind, and characters
// that are not allowed become underscores.
TEST(FBXNamePreparator, DefaultNamesAndTextModeReplacements) {
    struct Case {
        bool ascii;
        // Selects the default name and the set of replaced characters. The empty names in the
        // table show 0 as material, 1 as mesh, 2 as shape, 3 as node and 4 as texture.
        std::uint32_t kind;
        const wchar_t* name;
        const wchar_t* legal;
    };
    // In text mode the kinds 0, 3 and 4 lose percent signs, quotes, tabs or line breaks, one
    // underscore for each character: "a%b\"c" becomes "a_b_c". Outside text mode the kinds 0 and 3
    // keep such names as they are. Kind 5 does not depend on the mode: the double quote is
    // replaced and the percent sign stays, which gives "a%b_c" both times.
    const Case cases[] = {
        {false, 3, L"", L"node"},         {true, 3, L"", L"node"},          {false, 0, L"", L"material"},
        {false, 1, L"", L"mesh"},         {false, 2, L"", L"shape"},        {false, 4, L"", L"texture"},
        {true, 0, L"a%b\"c", L"a_b_c"},   {true, 4, L"a%b\"c", L"a_b_c"},   {true, 3, L"t\ta\nb\rc'd", L"t_a_b_c_d"},
        {false, 0, L"a%b\"c", L"a%b\"c"}, {false, 3, L"t\ta'b", L"t\ta'b"}, {true, 5, L"a%b\"c", L"a%b_c"},
        {false, 5, L"a%b\"c", L"a%b_c"},
    };
    for (const Case& c : cases) {
        // A new preparator for each row, so that no mode or name from an earlier row has an
        // effect.
        FBXNamePreparator preparator;
        preparator.setAsciiMode(c.ascii);
        std::wstring name = c.name;
        // The name is changed in place, hence the copy from the table.
        preparator.legalize(name, c.kind);
        EXPECT_EQ(name, c.legal) << c.ascii << " " << c.kind << " " << util::toUTF8FromUTF16(c.name);
    }
}

} // namespace
