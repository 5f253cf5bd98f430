// The option table, its annotations, the options validator and the name preparator.
#include "UnrealTestSupport.h"

#include "unreal/UnrealNamePreparator.h"
#include "unreal/UnrealOptionsValidator.h"

#include "datasmith/DatasmithExport.h"
#include "gnrtest/PngIcon.h"
#include "gnrx/EncoderFactory.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace unrealtest;
using P = gnr::Attributable;

// Checks the encoder's options from table to validated result. The tests read the option table
// both directly and through an encoder info, then send edited option maps through the info's
// validation, and finally call the name preparator on its own. The info comes from a factory that
// lives in a worker scope ending with this helper, so the tests use an info that has outlived that
// scope. The expected tables are written out by hand, so a changed option, default or dependency
// has to be changed here as well.
Owned<const gnr::EncoderInfo> factoryInfo() {
    WorkerScope scope;
    return Owned<const gnr::EncoderInfo>(scope.factory->createEncoderInfo());
}

TEST(UnrealOptions, DefaultMapHoldsTheEighteenKeysInOrderWithTheirTypesAndDefaults) {
    const Owned<const gnr::EncoderInfo> info = factoryInfo();
    std::size_t count = 0;
    const wchar_t* const* keys = info->getDefaultOptionKeys(&count);
    // The order counts here: the table rows are compared with this list position by position,
    // while the keys of the info are compared as a set.
    const std::vector<std::wstring> expectedKeys{
        L"baseName",        L"outputPath",    L"applicationVendor", L"applicationVersion",   L"applicationName",
        L"meshMerging",     L"instancing",    L"metadata",          L"twinmotionCompatible", L"useUnrealBaseMaterials",
        L"useTextureAtlas", L"exportLod",     L"exportScenarios",   L"errorFallback",        L"writeLog",
        L"globalOffset",    L"scenarioNames", L"scenarioIds"};
    // The info keeps them unordered; the rows give the map's order.
    std::vector<std::wstring> rowKeys;
    for (const common::OptionRow& row : unreal::UnrealOptions::rows())
        rowKeys.push_back(row.key);
    EXPECT_EQ(rowKeys, expectedKeys);
    ASSERT_EQ(std::set<std::wstring>(keys, keys + count),
              std::set<std::wstring>(expectedKeys.begin(), expectedKeys.end()));

    const Owned<const gnr::AttributeMap> defaults = options();
    const std::map<std::wstring, std::wstring> strings{
        {L"baseName", L"default_name"},     {L"outputPath", L""},      {L"applicationVendor", L""},
        {L"applicationVersion", L""},       {L"applicationName", L""}, {L"meshMerging", L"perInitialShape"},
        {L"instancing", L"instancingHISM"}, {L"metadata", L"all"}};
    for (const auto& [key, value] : strings) {
        EXPECT_EQ(info->getOptionType(key.c_str()), P::PT_STRING) << key;
        EXPECT_EQ(defaults->getString(key.c_str()), value) << key;
    }
    for (const wchar_t* key : {L"twinmotionCompatible", L"useUnrealBaseMaterials", L"useTextureAtlas", L"exportLod",
                               L"exportScenarios", L"errorFallback", L"writeLog"}) {
        EXPECT_EQ(info->getOptionType(key), P::PT_BOOL) << key;
        // The right-hand side is the expected value itself: true for errorFallback, false for the
        // other six.
        EXPECT_EQ(defaults->getBool(key), std::wstring(key) == L"errorFallback") << key;
    }
    EXPECT_EQ(info->getOptionType(L"globalOffset"), P::PT_FLOAT_ARRAY);
    std::size_t n = 0;
    const double* offset = defaults->getFloatArray(L"globalOffset", &n);
    // Stops the test unless there are three values, because the next line reads exactly three
    // through the raw pointer.
    ASSERT_EQ(n, 3u);
    EXPECT_EQ(std::vector<double>(offset, offset + 3), std::vector<double>(3, 0.0));
    for (const wchar_t* key : {L"scenarioNames", L"scenarioIds"}) {
        EXPECT_EQ(info->getOptionType(key), P::PT_STRING_ARRAY) << key;
        EXPECT_TRUE(defaults->hasKey(key));
        // Starts from a value that is not the expected one, so the zero checked below must have
        // been written by the call.
        n = 7;
        defaults->getStringArray(key, &n);
        EXPECT_EQ(n, 0u) << key;
    }
}

TEST(UnrealOptions, AnnotationsFollowTheRows) {
    const Owned<const gnr::EncoderInfo> info = factoryInfo();
    // The display texts of the three options with a fixed choice of values. They are what a user
    // reads, not the values stored in the map, such as "perInitialShape".
    std::map<std::wstring, std::wstring> enumerants{
        {L"meshMerging", L"@Range(Per Initial Shape,Per Initial Shape By Material,Globally,Globally By Material)"},
        {L"instancing", L"@Range(Disabled,Use Instanced Meshes,Use Instanced Static Mesh Actors)"},
        {L"metadata", L"@Range(None,Attributes,Reports,All)"}};
    for (const common::OptionRow& row : unreal::UnrealOptions::rows()) {
        SCOPED_TRACE(row.key);
        const std::vector<std::wstring> texts = annotationTexts(*info, row.key.c_str());
        // Stays empty for a row that has neither a label nor the HIDDEN flag, so such an option
        // must have no annotations at all.
        std::vector<std::wstring> expected;
        // A label decides whether a row is shown. Its annotations must come in the order label,
        // order, group, description, range, point; globalOffset, which has no description, gives
        // @Label(Global Offset), @Order(0), @Group(Geometry Settings,1), @Point3D().
        if (row.label != nullptr) {
            std::wostringstream order, group;
            order << L"@Order(" << row.order << L")";
            group << L"@Group(" << unreal::groupName(row.group) << L"," << row.group << L")";
            expected = {std::wstring(L"@Label(") + row.label + L")", order.str(), group.str()};
            if (row.description != nullptr)
                expected.push_back(std::wstring(L"@Description(") + row.description + L")");
            // Asks with count first, because operator[] would insert an empty text for an option
            // without a range.
            if (enumerants.count(row.key) != 0)
                expected.push_back(enumerants[row.key]);
            if (row.flags & common::opt::POINT3D)
                expected.push_back(L"@Point3D()");
        } else if (row.flags & common::opt::HIDDEN) {
            expected = {L"@Hidden()"};
        }
        EXPECT_EQ(texts, expected);
    }
}

TEST(UnrealOptions, IdentityDescriptionAndIcon) {
    const Owned<const gnr::EncoderInfo> info = factoryInfo();
    EXPECT_EQ(std::wstring(info->getID()), L"com.velk.gnr.unreal.encoder");
    EXPECT_EQ(std::wstring(info->getName()), L"Unreal Engine");
    EXPECT_EQ(std::wstring(info->getExtensions()), L".udatasmith;");
    EXPECT_EQ(info->getType(), gnr::CT_GEOMETRY);
    // The version in the description is taken from the SDK at run time, so the expected text is
    // built from the same call instead of being spelled out.
    EXPECT_EQ(std::wstring(info->getDescription()), L"Encodes geometry into the Datasmith (" +
                                                        FDatasmithUtils::GetEnterpriseVersionAsString().str() +
                                                        L") format.");
    std::size_t lines = 0;
    const char* const* icon = info->getIconLines(&lines);
    // The icon is a single line, and icon[0] may be read only once that is known.
    ASSERT_EQ(lines, 1u);
    gnrtest::PngHeader header;
    ASSERT_TRUE(gnrtest::readPngIcon(icon[0], header));
    EXPECT_EQ(header.width, 64u);
    EXPECT_EQ(header.height, 64u);
    EXPECT_EQ(header.colorType, PNG_COLOR_TYPE_RGB_ALPHA);
}

// The validated options and the states of the six dependent options.
struct Validated {
    Owned<const gnr::AttributeMap> options, states;
};

// Runs the validation on a map holding just the keys that the edit sets, so every other value in
// the result was filled in by the validation. The status is checked with EXPECT because ASSERT
// cannot be used in a function that returns a value.
Validated validate(const gnr::EncoderInfo& info, const OptionEdit& edit) {
    Owned<gnr::AttributeMapBuilder> builder(gnr::AttributeMapBuilder::create());
    edit(*builder);
    const Owned<const gnr::AttributeMap> given(builder->createAttributeMap());
    // Both start as null, so a call that leaves them unset yields empty owners, which the
    // dependency test asserts against before reading them.
    const gnr::AttributeMap* validated = nullptr;
    const gnr::AttributeMap* states = nullptr;
    EXPECT_EQ(info.createValidatedOptionsAndStates(given.get(), &validated, &states), gnr::STATUS_OK);
    return {Owned<const gnr::AttributeMap>(validated), Owned<const gnr::AttributeMap>(states)};
}

TEST(UnrealOptionsValidator, DependenciesAndForcedValues) {
    const Owned<const gnr::EncoderInfo> info = factoryInfo();
    struct Case {
        const char* what;
        // One letter per option in the order below, E or D after the first letter of the state
        // text.
        OptionEdit edit;
        // useTextureAtlas, metadata, exportLod, exportScenarios, instancing, useUnrealBaseMaterials
        std::wstring states;
        // The values expected after validation, which may differ from those the edit gave.
        std::wstring metadata, instancing;
        bool atlas, lod, scenarios, baseMaterials;
    };
    // Turns on three options that are off by default. A false in the expected columns therefore
    // shows that the validation forced the value, not that the default was left alone.
    const auto on = [](gnr::AttributeMapBuilder& b) {
        b.setBool(L"useTextureAtlas", true);
        b.setBool(L"exportLod", true);
        b.setBool(L"exportScenarios", true);
    };
    const std::vector<Case> cases{
        {"defaults", on, L"EEEEEE", L"all", L"instancingHISM", true, true, true, false},
        {"twinmotion",
         [&](gnr::AttributeMapBuilder& b) {
             // Twinmotion overrules the other settings: all six options are disabled, the three
             // switched on here go back to false, metadata becomes "none", instancing
             // "useInstancing", and the base materials turn on without having been asked for.
             on(b);
             b.setBool(L"twinmotionCompatible", true);
         },
         L"DDDDDD", L"none", L"useInstancing", false, false, false, true},
        {"base materials",
         [&](gnr::AttributeMapBuilder& b) {
             // Base materials rule out only the texture atlas, which is disabled and forced to
             // false; LOD and scenarios stay as given.
             on(b);
             b.setBool(L"useUnrealBaseMaterials", true);
         },
         L"DEEEEE", L"all", L"instancingHISM", false, true, true, true},
        {"by material",
         [&](gnr::AttributeMapBuilder& b) {
             // Merging by material takes away LOD and scenarios but, unlike the global modes,
             // leaves metadata at "all".
             on(b);
             b.setString(L"meshMerging", L"perInitialShapeByMaterial");
         },
         L"EEDDEE", L"all", L"instancingHISM", true, false, false, false},
        {"globally",
         [&](gnr::AttributeMapBuilder& b) {
             // Merging globally also disables metadata and forces it to "none", in addition to LOD
             // and scenarios.
             on(b);
             b.setString(L"meshMerging", L"globally");
         },
         L"EDDDEE", L"none", L"instancingHISM", true, false, false, false},
        {"unknown merging",
         [&](gnr::AttributeMapBuilder& b) {
             // The values are case-sensitive: with a capital P this is not the default
             // "perInitialShape", and it gets the same result as "globally".
             on(b);
             b.setString(L"meshMerging", L"PerInitialShape");
         },
         L"EDDDEE", L"none", L"instancingHISM", true, false, false, false},
        {"instancing on, per shape",
         [&](gnr::AttributeMapBuilder& b) {
             // The instancing value is the one Twinmotion forces, but here it was chosen by the
             // caller, so the state stays enabled.
             on(b);
             b.setString(L"instancing", L"useInstancing");
         },
         L"EEEEEE", L"all", L"useInstancing", true, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Validated v = validate(*info, c.edit);
        ASSERT_NE(v.options, nullptr);
        ASSERT_NE(v.states, nullptr);
        // Must match the letter order of Case::states, since the letters are joined in this
        // sequence.
        const wchar_t* order[] = {L"useTextureAtlas", L"metadata",   L"exportLod",
                                  L"exportScenarios", L"instancing", L"useUnrealBaseMaterials"};
        std::wstring states;
        for (const wchar_t* key : order) {
            const wchar_t* state = v.states->getString(key);
            ASSERT_NE(state, nullptr) << key;
            // Any state that starts with neither letter becomes "?", which matches no expected
            // text and so shows up in the failure message at its position.
            states += state[0] == L'E' ? L'E' : state[0] == L'D' ? L'D' : L'?';
        }
        EXPECT_EQ(states, c.states);
        EXPECT_EQ(std::wstring(v.options->getString(L"metadata")), c.metadata);
        EXPECT_EQ(std::wstring(v.options->getString(L"instancing")), c.instancing);
        EXPECT_EQ(v.options->getBool(L"useTextureAtlas"), c.atlas);
        EXPECT_EQ(v.options->getBool(L"exportLod"), c.lod);
        EXPECT_EQ(v.options->getBool(L"exportScenarios"), c.scenarios);
        EXPECT_EQ(v.options->getBool(L"useUnrealBaseMaterials"), c.baseMaterials);
        // No edit sets baseName, so in every case the default has to come out of the validation.
        EXPECT_EQ(std::wstring(v.options->getString(L"baseName")), L"default_name");
    }
}

TEST(UnrealOptionsValidator, BaseNameIsLegalizedAsAFileName) {
    const Owned<const gnr::EncoderInfo> info = factoryInfo();
    // Illegal characters become underscores, and only the part after the last slash is kept, so
    // "../../evil" cannot lead out of the output folder. The letter "ö" gives two underscores
    // because it takes two bytes in UTF-8.
    const struct {
        std::wstring given, validated;
    } cases[] = {
        {L"city", L"city"},
        {L"my:city*1", L"my_city_1"},
        {L"../../evil", L"evil"},
        {L"blöck", L"bl__ck"},
    };
    for (const auto& c : cases) {
        // Narrows each wide character to one char for the trace only; the comparison below uses
        // the wide strings.
        SCOPED_TRACE(std::string(c.given.begin(), c.given.end()));
        const Validated v =
            validate(*info, [&](gnr::AttributeMapBuilder& b) { b.setString(L"baseName", c.given.c_str()); });
        EXPECT_EQ(std::wstring(v.options->getString(L"baseName")), c.validated);
    }
}

TEST(UnrealNamePreparator, ObjectFileAndOtherKinds) {
    unreal::UnrealNamePreparator preparator;
    // Clears the recorded SDK calls, so that the count checked after the loop covers only the
    // names legalized here.
    datasmith::resetSdkCalls();
    // The kind selects the rule. Kinds 0, 2 and 6 replace blanks, dots and slashes by underscores,
    // and kind 4 keeps "ä". Kind 5 is a file name: folders before a slash are dropped, blanks and
    // the extension stay, a backslash is an ordinary illegal character, and an empty stem gets an
    // underscore. Kind 7 is left untouched.
    const struct {
        std::uint32_t kind;
        std::wstring name, legal;
    } cases[] = {
        {0, L"my material.1", L"my_material_1"},
        {1, L"", L""},
        {2, L"Parcel 7", L"Parcel_7"},
        {4, L"bläck", L"bläck"},
        {6, L"a/b", L"a_b"},
        {5, L"C:/textures/wall tile.png", L"wall tile.png"},
        {5, L"noextension", L"noextension"},
        {5, L".hidden", L"_.hidden"},
        {5, L"dir\\file.jpg", L"dir_file.jpg"},
        {5, L"café.png", L"caf__.png"},
        {7, L"any thing:/", L"any thing:/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        // The name is changed in place, so the constant case is copied first.
        std::wstring name = c.name;
        preparator.legalize(name, c.kind);
        EXPECT_EQ(name, c.legal);
    }
    const datasmith::SdkCalls calls = datasmith::sdkCalls();
    // Of all the names above only "café.png" leaves an entry, and it holds the stem in UTF-8
    // without the extension.
    ASSERT_EQ(calls.bogusChars.size(), 1u);
    EXPECT_EQ(calls.bogusChars[0], "caf\xc3\xa9");

    // Uniquifying is the default preparator's, per kind and namespace.
    const auto ns = preparator.newNamespace();
    // An empty name stays empty when only legalized, as in the table above, but becomes "unnamed"
    // when it must also be unique.
    EXPECT_EQ(preparator.legalizedAndUniquified(L"", 1, ns), L"unnamed");
    EXPECT_EQ(preparator.legalizedAndUniquified(L"a b", 2, ns), L"a_b");
    // These calls depend on their order, because the namespace remembers what it has handed out.
    // The second "a b" is legalized to "a_b", found taken and given "_1"; for a file the number
    // goes before the extension.
    EXPECT_EQ(preparator.legalizedAndUniquified(L"a b", 2, ns), L"a_b_1");
    EXPECT_EQ(preparator.legalizedAndUniquified(L"t.png", 5, ns), L"t.png");
    EXPECT_EQ(preparator.legalizedAndUniquified(L"t.png", 5, ns), L"t_1.png");
}

} // namespace
