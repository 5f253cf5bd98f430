// The scene layer package encoder's info and options validator: every option of its table with its
// default and annotations, the defaults written by parts against the info, and the validator's
// corrections as tables.

#include "CodecsTestSupport.h"

#include "common/EncoderOptions.h"
#include "scenelayer/I3SEncoderInfo.h"
#include "scenelayer/I3SOptions.h"
#include "scenelayer/I3SOptionsValidator.h"

#include "gnr/AttributeMapBuilder.h"
#include "gnrtest/OwnedObject.h"
#include "gnrx/EncodeOptionsAnnotator.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using gnrtest::Owned;

// Bits of Expected::flags. The table test compares each bit with the presence of its annotation in
// both directions, so a key without HIDDEN must not carry @Hidden. They combine: layerUID has
// PER_LAYER | HIDDEN, which is 3.
enum Flag : unsigned { NONE = 0, HIDDEN = 1, PER_LAYER = 2 };

// One row of the expected table. Rows are matched by index with I3SOptions::rows(), so a new
// option has to stand at the same place here as in the encoder's own table.
struct Expected {
    const wchar_t* key;
    const wchar_t* defaultText; // the default as the XML of an attribute map writes it
    const wchar_t* label;
    const wchar_t* description;
    const wchar_t* group;
    // Argument 1 of the @Group annotation whose argument 0 is `group`. It is read back as a float,
    // which holds small whole numbers such as 5 exactly.
    int groupOrder;
    double order;
    unsigned flags;
    // The keys of the @Range arguments, in their order. An empty list stands for an option without
    // @Range.
    std::vector<std::wstring> enumerants;
};

// Shared by the layer-wide and the per-layer option. The order counts: the lists are compared
// element by element, and layerGranularityIds gives 0 for the first text and 1 for the second. The
// rows copy it on the first call of expected(), which comes from a running test, when this vector
// is already initialised.
const std::vector<std::wstring> GRANULARITY = {L"FEATURE_PER_SHAPE", L"FEATURE_PER_LEAF_SHAPE"};

// The options in the order of the info.
const std::vector<Expected>& expected() {
    // Built once and kept until the process ends, so the tests can hold references to single rows.
    static const std::vector<Expected> rows = {
        {L"errorFallback",
         L"true",
         L"Error Fallback",
         L"Fall back to start shape geometry, if generation fails. Else, ignore failed start shapes.",
         L"General Settings",
         0,
         1020,
         HIDDEN,
         {}},
        {L"applicationName",
         L"",
         L"Application Name",
         L"Name of application.",
         L"General Settings",
         0,
         0.101,
         HIDDEN,
         {}},
        {L"applicationVersion",
         L"",
         L"Application Version",
         L"Version of application.",
         L"General Settings",
         0,
         0.102,
         HIDDEN,
         {}},
        {L"applicationString",
         L"",
         L"Application",
         L"Name and version of application.",
         L"General Settings",
         0,
         0.103,
         HIDDEN,
         {}},
        {L"applicationVendor",
         L"",
         L"Application Vendor",
         L"Vendor of application.",
         L"General Settings",
         0,
         0.104,
         HIDDEN,
         {}},
        {L"author", L"", L"Author", L"Author of data.", L"General Settings", 0, 0.11, HIDDEN, {}},
        {L"outputPath", L"", L"Output Path", L"Path to the output location.", L"General Settings", 0, 0.201, NONE, {}},
        {L"baseName", L"base_name", L"Scene Name", L"The WebScene name.", L"General Settings", 0, 1010, NONE, {}},
        {L"writeLog",
         L"false",
         L"Write Log",
         L"Write log file with statistics about this export session.",
         L"Advanced Settings",
         5,
         7005,
         NONE,
         {}},
        {L"shapeNameDelimiter",
         L"_",
         L"Shape Name Delimiter",
         L"Delimiting character for resolution of shape name clashes.",
         L"Advanced Settings",
         5,
         7060,
         NONE,
         {}},
        {L"existingFiles",
         L"OVERWRITE",
         L"Existing Files",
         L"Specifies how files should be written during the export run. The log file will be written anyways.",
         L"Advanced Settings",
         5,
         7100,
         NONE,
         {L"OVERWRITE", L"SKIP"}},
        {L"ignoreLayers",
         L"true",
         L"Combine Layers",
         L"Ignores the different layers and merges them into one layer.",
         L"General Settings",
         0,
         1029,
         NONE,
         {}},
        {L"backfaceCulling",
         L"false",
         L"Backface Culling",
         L"Activate Backface Culling.",
         L"General Settings",
         0,
         1031,
         NONE,
         {}},
        {L"featureGranularity", L"FEATURE_PER_SHAPE", L"Feature Granularity", L"Set Feature Granularity.",
         L"General Settings", 0, 1033, NONE, GRANULARITY},
        {L"emitReports",
         L"true",
         L"Emit Reports",
         L"Export SRL reports generated on models.",
         L"General Settings",
         0,
         1030,
         NONE,
         {}},
        {L"compression",
         L"true",
         L"Compression",
         L"DEBUG OPTION: Compress exported files.",
         L"Advanced Settings",
         5,
         7040,
         HIDDEN,
         {}},
        {L"writePackage",
         L"true",
         L"Write Package",
         L"DEBUG OPTION: Bundle the exported files into a scene package.",
         L"Advanced Settings",
         5,
         7050,
         HIDDEN,
         {}},
        {L"sceneType",
         L"Global",
         L"Scene Environment",
         L"Specifies whether a local or a global scene should be created.",
         L"Advanced Settings",
         5,
         7000,
         NONE,
         {L"Local", L"Global"}},
        {L"sceneWkid",
         L"32631",
         L"Scene CS WKID",
         L"Specifies the coordinate system WKID of the scene.",
         L"Advanced Settings",
         5,
         7200,
         HIDDEN,
         {}},
        {L"sceneAuth",
         L"EPSG",
         L"Scene CS Authority",
         L"Specifies the coordinate system authority of the scene.",
         L"Advanced Settings",
         5,
         7210,
         HIDDEN,
         {}},
        {L"maxDepth",
         L"2",
         L"Maximum Tree Depth",
         L"Specifies how deep the tree should be at most. This limits the package size.",
         L"Advanced Settings",
         5,
         7220,
         NONE,
         {}},
        {L"layerUID",
         L"[]",
         L"Layer UID",
         L"Unique layer identifier.",
         L"Layer Settings",
         6,
         20101,
         PER_LAYER | HIDDEN,
         {}},
        {L"layerName", L"[]", L"Layer Name", L"Layer name.", L"Layer Settings", 6, 20100, PER_LAYER, {}},
        {L"layerFeatureGranularity", L"[]", L"Feature Granularity (for Models)",
         L"Defines the granularity of a feature.", L"Layer Settings", 6, 20140, PER_LAYER, GRANULARITY},
        {L"layerBackfaceCulling",
         L"[]",
         L"Backface culling",
         L"Activate backface culling.",
         L"Layer Settings",
         6,
         20200,
         PER_LAYER,
         {}},
    };
    return rows;
}

// The default of `key` as text: bools "true"/"false", integers, strings, "[]" for an empty array.
std::wstring defaultText(const gnr::AttributeMap& defaults, const wchar_t* key) {
    std::size_t n = 0;
    // The type stored in the map picks the getter, so an option whose type changed is read as what
    // it now is. Its text may still match: the integer 2 and the string "2" both give "2".
    switch (defaults.getType(key)) {
    case gnr::Attributable::PT_BOOL:
        return defaults.getBool(key) ? L"true" : L"false";
    case gnr::Attributable::PT_INT:
        return std::to_wstring(defaults.getInt(key));
    case gnr::Attributable::PT_STRING:
        return defaults.getString(key);
    case gnr::Attributable::PT_STRING_ARRAY:
        // Called for the length alone. A default list is expected to be empty, so a filled one
        // becomes "[...]", a text that no row contains, and the comparison fails without showing
        // the elements.
        defaults.getStringArray(key, &n);
        return n == 0 ? L"[]" : L"[...]";
    case gnr::Attributable::PT_BOOL_ARRAY:
        defaults.getBoolArray(key, &n);
        return n == 0 ? L"[]" : L"[...]";
    default:
        // A type without a case above, such as a floating-point default, gives a text that matches
        // no row. A new option of such a type needs its own case here.
        return L"?";
    }
}

// Searches by index and returns the first annotation with exactly this name, the leading "@"
// included. Null means that the key has none, which the table test uses as an answer for @Hidden,
// @PerLayer and @Range. The pointer is not owned by the caller.
const gnr::Annotation* annotation(const gnr::EncoderInfo& info, const wchar_t* key, const wchar_t* name) {
    for (std::size_t i = 0; i < info.getAnnotationCount(key); ++i) {
        const gnr::Annotation* a = info.getAnnotation(key, i);
        if (a != nullptr && std::wcscmp(a->getName(), name) == 0)
            return a;
    }
    return nullptr;
}

std::wstring stringArgument(const gnr::Annotation* a, std::size_t i) {
    return a != nullptr && i < a->getArgumentCount() ? a->getArgument(i)->getStr() : L"<none>";
}

// The info's defaults, as the validated options of an empty request (the validator writes the
// defaults' own values back).
Owned<const gnr::AttributeMap> infoDefaults(const gnr::EncoderInfo& info) {
    Owned<gnr::AttributeMapBuilder> empty(gnr::AttributeMapBuilder::create());
    const Owned<const gnr::AttributeMap> none(empty->createAttributeMap());
    // Starts as null, so a call that fails without writing it leaves an empty owner, which the
    // caller can test. The status check is an EXPECT because the ASSERT macros return without a
    // value and cannot stand in a function that returns one.
    const gnr::AttributeMap* validated = nullptr;
    EXPECT_EQ(info.createValidatedOptionsAndStates(none.get(), &validated), gnr::STATUS_OK);
    return Owned<const gnr::AttributeMap>(validated);
}

TEST(I3SEncoderInfoTest, EveryOptionWithItsDefaultAndAnnotationsInTheTablesOrder) {
    const common::EncoderInfoPtr info = common::createI3SEncoderInfo();
    EXPECT_EQ(std::wstring(info->getID()), L"com.velk.gnr.codecs.I3SEncoder");
    EXPECT_EQ(std::wstring(info->getName()), L"Velk Scene Layer Package");
    EXPECT_EQ(std::wstring(info->getDescription()),
              L"Creates Scene Layer Packages that can be shared on Online/Portal.");
    EXPECT_EQ(std::wstring(info->getExtensions()), L".slpk;");
    EXPECT_EQ(info->getType(), gnr::CT_GEOMETRY);
    // Starts at 1 so that the 0 expected below proves that the call wrote the count.
    std::size_t attributes = 1;
    info->getInitialShapeAttributeKeys(&attributes);
    EXPECT_EQ(attributes, 0u);

    const auto rows = i3s::I3SOptions::rows();
    // Has to be fatal: the loop below uses one index for both tables and would run past the end of
    // the shorter one.
    ASSERT_EQ(rows.size(), expected().size());
    const Owned<const gnr::AttributeMap> defaults = infoDefaults(*info);
    ASSERT_NE(defaults, nullptr);
    std::size_t keyCount = 0;
    info->getDefaultOptionKeys(&keyCount);
    // Together with the comparison by key in the loop, the equal count shows that the info has no
    // option beyond those of the table.
    EXPECT_EQ(keyCount, expected().size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Expected& e = expected()[i];
        // Copies the wide key character by character into a narrow string, which is enough for
        // these ASCII keys. Every failure in this pass of the loop then names its option.
        SCOPED_TRACE(testing::Message() << "key " << std::string(e.key, e.key + std::wcslen(e.key)));
        EXPECT_EQ(rows[i].key, e.key) << "order";
        EXPECT_EQ(defaultText(*defaults, e.key), e.defaultText);
        EXPECT_EQ(stringArgument(annotation(*info, e.key, L"@Label"), 0), e.label);
        EXPECT_EQ(stringArgument(annotation(*info, e.key, L"@Description"), 0), e.description);
        const gnr::Annotation* order = annotation(*info, e.key, L"@Order");
        // Ends the test when @Order is missing, since the next line reads through the pointer.
        // @Group is handled the same way.
        ASSERT_NE(order, nullptr);
        EXPECT_DOUBLE_EQ(order->getArgument(0)->getFloat(), e.order);
        const gnr::Annotation* group = annotation(*info, e.key, L"@Group");
        ASSERT_NE(group, nullptr);
        EXPECT_EQ(stringArgument(group, 0), e.group);
        EXPECT_EQ(group->getArgument(1)->getFloat(), e.groupOrder);
        EXPECT_EQ(annotation(*info, e.key, L"@Hidden") != nullptr, (e.flags & HIDDEN) != 0);
        EXPECT_EQ(annotation(*info, e.key, L"@PerLayer") != nullptr, (e.flags & PER_LAYER) != 0);
        // Stays empty when the key has no @Range, which is then compared with the row's empty
        // list. An unexpected range on a plain option therefore fails as well.
        std::vector<std::wstring> values;
        if (const gnr::Annotation* range = annotation(*info, e.key, L"@Range"))
            for (std::size_t k = 0; k < range->getArgumentCount(); ++k)
                values.emplace_back(range->getArgument(k)->getKey());
        EXPECT_EQ(values, e.enumerants);
    }
    // Per-layer defaults: "", "Layer", the integer 0 and false.
    EXPECT_EQ(stringArgument(annotation(*info, L"layerUID", L"@PerLayer"), 0), L"");
    // An option's default and its per-layer default are different things: the option itself
    // defaults to an empty list, while the argument of @PerLayer is the value for one layer. The
    // validator pads short lists with matching values: "Layer", FEATURE_PER_SHAPE (number 0) and
    // false.
    EXPECT_EQ(stringArgument(annotation(*info, L"layerName", L"@PerLayer"), 0), L"Layer");
    EXPECT_EQ(annotation(*info, L"layerFeatureGranularity", L"@PerLayer")->getArgument(0)->getFloat(), 0.0);
    EXPECT_FALSE(annotation(*info, L"layerBackfaceCulling", L"@PerLayer")->getArgument(0)->getBool());
}

// The info's builder writes the first five defaults, setI3SEncoderDefaults the rest: together
// they are the info's defaults.
TEST(I3SEncoderInfoTest, TheDefaultsWrittenInPartsAreTheInfosDefaults) {
    // Both writers fill the same builder, as no single one of them sets the whole table. If an
    // option moves from one part to the other, the keys written here have to follow.
    Owned<gnr::AttributeMapBuilder> builder(gnr::AttributeMapBuilder::create());
    builder->setBool(L"errorFallback", true);
    for (const wchar_t* key : {L"applicationName", L"applicationVersion", L"applicationString", L"applicationVendor"})
        builder->setString(key, L"");
    i3s::setI3SEncoderDefaults(*builder);
    const Owned<const gnr::AttributeMap> parts(builder->createAttributeMap());
    const common::EncoderInfoPtr info = common::createI3SEncoderInfo();
    // The info's defaults are validated anew for each row. The temporary map lives until the end
    // of the full expression, and defaultText returns a string of its own, so nothing refers to
    // the map afterwards.
    for (const Expected& e : expected())
        EXPECT_EQ(defaultText(*parts, e.key), defaultText(*infoDefaults(*info), e.key));
    std::size_t count = 0;
    parts->getKeys(&count);
    // The loop above looks up just the table's keys. The count also catches a key that a part
    // writes and the table does not list.
    EXPECT_EQ(count, expected().size());
}

// The two results of one validation: the corrected options and the state of each option, such as
// ENABLED or DISABLED. Both are owned here and are read after validate() has let go of the info
// that made them.
struct Validated {
    Owned<const gnr::AttributeMap> options;
    Owned<const gnr::AttributeMap> states;
};

// Runs one request through the info's validator. `edit` sets just the options under test; the
// others stay absent, so the result also shows what the validator fills in for them.
Validated validate(const std::function<void(gnr::AttributeMapBuilder&)>& edit) {
    Owned<gnr::AttributeMapBuilder> builder(gnr::AttributeMapBuilder::create());
    edit(*builder);
    const Owned<const gnr::AttributeMap> in(builder->createAttributeMap());
    const common::EncoderInfoPtr info = common::createI3SEncoderInfo();
    const gnr::AttributeMap* options = nullptr;
    const gnr::AttributeMap* states = nullptr;
    // STATUS_OK is expected for bad values too: the validator corrects them, as with the WKID
    // "abc", and does not reject the request.
    EXPECT_EQ(info->createValidatedOptionsAndStates(in.get(), &options, &states), gnr::STATUS_OK);
    return {Owned<const gnr::AttributeMap>(options), Owned<const gnr::AttributeMap>(states)};
}

std::wstring stringOf(const gnr::AttributeMap& map, const wchar_t* key) {
    const wchar_t* text = map.getString(key);
    return text != nullptr ? text : L"<none>";
}

std::vector<std::wstring> stringsOf(const gnr::AttributeMap& map, const wchar_t* key) {
    std::size_t n = 0;
    const wchar_t* const* values = map.getStringArray(key, &n);
    if (map.getType(key) != gnr::Attributable::PT_STRING_ARRAY)
        return {L"<none>"};
    return values != nullptr ? std::vector<std::wstring>(values, values + n) : std::vector<std::wstring>{};
}

std::vector<bool> boolsOf(const gnr::AttributeMap& map, const wchar_t* key) {
    std::size_t n = 0;
    const bool* values = map.getBoolArray(key, &n);
    EXPECT_EQ(map.getType(key), gnr::Attributable::PT_BOOL_ARRAY);
    return values != nullptr ? std::vector<bool>(values, values + n) : std::vector<bool>{};
}

TEST(I3SOptionsValidatorTest, SceneCoordinateSystemAndEnumerations) {
    // A WKID stays when the whole text reads as a usable number, and it stays as written: " 4326"
    // keeps its space and "-4326" its sign. Trailing characters ("4326x"), 0 and values too large
    // for 32 bits (99999999999) give the default 32631. The limits differ: 2147483647 is kept,
    // -2147483648 is replaced. Enumerants are compared with their case, so "local" becomes Global
    // and "skip" becomes OVERWRITE.
    const struct {
        const wchar_t* key;
        const wchar_t* given; // null: absent
        const wchar_t* validated;
    } cases[] = {
        {L"sceneWkid", L"4326", L"4326"},
        {L"sceneWkid", L"-4326", L"-4326"},
        {L"sceneWkid", L" 4326", L" 4326"},
        {L"sceneWkid", L"2147483647", L"2147483647"},
        {L"sceneWkid", L"-2147483648", L"32631"},
        {L"sceneWkid", L"0", L"32631"},
        {L"sceneWkid", L"abc", L"32631"},
        {L"sceneWkid", L"4326x", L"32631"},
        {L"sceneWkid", L"", L"32631"},
        {L"sceneWkid", L"99999999999", L"32631"},
        {L"sceneWkid", L"99999999999999999999", L"32631"},
        {L"sceneWkid", nullptr, L"32631"},
        {L"sceneAuth", L"IGNF", L"IGNF"},
        {L"sceneAuth", L"EPSG:", L"EPSG"},
        {L"sceneAuth", L"", L"EPSG"},
        {L"sceneType", L"Local", L"Local"},
        {L"sceneType", L"local", L"Global"},
        {L"sceneType", nullptr, L"Global"},
        {L"existingFiles", L"SKIP", L"SKIP"},
        {L"existingFiles", L"skip", L"OVERWRITE"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::string(c.key, c.key + std::wcslen(c.key)) << " = "
                                        << (c.given ? std::string(c.given, c.given + std::wcslen(c.given)) : "absent"));
        const Validated v = validate([&](gnr::AttributeMapBuilder& b) {
            // A null row leaves the key out of the request. That is the case of an option never
            // set, as opposed to one set to a bad text.
            if (c.given != nullptr)
                b.setString(c.key, c.given);
        });
        EXPECT_EQ(stringOf(*v.options, c.key), c.validated);
    }
}

TEST(I3SOptionsValidatorTest, PerLayerListsAreBroughtToOneLengthWhenLayersAreUsed) {
    {
        SCOPED_TRACE("two UIDs, layers used");
        // The longest list has two elements, so each of the other lists is filled up to two with
        // its per-layer default.
        const Validated v = validate([](gnr::AttributeMapBuilder& b) {
            b.setBool(L"ignoreLayers", false);
            const wchar_t* const uids[] = {L"a", L"b"};
            b.setStringArray(L"layerUID", uids, 2);
        });
        EXPECT_EQ(stringsOf(*v.options, L"layerUID"), (std::vector<std::wstring>{L"a", L"b"}));
        EXPECT_EQ(stringsOf(*v.options, L"layerName"), (std::vector<std::wstring>{L"Layer", L"Layer"}));
        EXPECT_EQ(boolsOf(*v.options, L"layerBackfaceCulling"), (std::vector<bool>{false, false}));
        EXPECT_EQ(stringsOf(*v.options, L"layerFeatureGranularity"),
                  (std::vector<std::wstring>{L"FEATURE_PER_SHAPE", L"FEATURE_PER_SHAPE"}));
        // With layers in use the per-layer lists take the place of these two options, so their
        // states tell a user interface that they have no effect.
        EXPECT_EQ(stringOf(*v.states, L"backfaceCulling"), L"DISABLED");
        EXPECT_EQ(stringOf(*v.states, L"featureGranularity"), L"DISABLED");
    }
    {
        SCOPED_TRACE("layers used, every list empty: one default layer");
        // The common length is at least 1: with no list given the longest is 0, yet one layer
        // comes out.
        const Validated v = validate([](gnr::AttributeMapBuilder& b) { b.setBool(L"ignoreLayers", false); });
        EXPECT_EQ(stringsOf(*v.options, L"layerUID"), (std::vector<std::wstring>{L""}));
        EXPECT_EQ(stringsOf(*v.options, L"layerName"), (std::vector<std::wstring>{L"Layer"}));
        EXPECT_EQ(boolsOf(*v.options, L"layerBackfaceCulling"), (std::vector<bool>{false}));
        EXPECT_EQ(stringsOf(*v.options, L"layerFeatureGranularity"), (std::vector<std::wstring>{L"FEATURE_PER_SHAPE"}));
    }
    {
        SCOPED_TRACE("the longest list sets the length; a list to cut or pad keeps its incoming texts");
        // The incoming lengths are 0 for layerUID, 3 for layerName, 2 for the granularity and 4
        // for the culling, so the target is 4. The culling list already fits and comes back
        // unchanged.
        const Validated v = validate([](gnr::AttributeMapBuilder& b) {
            b.setBool(L"ignoreLayers", false);
            const wchar_t* const names[] = {L"Roofs", L"Walls", L"Trees"};
            b.setStringArray(L"layerName", names, 3);
            const wchar_t* const granularity[] = {L"FEATURE_PER_LEAF_SHAPE", L"odd"};
            b.setStringArray(L"layerFeatureGranularity", granularity, 2);
            const bool culling[] = {true, false, true, true};
            b.setBoolArray(L"layerBackfaceCulling", culling, 4);
        });
        EXPECT_EQ(stringsOf(*v.options, L"layerUID"), (std::vector<std::wstring>{L"", L"", L"", L""}));
        EXPECT_EQ(stringsOf(*v.options, L"layerName"),
                  (std::vector<std::wstring>{L"Roofs", L"Walls", L"Trees", L"Layer"}));
        EXPECT_EQ(boolsOf(*v.options, L"layerBackfaceCulling"), (std::vector<bool>{true, false, true, true}));
        // This list is padded from 2 to 4, and padding starts from the incoming texts, so the
        // unknown "odd" survives. It does no harm later, as layerGranularityIds reads an unknown
        // text as 0, the number of FEATURE_PER_SHAPE.
        EXPECT_EQ(
            stringsOf(*v.options, L"layerFeatureGranularity"),
            (std::vector<std::wstring>{L"FEATURE_PER_LEAF_SHAPE", L"odd", L"FEATURE_PER_SHAPE", L"FEATURE_PER_SHAPE"}));
    }
    {
        SCOPED_TRACE("a list of the target length keeps the rewrite of unknown texts");
        // The other lists are empty, so the target length is 1 and this list already has it.
        // Nothing is padded, and "odd" comes back as FEATURE_PER_SHAPE, unlike in the block above.
        const Validated v = validate([](gnr::AttributeMapBuilder& b) {
            b.setBool(L"ignoreLayers", false);
            const wchar_t* const granularity[] = {L"odd"};
            b.setStringArray(L"layerFeatureGranularity", granularity, 1);
        });
        EXPECT_EQ(stringsOf(*v.options, L"layerFeatureGranularity"), (std::vector<std::wstring>{L"FEATURE_PER_SHAPE"}));
    }
    // An absent ignoreLayers counts as its default, true, so both passes have to give the same
    // result.
    for (const bool given : {false, true}) {
        SCOPED_TRACE(given ? "ignoreLayers true" : "ignoreLayers absent");
        const Validated v = validate([&](gnr::AttributeMapBuilder& b) {
            if (given)
                b.setBool(L"ignoreLayers", true);
            const wchar_t* const uids[] = {L"a", L"b"};
            b.setStringArray(L"layerUID", uids, 2);
            const bool culling[] = {true};
            b.setBoolArray(L"layerBackfaceCulling", culling, 1);
        });
        EXPECT_EQ(stringsOf(*v.options, L"layerUID"), std::vector<std::wstring>{});
        EXPECT_EQ(boolsOf(*v.options, L"layerBackfaceCulling"), std::vector<bool>{});
        EXPECT_EQ(stringsOf(*v.options, L"layerFeatureGranularity"), std::vector<std::wstring>{});
        EXPECT_EQ(stringOf(*v.states, L"backfaceCulling"), L"ENABLED");
        EXPECT_EQ(stringOf(*v.states, L"featureGranularity"), L"ENABLED");
    }
}

TEST(I3SOptionsTest, LayerListReaders) {
    // The second argument is the number of layers to bring the list to, and 0 keeps the list's own
    // length. FEATURE_PER_LEAF_SHAPE gives 1 and the unknown "x" gives 0.
    EXPECT_EQ(i3s::layerGranularityIds({L"FEATURE_PER_LEAF_SHAPE", L"x"}, 0), (std::vector<int>{1, 0}));
    EXPECT_EQ(i3s::layerGranularityIds({L"FEATURE_PER_LEAF_SHAPE"}, 3), (std::vector<int>{1, 0, 0}));
    EXPECT_EQ(i3s::layerGranularityIds({}, 2), (std::vector<int>{0, 0}));
    // A list longer than the number of layers is cut, here from 3 to 2. A shorter one is padded
    // with false, as the next line shows.
    EXPECT_EQ(i3s::layerCullingFlags({true, true, true}, 2), (std::vector<bool>{true, true}));
    EXPECT_EQ(i3s::layerCullingFlags({true}, 3), (std::vector<bool>{true, false, false}));
    EXPECT_EQ(i3s::layerCullingFlags({true}, 0), (std::vector<bool>{true}));
    // Null stands for no options at all. The fields checked here have to agree with the texts
    // "Global", "2" and "true" of the expected table, because this path does not go through the
    // validator.
    const i3s::I3SOptions defaults = i3s::I3SOptions::read(nullptr);
    EXPECT_EQ(defaults.sceneType, i3s::SCENE_GLOBAL);
    EXPECT_EQ(defaults.maxDepth, 2);
    EXPECT_TRUE(defaults.ignoreLayers);
}

} // namespace
