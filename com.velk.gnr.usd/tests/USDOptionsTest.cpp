// The USD encoder's option readers, its options validator and its name preparator.
#include "encoder/USDOptions.h"
#include "encoder/USDEncoderFactory.h"
#include "encoder/USDNamePreparator.h"

#include "gnr/AttributeMapBuilder.h"
#include "gnrtest/OwnedObject.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using Builder = gnrtest::Owned<gnr::AttributeMapBuilder>;
using Map = gnrtest::Owned<const gnr::AttributeMap>;

// Builds an attribute map from whatever the callback sets; an empty callback gives a map without
// keys. The builder is needed only until the map is created and goes out of scope on return.
Map mapOf(const std::function<void(gnr::AttributeMapBuilder&)>& fill) {
    const Builder builder(gnr::AttributeMapBuilder::create());
    fill(*builder);
    return Map(builder->createAttributeMap());
}

// Each reader on a missing key, a key of another type and a good value; the out values start
// as sentinels so that "untouched" shows.
TEST(USDOptionReaders, MissingMistypedAndGoodValues) {
    const Map missing = mapOf([](gnr::AttributeMapBuilder&) {});
    // Every key is present but holds a type its reader does not take. The strings "false" and
    // "1,2,3" show that text is not parsed into a bool or a point, and the two layer arrays have
    // their element types exchanged.
    const Map mistyped = mapOf([](gnr::AttributeMapBuilder& b) {
        b.setInt(L"baseName", 3);
        b.setString(L"errorFallback", L"false");
        b.setString(L"globalOffset", L"1,2,3");
        b.setIntArray(L"layerNames", nullptr, 0);
        b.setStringArray(L"layerMapping", nullptr, 0);
        b.setBool(L"fileType", true);
        b.setInt(L"meshMerging", 0);
    });
    const double offset[] = {1.5, -2, 3};
    const wchar_t* names[] = {L"city/north", L"park"};
    const std::int32_t mapping[] = {1, 0, 1};
    const Map good = mapOf([&](gnr::AttributeMapBuilder& b) {
        b.setString(L"baseName", L"tower");
        b.setBool(L"errorFallback", false);
        b.setFloatArray(L"globalOffset", offset, 3);
        b.setStringArray(L"layerNames", names, 2);
        b.setIntArray(L"layerMapping", mapping, 3);
        b.setString(L"fileType", L"USDZ");
        b.setString(L"meshMerging", L"perInitialShape");
    });

    // A null map, an empty map and a mistyped map must behave alike. The cast gives all three
    // entries one pointer type, without which the braced list could not be deduced.
    for (const gnr::AttributeMap* unreadable :
         {static_cast<const gnr::AttributeMap*>(nullptr), missing.get(), mistyped.get()}) {
        std::wstring text = L"sentinel";
        EXPECT_FALSE(usd::readStringOption(unreadable, L"baseName", text));
        EXPECT_EQ(text, L"sentinel");
        // Asked with both defaults, since a reader that returned a fixed value would pass one of
        // the two checks.
        EXPECT_TRUE(usd::readBoolOption(unreadable, L"errorFallback", true));
        EXPECT_FALSE(usd::readBoolOption(unreadable, L"errorFallback", false));
        double point[3] = {7, 8, 9};
        EXPECT_FALSE(usd::readPoint3Option(unreadable, L"globalOffset", point));
        EXPECT_EQ(point[0], 7);
        EXPECT_EQ(point[2], 9);
        std::vector<std::wstring> texts{L"sentinel"};
        EXPECT_FALSE(usd::readStringArrayOption(unreadable, L"layerNames", texts));
        EXPECT_EQ(texts, std::vector<std::wstring>{L"sentinel"});
        std::vector<std::int32_t> numbers{-7};
        EXPECT_FALSE(usd::readIntArrayOption(unreadable, L"layerMapping", numbers));
        EXPECT_EQ(numbers, std::vector<std::int32_t>{-7});
        // The enumeration readers have no default argument; they fall back to USDC and to merging
        // per initial shape by material.
        EXPECT_EQ(usd::readFileTypeOption(unreadable), usd::FILE_TYPE_USDC);
        EXPECT_EQ(usd::readMeshMergingOption(unreadable), usd::PER_INITIAL_SHAPE_BY_MATERIAL);
        // Reading all options at once follows the same fallbacks, so the result equals that of a
        // null map.
        EXPECT_EQ(usd::USDOptions::read(unreadable), usd::USDOptions::read(nullptr));
    }

    std::wstring text;
    EXPECT_TRUE(usd::readStringOption(good.get(), L"baseName", text));
    EXPECT_EQ(text, L"tower");
    // The file type can also be read as plain text, which returns the stored string and not the
    // enumeration value.
    EXPECT_TRUE(usd::readStringOption(good.get(), L"fileType", text));
    EXPECT_EQ(text, L"USDZ");
    // The stored false must win over the default true.
    EXPECT_FALSE(usd::readBoolOption(good.get(), L"errorFallback", true));
    double point[3] = {};
    EXPECT_TRUE(usd::readPoint3Option(good.get(), L"globalOffset", point));
    EXPECT_EQ(point[0], 1.5);
    EXPECT_EQ(point[1], -2);
    EXPECT_EQ(point[2], 3);
    // Starts non-empty to show that a successful read replaces the old contents instead of
    // appending to them.
    std::vector<std::wstring> texts{L"old"};
    EXPECT_TRUE(usd::readStringArrayOption(good.get(), L"layerNames", texts));
    EXPECT_EQ(texts, (std::vector<std::wstring>{L"city/north", L"park"}));
    std::vector<std::int32_t> numbers{9};
    EXPECT_TRUE(usd::readIntArrayOption(good.get(), L"layerMapping", numbers));
    EXPECT_EQ(numbers, (std::vector<std::int32_t>{1, 0, 1}));
    EXPECT_EQ(usd::readFileTypeOption(good.get()), usd::FILE_TYPE_USDZ);
    EXPECT_EQ(usd::readMeshMergingOption(good.get()), usd::PER_INITIAL_SHAPE);

    // A key outside the table is never read.
    EXPECT_FALSE(usd::readStringOption(good.get(), L"somethingElse", text));
}

// Enumeration texts match exactly: other letter case, a trailing space or an empty text selects
// the fallback. An offset is accepted only with three values.
TEST(USDOptionReaders, ValuesOutsideTheEnumerationsAndOffsetsOfOtherLengths) {
    struct Case {
        const wchar_t* fileType;
        const wchar_t* meshMerging;
        // Written as numbers: file type 0 is USDC and 1 is USDZ; mesh merging 0 is per initial
        // shape and 1 is per initial shape by material.
        int fileTypeId;
        int meshMergingId;
    };
    // The first three rows expect the fallbacks 0 and 1. The last row expects 1 and 0, so readers
    // that always fell back would fail on it.
    for (const Case& c : std::vector<Case>{{L"usdz", L"foo", 0, 1},
                                           {L"USDZ ", L"PERINITIALSHAPE", 0, 1},
                                           {L"", L"", 0, 1},
                                           {L"USDZ", L"perInitialShape", 1, 0}}) {
        const Map map = mapOf([&](gnr::AttributeMapBuilder& b) {
            b.setString(L"fileType", c.fileType);
            b.setString(L"meshMerging", c.meshMerging);
        });
        EXPECT_EQ(usd::readFileTypeOption(map.get()), c.fileTypeId);
        EXPECT_EQ(usd::readMeshMergingOption(map.get()), c.meshMergingId);
    }
    const double values[] = {1, 2, 3, 4};
    // Lengths on both sides of three. Four values are refused as a whole, not cut down to the
    // first three.
    for (std::size_t count : {0u, 2u, 4u}) {
        SCOPED_TRACE(count);
        const Map map = mapOf([&](gnr::AttributeMapBuilder& b) { b.setFloatArray(L"globalOffset", values, count); });
        double point[3] = {5, 5, 5};
        EXPECT_FALSE(usd::readPoint3Option(map.get(), L"globalOffset", point));
        EXPECT_EQ(point[1], 5);
        // With the offset refused, the complete options keep the origin.
        EXPECT_EQ(usd::USDOptions::read(map.get()).globalOffset, (common::Point3{0, 0, 0}));
    }
}

// Runs the validator and returns the base name it settled on. The pointer starts as null, so a
// call that produces no map yields "(none)" instead of a null access. The wrapper takes over the
// validated map, and the text is copied into the result before that map is released.
std::wstring validatedBaseName(const gnr::EncoderInfo& info, const gnr::AttributeMap* options) {
    const gnr::AttributeMap* validated = nullptr;
    EXPECT_EQ(info.createValidatedOptionsAndStates(options, &validated), gnr::STATUS_OK);
    const Map owned(validated);
    return owned ? owned->getString(L"baseName") : L"(none)";
}

TEST(USDOptionsValidator, LegalizesTheBaseNameAsALayerFileName) {
    const common::EncoderInfoPtr info = usd::createEncoderInfo();
    // Each illegal character becomes one underscore, so "my:model?" gains two. A leading digit is
    // kept behind an added underscore. Dots and hyphens are legal in file names.
    const struct {
        const wchar_t* given;
        const wchar_t* expected;
    } cases[] = {
        {L"my:model?", L"my_model_"}, {L"3d", L"_3d"},        {L"tower", L"tower"},
        {L"a.b-c", L"a.b-c"},         {L"tower.", L"tower."}, // the extension follows the dot, which stays
        {L"h\u00e4user", L"h_user"},
    };
    for (const auto& c : cases) {
        const Map options = mapOf([&](gnr::AttributeMapBuilder& b) { b.setString(L"baseName", c.given); });
        EXPECT_EQ(validatedBaseName(*info, options.get()), c.expected);
    }
    // No base name: the default, already legal.
    const Map none = mapOf([](gnr::AttributeMapBuilder&) {});
    EXPECT_EQ(validatedBaseName(*info, none.get()), L"base_name");
}

// Checks the rules for entities 0 to 7, which fall into three groups: identifiers, file names (4
// and 5) and paths (7). Numbers beyond those leave the name alone.
TEST(USDNamePreparator, LegalizesPerEntity) {
    struct Case {
        std::uint32_t entity;
        std::wstring name;
        std::wstring expected;
    };
    // The position in this list is the entity number, so the order must match the preparator's
    // numbering.
    const std::vector<std::wstring> defaults{L"material", L"mesh", L"shape",         L"unknown",
                                             L"texture",  L"file", L"initial_shape", L"path"};
    std::vector<Case> cases;
    for (std::uint32_t entity = 0; entity < 8; ++entity) {
        const bool file = entity == 4 || entity == 5;
        const bool path = entity == 7;
        cases.push_back({entity, L"", defaults[entity]});
        // A single trailing dot is removed first, which leaves an empty name, and that takes the
        // default like the row above.
        cases.push_back({entity, L".", defaults[entity]});
        cases.push_back({entity, L"a.b", file || path ? L"a.b" : L"a_b"});
        cases.push_back({entity, L"x/y:z", path ? L"x/y:z" : L"x_y_z"});
        cases.push_back({entity, L"name.", L"name"});
        // Only one trailing dot is removed. The other is then an ordinary character: kept in files
        // and paths, turned into an underscore in identifiers.
        cases.push_back({entity, L"name..", file || path ? L"name." : L"name_"});
        cases.push_back({entity, L"1st-floor", file || path ? L"_1st-floor" : L"_1st_floor"});
        cases.push_back({entity, L"Tower_9", L"Tower_9"});
        // The accented letter, the space and the ideograph are each replaced, giving three
        // underscores.
        cases.push_back({entity, L"caf\u00e9 \u4e2d", L"caf___"});
    }
    // For entities 8 and 99 nothing is changed: an empty name gets no default, and spaces, slashes
    // and a trailing dot stay.
    cases.push_back({8, L"", L""});
    cases.push_back({8, L"a b.", L"a b."});
    cases.push_back({99, L"x/y:z", L"x/y:z"});

    USDNamePreparator preparator;
    for (const Case& c : cases) {
        // legalize edits the string in place, so it works on a copy and the case keeps the
        // original for the failure message.
        std::wstring name = c.name;
        preparator.legalize(name, c.entity);
        EXPECT_EQ(name, c.expected) << c.entity << " " << std::string(c.name.begin(), c.name.end());
    }
}

// The three sets are nested: file names accept all identifier characters plus dot and hyphen, and
// paths add colon and slash to those.
TEST(USDNamePreparator, CharacterSetsGrowFromTheIdentifiers) {
    const usd::CharacterSet& identifier = usd::identifierCharacters();
    const usd::CharacterSet& fileName = usd::fileNameCharacters();
    const usd::CharacterSet& path = usd::pathCharacters();
    int identifiers = 0;
    for (wchar_t c = 0; c < 128; ++c) {
        // contains gives a bool, which adds 1 for each accepted character.
        identifiers += identifier.contains(c);
        if (identifier.contains(c)) {
            EXPECT_TRUE(fileName.contains(c));
            EXPECT_TRUE(path.contains(c));
        }
    }
    // Two times 26 letters, 10 digits and the underscore make 63.
    EXPECT_EQ(identifiers, 63);
    for (const wchar_t c : {L'.', L'-'})
        EXPECT_TRUE(!identifier.contains(c) && fileName.contains(c) && path.contains(c));
    for (const wchar_t c : {L':', L'/'})
        EXPECT_TRUE(!fileName.contains(c) && path.contains(c));
    // The last two values lie outside the 128 characters looped over above, so contains must
    // answer false for them too, even for the extreme value made from -1.
    for (const wchar_t c : {L' ', L'\\', L'?', L'\u00e9', static_cast<wchar_t>(-1)})
        EXPECT_FALSE(path.contains(c));
    // The function returns a reference to the same object on every call, so callers may keep it,
    // as this test does.
    EXPECT_EQ(&usd::identifierCharacters(), &identifier); // built once
}

} // namespace
