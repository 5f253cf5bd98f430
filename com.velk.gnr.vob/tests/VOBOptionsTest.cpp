// The VOB encoder's option table on an info built as its factory builds it: defaults, annotations,
// the validator (through the info and directly) and the writer settings.
#include "VOBOptions.h"
#include "VOBOptionsValidator.h"
#include "VOBWriterSettings.h"

#include "common/EncoderUtils.h"

#include "gnr/AttributeMapBuilder.h"
#include "gnr/EncoderInfo.h"
#include "gnrtest/NullCallbacks.h"
#include "gnrtest/OwnedObject.h"
#include "gnrx/EncodeOptionsAnnotator.h"
#include "gnrx/EncoderInfoBuilder.h"
#include "gnrx/OptionStates.h"
#include "gnrx/StatusException.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

namespace {

using Builder = gnrtest::Owned<gnr::AttributeMapBuilder>;
using Map = gnrtest::Owned<const gnr::AttributeMap>;
using Info = gnrtest::Owned<const gnr::EncoderInfo>;
using P = gnr::Attributable;
using Fill = std::function<void(gnr::AttributeMapBuilder&)>;

// Runs fill on a fresh builder and hands back the finished map with its ownership. An empty fill
// gives a map without keys, used below to bring out defaults and fallbacks.
Map mapOf(const Fill& fill) {
    const Builder builder(gnr::AttributeMapBuilder::create());
    fill(*builder);
    return Map(builder->createAttributeMap());
}

// Row 1 by the factory, then the two table functions, then the validator.
Info makeInfo() {
    gnrx::EncoderInfoBuilder info;
    info.setType(gnr::CT_GEOMETRY);
    info.setID(VOB_ENCODER_ID);
    const Builder defaults(gnr::AttributeMapBuilder::create());
    // Set here because the encoder's own default function is paired with it wherever a full set of
    // defaults is needed; the key then comes first in the tables below.
    defaults->setBool(common::getErrorFallbackKey().c_str(), true);
    setVOBEncoderDefaultOptions(*defaults);
    info.setDefaultOptions(defaults->createAttributeMap());
    info.setValidator(std::make_shared<VOBOptionsValidator>());
    // The annotator works on the builder, so both annotate calls have to come before create().
    gnrx::EncodeOptionsAnnotator annotator(info);
    common::annotateErrorFallback(annotator);
    annotateVOBEncoderOptions(annotator);
    return Info(info.create());
}

using Value = std::variant<bool, int, double, std::wstring, std::vector<double>>;

// One expected default. The type is held against both the info and the validated map; the value
// must also agree in its variant alternative, since variants holding different alternatives are
// unequal.
struct DefaultRow {
    const wchar_t* key;
    P::PrimitiveType type;
    Value value;
};

// The rows must stay in the order of vob::VOBOptions::rows(), because the test compares them index
// by index. The literal picks the alternative: 500 is an int and 0.001 a double, so a float
// default written as 1 would not equal 1.0.
const std::vector<DefaultRow> DEFAULTS{
    {L"errorFallback", P::PT_BOOL, true},
    {L"applicationName", P::PT_STRING, L""},
    {L"applicationString", P::PT_STRING, L""},
    {L"applicationVersion", P::PT_STRING, L""},
    {L"applicationVendor", P::PT_STRING, L""},
    {L"author", P::PT_STRING, L""},
    {L"outputPath", P::PT_STRING, L""},
    {L"baseName", P::PT_STRING, L"base_name"},
    {L"fileGranularity", P::PT_STRING, L"MEMORY_BUDGET"},
    {L"memoryBudget", P::PT_INT, 500},
    {L"meshGranularity", P::PT_STRING, L"PER_MATERIAL"},
    {L"writeLog", P::PT_BOOL, false},
    {L"vertexNormals", P::PT_STRING, L"SET_MISSING"},
    {L"textureCoordinates", P::PT_STRING, L"FIRST"},
    {L"localOffset", P::PT_STRING, L"NONE"},
    {L"globalOffset", P::PT_FLOAT_ARRAY, std::vector<double>{0, 0, 0}},
    {L"vertexPrecision", P::PT_FLOAT, 0.001},
    {L"normalPrecision", P::PT_FLOAT, 0.001},
    {L"texcoordPrecision", P::PT_FLOAT, 0.0001},
    {L"mergeVertices", P::PT_BOOL, true},
    {L"mergeNormals", P::PT_BOOL, true},
    {L"mergeTexcoords", P::PT_BOOL, true},
    {L"includeMaterials", P::PT_BOOL, true},
    {L"collectTextures", P::PT_BOOL, true},
    {L"createTextureAtlases", P::PT_BOOL, false},
    {L"maxAtlasDim", P::PT_INT, 11},
    {L"atlasAddWrapBorder", P::PT_BOOL, true},
    {L"shapeNameDelimiter", P::PT_STRING, L"_"},
    {L"existingFiles", P::PT_STRING, L"OVERWRITE"},
};

// Reads a value by the type stored in the map, not by the type the caller expects, so an option
// written with the wrong type shows up as a mismatch.
Value valueOf(const gnr::AttributeMap& map, const wchar_t* key) {
    switch (map.getType(key)) {
    case P::PT_BOOL:
        return map.getBool(key);
    case P::PT_INT:
        return map.getInt(key);
    case P::PT_FLOAT:
        return map.getFloat(key);
    case P::PT_STRING:
        return std::wstring(map.getString(key));
    case P::PT_FLOAT_ARRAY: {
        std::size_t count = 0;
        const double* items = map.getFloatArray(key, &count);
        // Copies the items, so the result does not depend on the life of the map.
        return std::vector<double>(items, items + count);
    }
    default:
        // Any other type ends up as a plain false, which differs from every expected number,
        // string or array.
        return false;
    }
}

TEST(VOBOptionTable, DefaultsHoldTheTwentyNineKeysWithTheirTypesAndValues) {
    const Info info = makeInfo();
    ASSERT_NE(info.get(), nullptr);
    std::size_t count = 0;
    const wchar_t* const* keys = info->getDefaultOptionKeys(&count);
    std::set<std::wstring> expected;
    for (const DefaultRow& row : DEFAULTS)
        expected.insert(row.key);
    // Compared as sets, so a missing or an extra key fails whatever the order; the order is
    // checked against the option table further down.
    EXPECT_EQ(std::set<std::wstring>(keys, keys + count), expected);
    // Has to stop the test on a mismatch, as the loop below indexes the table with the positions
    // of DEFAULTS.
    ASSERT_EQ(vob::VOBOptions::rows().size(), DEFAULTS.size());

    // Nothing is given, so every value in the validated map comes from the defaults after the
    // validator has run over them: the defaults must pass through it unchanged.
    const Map empty = mapOf([](gnr::AttributeMapBuilder&) {});
    const gnr::AttributeMap* validated = nullptr;
    ASSERT_EQ(info->createValidatedOptionsAndStates(empty.get(), &validated), gnr::STATUS_OK);
    const Map defaults(validated);
    for (std::size_t i = 0; i < DEFAULTS.size(); ++i) {
        const DefaultRow& row = DEFAULTS[i];
        // Narrows the key character by character for the trace, which is enough as the keys are
        // plain ASCII.
        SCOPED_TRACE(std::string(row.key, row.key + std::wcslen(row.key)));
        EXPECT_EQ(vob::VOBOptions::rows()[i].key, row.key); // table order
        EXPECT_EQ(info->getOptionType(row.key), row.type);
        EXPECT_EQ(defaults->getType(row.key), row.type);
        EXPECT_EQ(valueOf(*defaults, row.key), row.value);
    }
}

// Keeps the order of the annotation index, which the test of the names relies on.
std::vector<const gnr::Annotation*> annotationsOf(const gnr::EncoderInfo& info, const wchar_t* key) {
    std::vector<const gnr::Annotation*> result;
    for (std::size_t i = 0; i < info.getAnnotationCount(key); ++i)
        result.push_back(info.getAnnotation(key, i));
    return result;
}

// Returns the first annotation of that name, or null if the option has none, as with @Range on an
// option that is neither an enumeration nor limited.
const gnr::Annotation* findAnnotation(const gnr::EncoderInfo& info, const wchar_t* key, const wchar_t* name) {
    for (const gnr::Annotation* a : annotationsOf(info, key))
        if (std::wcscmp(a->getName(), name) == 0)
            return a;
    return nullptr;
}

using Enumerants = std::vector<std::pair<std::wstring, std::wstring>>;

// Expected annotations of one option. Enumerants and range both end up in a @Range annotation, so
// a row fills at most one of them.
struct AnnotationRow {
    const wchar_t* key;
    const wchar_t* group;
    // Second argument of @Group; it places the group among the groups, while order below places
    // the option by its @Order.
    double groupOrder;
    double order;
    // Pairs of the enumerant's key and its description, in the order of the arguments of @Range.
    Enumerants enumerants;
    std::optional<std::pair<double, double>> range;
    bool point3d;
    bool hidden;
};

const wchar_t* const GENERAL = L"General Settings";
const wchar_t* const GRANULARITY = L"Granularity Settings";
const wchar_t* const GEOMETRY = L"Geometry Settings";
const wchar_t* const MATERIAL = L"Material Settings";
const wchar_t* const TEXTURE = L"Texture Settings";
const wchar_t* const ADVANCED = L"Advanced Settings";
const auto NO_RANGE = std::nullopt;
// Lower and upper limit shown for the three precisions; the validator and the writer settings
// clamp to the same two values.
const std::pair<double, double> PRECISION{0.00001, 1.0};

// Each row is looked up by its key, so the order of the rows is not itself checked. What is
// checked in order are the annotations within one option and the enumerants within one @Range.
const std::vector<AnnotationRow> ANNOTATIONS{
    {L"errorFallback", GENERAL, 0, 1020, {}, NO_RANGE, false, true},
    {L"applicationName", GENERAL, 0, 0.101, {}, NO_RANGE, false, true},
    {L"applicationString", GENERAL, 0, 0.103, {}, NO_RANGE, false, true},
    {L"applicationVersion", GENERAL, 0, 0.102, {}, NO_RANGE, false, true},
    {L"applicationVendor", GENERAL, 0, 0.104, {}, NO_RANGE, false, true},
    {L"author", GENERAL, 0, 0.11, {}, NO_RANGE, false, true},
    {L"outputPath", GENERAL, 0, 0.201, {}, NO_RANGE, false, false},
    {L"baseName", GENERAL, 0, 1010, {}, NO_RANGE, false, false},
    {L"fileGranularity",
     GRANULARITY,
     1,
     3010,
     {{L"MEMORY_BUDGET", L"One file as long as Memory Budget is not exceeded"},
      {L"START_SHAPE", L"One file per start shape"}},
     NO_RANGE,
     false,
     false},
    {L"memoryBudget", GRANULARITY, 1, 3020, {}, NO_RANGE, false, false},
    {L"meshGranularity",
     GRANULARITY,
     1,
     3040,
     {{L"AS_GENERATED", L"Do not merge any meshes"}, {L"PER_MATERIAL", L"Merge meshes by material"}},
     NO_RANGE,
     false,
     false},
    {L"writeLog", ADVANCED, 5, 7005, {}, NO_RANGE, false, false},
    {L"vertexNormals",
     GEOMETRY,
     2,
     5020,
     {{L"SET_MISSING", L"Write face normal if vertex normal is missing"}, {L"SET_ALL", L"Always write face normal"}},
     NO_RANGE,
     false,
     false},
    {L"textureCoordinates",
     GEOMETRY,
     2,
     5040,
     {{L"NONE", L"Do not write any UVs"}, {L"FIRST", L"Only write first layer of UVs"}},
     NO_RANGE,
     false,
     false},
    {L"localOffset",
     GEOMETRY,
     2,
     7010,
     {{L"NONE", L"None"},
      {L"MODEL_CENTROID", L"Model Centroid"},
      {L"MODEL_CENTROID_BOTTOM", L"Model Centroid Bottom"},
      {L"SHAPE_CENTROID", L"Shape Centroid"},
      {L"SHAPE_CENTROID_BOTTOM", L"Shape Centroid Bottom"}},
     NO_RANGE,
     false,
     false},
    {L"globalOffset", GEOMETRY, 2, 7020, {}, NO_RANGE, true, false},
    {L"vertexPrecision", GEOMETRY, 2, 9010, {}, PRECISION, false, false},
    {L"normalPrecision", GEOMETRY, 2, 9020, {}, PRECISION, false, false},
    {L"texcoordPrecision", GEOMETRY, 2, 9030, {}, PRECISION, false, false},
    {L"mergeVertices", GEOMETRY, 2, 9040, {}, NO_RANGE, false, false},
    {L"mergeNormals", GEOMETRY, 2, 9050, {}, NO_RANGE, false, false},
    {L"mergeTexcoords", GEOMETRY, 2, 9060, {}, NO_RANGE, false, false},
    {L"includeMaterials", MATERIAL, 3, 4010, {}, NO_RANGE, false, false},
    {L"collectTextures", TEXTURE, 4, 4020, {}, NO_RANGE, false, false},
    {L"createTextureAtlases", TEXTURE, 4, 4030, {}, NO_RANGE, false, false},
    {L"maxAtlasDim", TEXTURE, 4, 4040, {}, std::pair<double, double>{4, 16}, false, false},
    {L"atlasAddWrapBorder", TEXTURE, 4, 4060, {}, NO_RANGE, false, false},
    {L"shapeNameDelimiter", ADVANCED, 5, 7060, {}, NO_RANGE, false, false},
    {L"existingFiles",
     ADVANCED,
     5,
     7100,
     {{L"OVERWRITE", L"Overwrite existing files"}, {L"SKIP", L"Skip existing files"}},
     NO_RANGE,
     false,
     false},
};

TEST(VOBOptionTable, AnnotationsInCallOrderWithReducedEnumerationsRangesAndFlags) {
    const Info info = makeInfo();
    ASSERT_EQ(ANNOTATIONS.size(), 29u);
    for (const AnnotationRow& row : ANNOTATIONS) {
        SCOPED_TRACE(std::string(row.key, row.key + std::wcslen(row.key)));
        // These four are expected on each option and in this order; the optional ones follow as
        // @Range, @Point3D, @Hidden. The vectors are compared whole, so an additional or swapped
        // annotation fails.
        std::vector<std::wstring> expectedNames{L"@Label", L"@Description", L"@Order", L"@Group"};
        if (!row.enumerants.empty() || row.range)
            expectedNames.emplace_back(L"@Range");
        if (row.point3d)
            expectedNames.emplace_back(L"@Point3D");
        if (row.hidden)
            expectedNames.emplace_back(L"@Hidden");
        std::vector<std::wstring> names;
        for (const gnr::Annotation* a : annotationsOf(*info, row.key))
            names.emplace_back(a->getName());
        EXPECT_EQ(names, expectedNames);

        // Options with shared texts must show exactly those; for the others the label is null
        // here, and it is enough that label and description are not empty.
        const common::SharedOptionTexts texts = common::findSharedOptionTexts(row.key);
        const gnr::Annotation* label = findAnnotation(*info, row.key, L"@Label");
        const gnr::Annotation* description = findAnnotation(*info, row.key, L"@Description");
        ASSERT_TRUE(label && description);
        EXPECT_STRNE(label->getArgument(0)->getStr(), L"");
        EXPECT_STRNE(description->getArgument(0)->getStr(), L"");
        if (texts.label != nullptr) {
            EXPECT_STREQ(label->getArgument(0)->getStr(), texts.label);
            EXPECT_STREQ(description->getArgument(0)->getStr(), texts.description);
        }
        EXPECT_EQ(findAnnotation(*info, row.key, L"@Order")->getArgument(0)->getFloat(), row.order);
        const gnr::Annotation* group = findAnnotation(*info, row.key, L"@Group");
        ASSERT_EQ(group->getArgumentCount(), 2u);
        EXPECT_STREQ(group->getArgument(0)->getStr(), row.group);
        EXPECT_EQ(group->getArgument(1)->getFloat(), row.groupOrder);

        // Null for options without enumerants or limits, so it is used only inside the two
        // branches below.
        const gnr::Annotation* range = findAnnotation(*info, row.key, L"@Range");
        if (!row.enumerants.empty()) {
            Enumerants enumerants;
            // In an enumeration each argument carries the enumerant as its key and the description
            // as its string; a numeric range instead has two arguments, minimum and maximum.
            for (std::size_t a = 0; a < range->getArgumentCount(); ++a)
                enumerants.emplace_back(range->getArgument(a)->getKey(), range->getArgument(a)->getStr());
            EXPECT_EQ(enumerants, row.enumerants);
        } else if (row.range) {
            ASSERT_EQ(range->getArgumentCount(), 2u);
            EXPECT_EQ(range->getArgument(0)->getFloat(), row.range->first);
            EXPECT_EQ(range->getArgument(1)->getFloat(), row.range->second);
        }
    }
    // The texts the factory's row 1 and a few encoder rows show.
    EXPECT_STREQ(findAnnotation(*info, L"errorFallback", L"@Label")->getArgument(0)->getStr(), L"Error Fallback");
    EXPECT_STREQ(findAnnotation(*info, L"memoryBudget", L"@Label")->getArgument(0)->getStr(),
                 L"Memory Budget (MBytes)");
    EXPECT_STREQ(findAnnotation(*info, L"vertexPrecision", L"@Description")->getArgument(0)->getStr(),
                 L"Specifies the minimal distance between vertices.");
}

// Ids are not positions: the two vertex normal entries have the ids 2 and 3, and 0 and 1 find
// nothing. The writer settings store these ids, so renumbering them would change what a setting
// means.
TEST(VOBOptionTable, ReducedEnumerationsKeepTheSharedIds) {
    const gnrx::StringEnum& normals = getVOBVertexNormalsEnum();
    EXPECT_EQ(normals.size(), 2u);
    ASSERT_NE(normals.getCValueById(2), nullptr);
    EXPECT_STREQ(normals.getCValueById(2), L"SET_MISSING");
    EXPECT_STREQ(normals.getCValueById(3), L"SET_ALL");
    EXPECT_EQ(normals.getCValueById(0), nullptr);
    EXPECT_EQ(normals.getCValueById(1), nullptr);
    EXPECT_STREQ(getVOBMeshGranularityEnum().getCValueById(0), L"AS_GENERATED");
    EXPECT_STREQ(getVOBMeshGranularityEnum().getCValueById(1), L"PER_MATERIAL");
    // The dropped entry leaves no id behind, so looking it up gives null instead of a neighbouring
    // value.
    EXPECT_EQ(getVOBMeshGranularityEnum().getCValueById(2), nullptr);
    EXPECT_STREQ(getVOBTextureCoordinatesEnum().getCValueById(1), L"FIRST");
    EXPECT_EQ(getVOBTextureCoordinatesEnum().getCValueById(2), nullptr);
    EXPECT_EQ(&getVOBVertexNormalsEnum(), &normals); // built once
}

// Option states for direct validator calls: every declared key, ENABLED until set.
class MapStates : public gnrx::OptionStates {
public:
    // Takes the keys from the option table, so a new option is covered without a change here. The
    // vector keeps the table's order for getKeys, the map serves the lookups.
    MapStates() {
        for (const common::OptionRow& row : vob::VOBOptions::rows()) {
            mKeys.push_back(row.key);
            mStates[row.key] = ENABLED;
        }
    }
    const std::vector<std::wstring>& getKeys() const override { return mKeys; }
    // An undeclared key throws instead of counting as enabled, so a misspelt key in the validator
    // ends the test with an exception.
    State getState(const std::wstring& key) const override {
        const auto it = mStates.find(key);
        if (it == mStates.end())
            throw gnrx::StatusException(gnr::STATUS_KEY_NOT_FOUND);
        return it->second;
    }
    // Changes existing entries and never adds one, so both members keep holding the same keys as
    // after construction.
    void setState(const std::wstring& key, State state) override {
        const auto it = mStates.find(key);
        if (it == mStates.end())
            throw gnrx::StatusException(gnr::STATUS_KEY_NOT_FOUND);
        it->second = state;
    }

private:
    std::vector<std::wstring> mKeys;
    std::map<std::wstring, State> mStates;
};

// One input of the validator with its expected outcome, run by both validator tests.
struct ValidatorCase {
    const char* name;
    Fill options;
    // Expected values that differ from the defaults or are worth naming; expectWritten fills in
    // the rest.
    std::map<std::wstring, Value> written;
    // Expected disabled options. The two atlas options may be left out while atlases are off,
    // because expectedDisabled adds them.
    std::set<std::wstring> disabled;
};

// The options a case does not name keep their defaults; the states a case does not list as
// disabled are checked to be ENABLED.
const std::vector<ValidatorCase> VALIDATOR_CASES{
    {"colon", [](auto& b) { b.setString(L"baseName", L"a:b c.d"); }, {{L"baseName", L"a_b c.d"}}, {L"localOffset"}},
    {"accent", [](auto& b) { b.setString(L"baseName", L"caf\u00e9"); }, {{L"baseName", L"caf_"}}, {L"localOffset"}},
    {"leading dot",
     [](auto& b) { b.setString(L"baseName", L".hidden"); },
     {{L"baseName", L"_hidden"}},
     {L"localOffset"}},
    {"empty base name", [](auto& b) { b.setString(L"baseName", L""); }, {{L"baseName", L""}}, {L"localOffset"}},
    {"base name not a string",
     [](auto& b) { b.setInt(L"baseName", 4); },
     {{L"baseName", L"base_name"}},
     {L"localOffset"}},
    {"reduced enumerations",
     [](auto& b) {
         // INSTANCED, PASS and ALL are not in the reduced enumerations, so each falls back to its
         // default. The lower-case skip below does too, as the names are matched with their case.
         b.setString(L"meshGranularity", L"INSTANCED");
         b.setString(L"vertexNormals", L"PASS");
         b.setString(L"textureCoordinates", L"ALL");
         b.setString(L"existingFiles", L"skip");
     },
     {{L"meshGranularity", L"PER_MATERIAL"},
      {L"vertexNormals", L"SET_MISSING"},
      {L"textureCoordinates", L"FIRST"},
      {L"existingFiles", L"OVERWRITE"}},
     {L"localOffset"}},
    {"vertex normals NONE and SKIP",
     [](auto& b) {
         // NONE is no entry of the reduced vertex normals and is replaced, while SKIP is a valid
         // entry and stays.
         b.setString(L"vertexNormals", L"NONE");
         b.setString(L"existingFiles", L"SKIP");
     },
     {{L"vertexNormals", L"SET_MISSING"}, {L"existingFiles", L"SKIP"}},
     {L"localOffset"}},
    {"start shape keeps the local offset",
     [](auto& b) {
         // With one file per start shape the local offset keeps its value and stays enabled, and
         // the memory budget is disabled in its place.
         b.setString(L"fileGranularity", L"START_SHAPE");
         b.setString(L"localOffset", L"SHAPE_CENTROID");
     },
     {{L"fileGranularity", L"START_SHAPE"}, {L"localOffset", L"SHAPE_CENTROID"}},
     {L"memoryBudget"}},
    {"memory budget drops the local offset",
     [](auto& b) {
         // Under a memory budget the given offset is not just disabled but reset to NONE, so the
         // writer does not apply it.
         b.setString(L"fileGranularity", L"MEMORY_BUDGET");
         b.setString(L"localOffset", L"SHAPE_CENTROID");
     },
     {{L"fileGranularity", L"MEMORY_BUDGET"}, {L"localOffset", L"NONE"}},
     {L"localOffset"}},
    {"unknown granularity",
     [](auto& b) {
         // Two steps in a row: the lower-case name is unknown and becomes MEMORY_BUDGET, and that
         // replaced value, not the given one, then resets the local offset.
         b.setString(L"fileGranularity", L"start_shape");
         b.setString(L"localOffset", L"MODEL_CENTROID");
     },
     {{L"fileGranularity", L"MEMORY_BUDGET"}, {L"localOffset", L"NONE"}},
     {L"localOffset"}},
    {"precisions",
     [](auto& b) {
         // 0 is raised to 0.00001 and 5.0 lowered to 1.0, while 0.5 lies within the limits and is
         // kept.
         b.setFloat(L"vertexPrecision", 0);
         b.setFloat(L"normalPrecision", 5.0);
         b.setFloat(L"texcoordPrecision", 0.5);
     },
     {{L"vertexPrecision", 0.00001}, {L"normalPrecision", 1.0}, {L"texcoordPrecision", 0.5}},
     {L"localOffset"}},
    {"texcoord precision of another type",
     [](auto& b) { b.setString(L"texcoordPrecision", L"0.5"); },
     {{L"texcoordPrecision", 0.0001}},
     {L"localOffset"}},
    {"atlas dimension 2",
     [](auto& b) { b.setInt(L"maxAtlasDim", 2); },
     {{L"maxAtlasDim", 4}},
     {L"localOffset", L"maxAtlasDim", L"atlasAddWrapBorder"}},
    {"atlas dimension 20",
     [](auto& b) {
         b.setInt(L"maxAtlasDim", 20);
         // Atlases are switched on so that the atlas options stay enabled; the dimension is
         // clamped from 20 to 16 either way, as the case before shows from the lower end.
         b.setBool(L"createTextureAtlases", true);
     },
     {{L"maxAtlasDim", 16}},
     {L"localOffset"}},
    {"no materials",
     [](auto& b) {
         // Without materials all texture options are disabled, even though atlases are asked for.
         // As that flag is true, expectedDisabled adds nothing and the case must list the atlas
         // options itself.
         b.setBool(L"includeMaterials", false);
         b.setBool(L"createTextureAtlases", true);
     },
     {},
     {L"localOffset", L"collectTextures", L"createTextureAtlases", L"maxAtlasDim", L"atlasAddWrapBorder"}},
    {"no texture collection",
     [](auto& b) { b.setBool(L"collectTextures", false); },
     {},
     {L"localOffset", L"createTextureAtlases", L"maxAtlasDim", L"atlasAddWrapBorder"}},
    {"no UVs with merged texcoords",
     [](auto& b) {
         // Without UVs both the merge switch and its precision are disabled, although merging is
         // requested.
         b.setString(L"textureCoordinates", L"NONE");
         b.setBool(L"mergeTexcoords", true);
     },
     {{L"textureCoordinates", L"NONE"}},
     {L"localOffset", L"mergeTexcoords", L"texcoordPrecision"}},
    {"first UVs unmerged",
     [](auto& b) {
         // With UVs written the merge switch stays enabled, and only the precision that depends on
         // it is disabled.
         b.setString(L"textureCoordinates", L"FIRST");
         b.setBool(L"mergeTexcoords", false);
     },
     {},
     {L"localOffset", L"texcoordPrecision"}},
    {"merges off",
     [](auto& b) {
         // Each precision follows its own merge switch, so turning these two off leaves the
         // texcoord precision enabled.
         b.setBool(L"mergeVertices", false);
         b.setBool(L"mergeNormals", false);
     },
     {},
     {L"localOffset", L"vertexPrecision", L"normalPrecision"}},
};

// The default atlas states: atlases are off by default.
const std::set<std::wstring> ATLAS_OFF{L"maxAtlasDim", L"atlasAddWrapBorder"};

// Checks the options the validator may rewrite. An option that a case leaves alone must still hold
// its default, which catches a rule that changes more than it should.
void expectWritten(const gnr::AttributeMap& map, const ValidatorCase& c) {
    // Every value the case names; the rest of what the validator writes at its default.
    std::map<std::wstring, Value> expected{{L"maxAtlasDim", 11},
                                           {L"vertexPrecision", 0.001},
                                           {L"normalPrecision", 0.001},
                                           {L"texcoordPrecision", 0.0001},
                                           {L"fileGranularity", L"MEMORY_BUDGET"},
                                           {L"localOffset", L"NONE"},
                                           {L"baseName", L"base_name"}};
    // Overrides the defaults above or adds further keys, such as meshGranularity.
    for (const auto& [key, value] : c.written)
        expected[key] = value;
    for (const auto& [key, value] : expected) {
        SCOPED_TRACE(std::string(key.begin(), key.end()));
        EXPECT_EQ(valueOf(map, key.c_str()), value);
    }
}

// Joins the case's own list with the atlas options when fill leaves atlases off. The flag is read
// from a map built by fill, so each test passes the options its validator call starts from.
std::set<std::wstring> expectedDisabled(const ValidatorCase& c, const Fill& fill) {
    std::set<std::wstring> disabled = c.disabled;
    const Map probe = mapOf(fill);
    if (!probe->getBool(L"createTextureAtlases"))
        disabled.insert(ATLAS_OFF.begin(), ATLAS_OFF.end());
    return disabled;
}

// Runs the cases the way a caller of the encoder info does: partial options go in, and the
// completed, validated map and the map of states come out.
TEST(VOBOptionsValidator, ThroughTheInfo) {
    const Info info = makeInfo();
    for (const ValidatorCase& c : VALIDATOR_CASES) {
        SCOPED_TRACE(c.name);
        const Map given = mapOf(c.options);
        const gnr::AttributeMap* validated = nullptr;
        const gnr::AttributeMap* states = nullptr;
        ASSERT_EQ(info->createValidatedOptionsAndStates(given.get(), &validated, &states), gnr::STATUS_OK);
        const Map validatedMap(validated);
        const Map stateMap(states);
        expectWritten(*validatedMap, c);
        const std::set<std::wstring> disabled = expectedDisabled(c, c.options);
        for (const DefaultRow& row : DEFAULTS) {
            SCOPED_TRACE(std::string(row.key, row.key + std::wcslen(row.key)));
            // The states arrive as strings. All keys are checked, so an option disabled without
            // being listed fails just like one that stays enabled against the list.
            EXPECT_STREQ(stateMap->getString(row.key), disabled.count(row.key) != 0 ? L"DISABLED" : L"ENABLED");
        }
    }
}

// The validator on its own reads only the snapshot: the builder starts from the completed
// options, as the runtime hands it over.
TEST(VOBOptionsValidator, CalledDirectly) {
    const Info info = makeInfo();
    // A single validator serves all cases one after the other, so anything it carried over from
    // one call would disturb the next.
    VOBOptionsValidator validator;
    for (const ValidatorCase& c : VALIDATOR_CASES) {
        SCOPED_TRACE(c.name);
        // Given values win, with their types; the defaults fill the rest.
        const Map defaults = mapOf([](gnr::AttributeMapBuilder& b) {
            b.setBool(L"errorFallback", true);
            setVOBEncoderDefaultOptions(b);
        });
        const Map given = mapOf(c.options);
        // The defaults go in first and the given values second, so that the latter overwrite. In
        // the case with an integer baseName, the string default is thereby replaced along with its
        // type.
        const Fill completed = [&](gnr::AttributeMapBuilder& b) {
            b.updateFromAttributeMap(defaults.get(), true);
            b.updateFromAttributeMap(given.get(), true);
        };
        // release() gives up the first owner's hold as the pointer takes over, so the map has one
        // owner at a time.
        gnrx::GNRUtils::ObjectPtr<const gnr::AttributeMap> snapshot(mapOf(completed).release());
        gnrx::GNRUtils::ObjectPtr<gnr::AttributeMapBuilder> builder(gnr::AttributeMapBuilder::create());
        // The builder gets the same content as the snapshot, so options the validator does not
        // write are still present in the result.
        completed(*builder);
        auto states = std::make_shared<MapStates>();
        // Both pointers share one object: validate() receives it as the base type, and states
        // remains at hand to read what was set.
        std::shared_ptr<gnrx::OptionStates> base = states;
        validator.validate(snapshot, builder, base);
        const Map result(builder->createAttributeMap());
        expectWritten(*result, c);
        // Uses the completed options, unlike the test through the info, because here the defaults
        // were merged in by hand.
        const std::set<std::wstring> disabled = expectedDisabled(c, completed);
        for (const std::wstring& key : states->getKeys())
            EXPECT_EQ(states->getState(key),
                      disabled.count(key) != 0 ? gnrx::OptionStates::DISABLED : gnrx::OptionStates::ENABLED)
                << std::string(key.begin(), key.end());
    }
}

// A null map and an empty map must give the same settings, so the writer can be prepared without
// any options at all.
TEST(VOBWriterSettings, AnEmptyMapGivesEveryFallback) {
    for (const bool null : {true, false}) {
        const Map empty = mapOf([](gnr::AttributeMapBuilder&) {});
        VOBEncoderState s;
        prepareVOBWriter(null ? nullptr : empty.get(), s);
        EXPECT_EQ(s.outputPath, L"");
        EXPECT_EQ(s.baseName, L"base_name");
        EXPECT_EQ(s.shapeNameDelimiter, L"_");
        // Enumerations are stored as ids: 1 for the mesh granularity is PER_MATERIAL, 2 for the
        // vertex normals is SET_MISSING and 1 for the texture coordinates is FIRST.
        EXPECT_EQ(s.fileGranularity, 0);
        EXPECT_EQ(s.memoryBudget, 500);
        EXPECT_EQ(s.meshGranularity, 1);
        EXPECT_EQ(s.vertexNormals, 2);
        EXPECT_EQ(s.textureCoordinates, 1);
        EXPECT_EQ(s.localOffset, 0);
        EXPECT_EQ(s.globalOffset, (std::array<double, 3>{0, 0, 0}));
        EXPECT_TRUE(s.mergeVertices && s.mergeNormals && s.mergeTexcoords);
        EXPECT_EQ(s.vertexPrecision, 0.001);
        EXPECT_EQ(s.normalPrecision, 0.001);
        EXPECT_EQ(s.texcoordPrecision, 0.0001);
        EXPECT_TRUE(s.includeMaterials && s.collectTextures);
        EXPECT_FALSE(s.createTextureAtlases);
        EXPECT_EQ(s.maxAtlasDim, 11);
        EXPECT_TRUE(s.atlasAddWrapBorder);
        EXPECT_FALSE(s.writeLog);
        EXPECT_EQ(s.skipExistingFiles, 0);
        // The run objects.
        EXPECT_EQ(s.fileCount, 0);
        // Before any file is written the state counts as flushed, with the file count at 0.
        EXPECT_TRUE(s.flushed);
        ASSERT_NE(s.encodePreparator, nullptr);
        ASSERT_TRUE(s.preparatorNamespace1 && s.preparatorNamespace2 && s.textureNamespace && s.fileNamespace);
        // Collects the addresses: if two of the namespaces were the same object, the set would
        // hold fewer than four entries.
        std::set<const void*> distinct{s.preparatorNamespace1.get(), s.preparatorNamespace2.get(),
                                       s.textureNamespace.get(), s.fileNamespace.get()};
        EXPECT_EQ(distinct.size(), 4u);
    }
}

// Feeds options straight to the writer settings, without the validator, so fallbacks and clamps
// must work here on their own. A value of another type also gives the fallback: a bool for
// existingFiles leaves skipping at 0.
TEST(VOBWriterSettings, FallbacksAndClamps) {
    struct Case {
        const char* name;
        Fill options;
        std::function<void(const VOBEncoderState&)> check;
    };
    // The option lambdas hold these arrays by reference, so the arrays must live until the loop at
    // the end has run.
    const double two[] = {1, 2};
    const double three[] = {1, -2, 3.5};
    const double four[] = {1, 2, 3, 4};
    const std::vector<Case> cases{
        {"offset of two", [&](auto& b) { b.setFloatArray(L"globalOffset", two, 2); },
         [](const auto& s) {
             // An array of the wrong length is dropped as a whole; it is not padded with a zero,
             // nor is the one of four cut to three.
             EXPECT_EQ(s.globalOffset, (std::array<double, 3>{0, 0, 0}));
         }},
        {"offset of four", [&](auto& b) { b.setFloatArray(L"globalOffset", four, 4); },
         [](const auto& s) {
             EXPECT_EQ(s.globalOffset, (std::array<double, 3>{0, 0, 0}));
         }},
        {"offset of three", [&](auto& b) { b.setFloatArray(L"globalOffset", three, 3); },
         [](const auto& s) {
             EXPECT_EQ(s.globalOffset, (std::array<double, 3>{1, -2, 3.5}));
         }},
        {"precisions",
         [](auto& b) {
             // The same inputs and results as in the validator's precision case, so both places
             // have to keep the same limits.
             b.setFloat(L"vertexPrecision", 0);
             b.setFloat(L"normalPrecision", 5.0);
             b.setFloat(L"texcoordPrecision", 0.5);
         },
         [](const auto& s) {
             EXPECT_EQ(s.vertexPrecision, 0.00001);
             EXPECT_EQ(s.normalPrecision, 1.0);
             EXPECT_EQ(s.texcoordPrecision, 0.5);
         }},
        {"atlas 2", [](auto& b) { b.setInt(L"maxAtlasDim", 2); }, [](const auto& s) { EXPECT_EQ(s.maxAtlasDim, 4); }},
        {"atlas 30", [](auto& b) { b.setInt(L"maxAtlasDim", 30); },
         [](const auto& s) { EXPECT_EQ(s.maxAtlasDim, 16); }},
        {"skip", [](auto& b) { b.setString(L"existingFiles", L"SKIP"); },
         [](const auto& s) { EXPECT_EQ(s.skipExistingFiles, 1); }},
        {"skip as a bool", [](auto& b) { b.setBool(L"existingFiles", true); },
         [](const auto& s) { EXPECT_EQ(s.skipExistingFiles, 0); }},
        {"reduced ids",
         [](auto& b) {
             // Names outside the reduced enumerations give the default ids, and so does
             // shape_centroid because of its lower case.
             b.setString(L"meshGranularity", L"INSTANCED");
             b.setString(L"vertexNormals", L"PASS");
             b.setString(L"textureCoordinates", L"ALL");
             b.setString(L"localOffset", L"shape_centroid");
         },
         [](const auto& s) {
             EXPECT_EQ(s.meshGranularity, 1);
             EXPECT_EQ(s.vertexNormals, 2);
             EXPECT_EQ(s.textureCoordinates, 1);
             EXPECT_EQ(s.localOffset, 0);
         }},
        {"set all and a negative budget",
         [](auto& b) {
             b.setString(L"vertexNormals", L"SET_ALL");
             b.setInt(L"memoryBudget", -3);
             b.setString(L"shapeNameDelimiter", L"#");
         },
         [](const auto& s) {
             EXPECT_EQ(s.vertexNormals, 3);
             // The budget comes through as given, unlike the precisions and the atlas dimension,
             // which are clamped.
             EXPECT_EQ(s.memoryBudget, -3);
             EXPECT_EQ(s.shapeNameDelimiter, L"#");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Map options = mapOf(c.options);
        // A new state for each case, so a setting left by the previous one cannot hide a missing
        // fallback.
        VOBEncoderState s;
        prepareVOBWriter(options.get(), s);
        c.check(s);
    }
}

TEST(VOBNamePreparator, TabAndLineFeedRule) {
    VOBNamePreparator preparator;
    for (const wchar_t* name : {L"a\tb", L"a\nb"}) {
        std::wstring entity3 = name;
        // legalize() changes the string in place, which is why each call gets its own copy of the
        // name.
        preparator.legalize(entity3, 3);
        EXPECT_EQ(entity3, L"a_b");
        std::wstring entity5 = name;
        preparator.legalize(entity5, 5);
        EXPECT_EQ(entity5, L"a_b");
        // Entity 3 keeps what the base rule keeps: only the control character changed.
        std::wstring base = name;
        // Shows that the replacement comes from VOBNamePreparator: for the same entity the base
        // rule leaves the tab and the line feed alone.
        gnrx::AsciiFileNamePreparator().legalize(base, 3);
        EXPECT_EQ(base, name);
    }
    std::wstring kept = L"x y.z";
    // Blanks and dots inside a name survive; just the control characters tried above become
    // underscores.
    preparator.legalize(kept, 2);
    EXPECT_EQ(kept, L"x y.z");
}

// An output object that opens nothing: it reports success and returns 0 as its handle. It serves
// to show that an object of the output type passes the check.
class OpenlessOutput : public gnrtest::NullOutputCallbacks {
public:
    std::uint64_t open(const wchar_t*, gnr::ContentType, const wchar_t*, StringEncoding, OpenMode,
                       gnr::Status* status) override {
        // Callers may pass no status pointer, so it is tested before it is written.
        if (status != nullptr)
            *status = gnr::STATUS_OK;
        return 0;
    }
};

// Plain callbacks are refused with a status exception, while an output object comes back as the
// very same pointer, neither wrapped nor copied.
TEST(VOBNamePreparator, OutputCallbacksCheck) {
    gnrtest::NullCallbacks<> plain;
    try {
        asSimpleOutputCallbacks(&plain);
        // Reached when the plain callbacks are accepted; without it the missing exception would go
        // unnoticed.
        ADD_FAILURE() << "no exception";
    } catch (const gnrx::StatusException& e) {
        EXPECT_EQ(e.getStatus(), 27);
    }
    OpenlessOutput output;
    EXPECT_EQ(asSimpleOutputCallbacks(&output), &output);
}

} // namespace
