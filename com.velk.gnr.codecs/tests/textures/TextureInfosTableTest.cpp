// The texture encoders' infos against one table: per option its default, order, group and range.
#include "CodecsTestSupport.h"

#include "jpga/JPGAEncoder.h"
#include "textures/TextureCodecFactories.h"
#include "textures/TextureEncoders.h"

#include "gnr/Annotation.h"
#include "gnr/AttributeMapBuilder.h"
#include "gnr/EncoderInfo.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

namespace {

using codecstest::Owned;
using Default = std::variant<bool, int, double, std::wstring, std::vector<int>>;

// One expected option. The test reads the option's default and its @Order, @Group and @Range
// annotations from an encoder info and compares them with these fields exactly, so a number must
// be written as the same double the info holds.
struct Row {
    const wchar_t* key;
    // The alternative held here also picks the getter in defaultOf, so the literal's type matters:
    // 1.0 is read with getFloat, while 1 would be read with getInt.
    Default value;
    double order;
    double group;
    // Left empty, it means the option must have no @Range at all, except for the two enumeration
    // keys the test exempts.
    std::optional<std::pair<double, double>> range = std::nullopt;
};

// Scans the key's annotations in index order and returns the first with that name, or null when
// there is none, so callers check before they dereference.
const gnr::Annotation* annotation(const gnr::EncoderInfo& info, const wchar_t* key, const wchar_t* name) {
    for (std::size_t i = 0; i < info.getAnnotationCount(key); ++i) {
        const gnr::Annotation* a = info.getAnnotation(key, i);
        if (std::wcscmp(a->getName(), name) == 0)
            return a;
    }
    return nullptr;
}

// Only the type of like is used, not its value. The result holds the same alternative, which the
// comparison needs, since variants holding different alternatives are never equal.
Default defaultOf(const gnr::AttributeMap& map, const wchar_t* key, const Default& like) {
    // The case numbers are positions in Default's list of alternatives, so reordering that list
    // means renumbering these cases.
    switch (like.index()) {
    case 0:
        return map.getBool(key);
    case 1:
        return map.getInt(key);
    case 2:
        return map.getFloat(key);
    case 3:
        return std::wstring(map.getString(key));
    default: {
        std::size_t n = 0;
        const std::int32_t* v = map.getIntArray(key, &n);
        return std::vector<int>(v, v + n);
    }
    }
}

// Six rows shared by the encoders that take the full texture option set; only the default file
// name differs between them.
std::vector<Row> textureSet(const wchar_t* name) {
    return {{L"textureName", std::wstring(name), 15100, 4},
            {L"textureMaxDimension", 0, 15110, 4},
            {L"textureScalingFactor", 1.0, 15120, 4, std::make_pair(0.1, 1.0)},
            {L"textureFixedDimensions", std::vector<int>{0, 0}, 15125, 4},
            {L"textureBase64", false, 15130, 4},
            {L"textureFlipH", false, 15140, 4}};
}

// Takes rows by value, so the caller's list stays unchanged and the result is a new list with more
// at its end.
std::vector<Row> plus(std::vector<Row> rows, const std::vector<Row>& more) {
    rows.insert(rows.end(), more.begin(), more.end());
    return rows;
}

const Row EXISTING_FILES{L"existingFiles", std::wstring(L"OVERWRITE"), 7100, 5};

TEST(TextureInfosTable, DefaultsOrdersGroupsAndRanges) {
    // Used for both JPEG infos below, which holds the two encoders to identical options.
    const std::vector<Row> jpeg{{L"textureQuality", 1.0, 16100, 4, std::make_pair(0.1, 1.0)},
                                {L"forceJFIFHeaders", false, 16200, 4},
                                EXISTING_FILES};
    const struct {
        common::EncoderInfoPtr (*build)();
        std::vector<Row> rows;
    } infos[] = {
        {&textures::createJPGEncoderInfo, plus(textureSet(L"texture.jpg"), jpeg)},
        {&jpga::createEncoderInfo, plus(textureSet(L"texture.jpg"), jpeg)},
        {&textures::createPNGEncoderInfo,
         plus(textureSet(L"texture.png"),
              {{L"textureCompression", 6, 17100, 4, std::make_pair(1.0, 9.0)}, EXISTING_FILES})},
        {&textures::createTIFFEncoderInfo, plus(textureSet(L"texture.tif"), {EXISTING_FILES})},
        {&textures::createRAWEncoderInfo, plus(textureSet(L"texture.mem"), {EXISTING_FILES})},
        {&textures::createDxtEncoderInfo,
         {{L"textureName", std::wstring(L"texture.ext"), 15100, 4},
          {L"textureFlipH", false, 15140, 4},
          EXISTING_FILES}},
        {&textures::createLercEncoderInfo,
         {{L"textureName", std::wstring(L"texture.ext"), 15100, 4},
          {L"textureMaxError", double(0.1f), 15200, 4}, // the float 0.1 widened, not 0.1
          {L"textureFlipH", false, 15140, 4},
          {L"lercVersion", std::wstring(L"LERC_V1"), 15300, 4},
          EXISTING_FILES}},
    };
    for (const auto& entry : infos) {
        const common::EncoderInfoPtr info = entry.build();
        const std::wstring id = info->getID();
        SCOPED_TRACE(std::string(id.begin(), id.end()));
        EXPECT_EQ(info->getType(), gnr::CT_TEXTURE);
        // Validating an empty map leaves the encoder to fill in its values, so what comes back is
        // read as the defaults.
        const Owned<const gnr::AttributeMap> empty = codecstest::makeMap([](gnr::AttributeMapBuilder&) {});
        const gnr::AttributeMap* validated = nullptr;
        ASSERT_EQ(info->createValidatedOptionsAndStates(empty.get(), &validated), gnr::STATUS_OK);
        // Takes ownership of the raw out pointer once the call is known to have succeeded.
        const Owned<const gnr::AttributeMap> defaults(validated);

        std::size_t count = 0;
        const wchar_t* const* keys = info->getDefaultOptionKeys(&count);
        std::set<std::wstring> declared, tabled;
        // Keys containing _state are left out, so the table doesn't need rows for them.
        for (std::size_t i = 0; i < count; ++i)
            if (std::wstring(keys[i]).find(L"_state") == std::wstring::npos)
                declared.insert(keys[i]);
        for (const Row& row : entry.rows) {
            SCOPED_TRACE(std::wstring(row.key).size());
            tabled.insert(row.key);
            EXPECT_EQ(defaultOf(*defaults, row.key, row.value), row.value)
                << std::string(row.key, row.key + std::wcslen(row.key));
            const gnr::Annotation* order = annotation(*info, row.key, L"@Order");
            // A missing annotation ends the whole test here, because the next line dereferences
            // it; the remaining encoders then go unchecked.
            ASSERT_NE(order, nullptr);
            EXPECT_EQ(order->getArgument(0)->getFloat(), row.order);
            const gnr::Annotation* group = annotation(*info, row.key, L"@Group");
            ASSERT_NE(group, nullptr);
            // The group number is the second argument of @Group, unlike @Order, whose number is
            // the first.
            EXPECT_EQ(group->getArgument(1)->getFloat(), row.group);
            const gnr::Annotation* range = annotation(*info, row.key, L"@Range");
            if (row.range) {
                ASSERT_NE(range, nullptr);
                EXPECT_EQ(range->getArgument(0)->getFloat(), row.range->first);
                EXPECT_EQ(range->getArgument(1)->getFloat(), row.range->second);
            } else if (row.key != std::wstring(L"existingFiles") && row.key != std::wstring(L"lercVersion")) {
                EXPECT_EQ(range, nullptr); // enumerations list their enumerants as the range
            }
        }
        // Comparing sets catches both directions: an option the encoder declares without a row,
        // and a row whose key the encoder doesn't declare.
        EXPECT_EQ(declared, tabled);
    }
    // Widened, 0.1f is about 0.1000000015, so the textureMaxError row would not match a plain 0.1.
    EXPECT_NE(double(0.1f), 0.1);
}

} // namespace
