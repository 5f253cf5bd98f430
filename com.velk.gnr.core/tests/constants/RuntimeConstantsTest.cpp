#include "constants/RuntimeConstants.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace {

using Store = std::map<std::wstring, std::variant<double, std::wstring>>;

// A float look-up over a store: a key of another type reads as absent.
std::optional<double> lookUpFloat(const Store& store, const std::wstring& name, util::Version version) {
    return constants::lookUpAttributeWithFallback(name, version, [&](const std::wstring& key) -> std::optional<double> {
        const auto it = store.find(key);
        if (it == store.end() || !std::holds_alternative<double>(it->second)) {
            return std::nullopt;
        }
        return std::get<double>(it->second);
    });
}

} // namespace

TEST(AttributeFallback, MapsStyleAndQualifiedNamesAsSpecified) {
    const util::Version v11{1, 1};
    const util::Version v12{1, 2};
    const util::Version v20{2, 0};
    struct Case {
        const wchar_t* name;
        Store store;
        util::Version version;
        std::optional<double> expected;
    };
    const std::vector<Case> cases = {
        // the name itself wins
        {L"Default$height", {{L"Default$height", 1.0}, {L"height", 2.0}}, v12, 1.0},
        // style prefix dropped
        {L"Default$height", {{L"height", 2.0}}, v12, 2.0},
        // a trailing "$" is no style prefix: the look-up ends
        {L"height$", {{L"height", 2.0}, {L"", 3.0}}, v11, std::nullopt},
        // without "$" the first mapping fails and ends the look-up, whatever the version
        {L"Lot.height", {{L"height", 2.0}}, v11, std::nullopt},
        {L"Lot.height", {{L"height", 2.0}}, v12, std::nullopt},
        // qualified name: only below 1.2
        {L"Default$Lot.height", {{L"height", 2.0}}, v11, 2.0},
        {L"Default$Lot.height", {{L"height", 2.0}}, v12, std::nullopt},
        {L"Default$Lot.height", {{L"height", 2.0}}, v20, std::nullopt},
        {L"Default$Lot.height", {{L"height", 2.0}}, util::Version{0, 9}, 2.0},
        // the style-free name is tried before the short name
        {L"Default$Lot.height", {{L"Lot.height", 4.0}, {L"height", 2.0}}, v11, 4.0},
        // a mapped name of another type does not count: the next mapping is tried
        {L"Default$Lot.height", {{L"Lot.height", std::wstring(L"x")}, {L"height", 2.0}}, v11, 2.0},
        // the short name is taken from the whole name, after its last "."
        {L"X$.height", {{L"height", 2.0}}, v11, 2.0},
        {L"X$a.b.height", {{L"height", 2.0}}, v11, 2.0},
        // a name ending in "." has no short name
        {L"X$Lot.", {{L"", 2.0}, {L"Lot.", 5.0}}, v11, 5.0},
        {L"X$Lot.", {{L"", 2.0}}, v11, std::nullopt},
        // nothing found
        {L"Default$width", {{L"height", 2.0}}, v11, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(lookUpFloat(c.store, c.name, c.version), c.expected)
            << "name " << std::string(c.name, c.name + std::wcslen(c.name)) << " version " << c.version.major << "."
            << c.version.minor;
    }
}

TEST(RuntimeConstants, ExtensionLibrarySuffixIsExactAndCaseSensitive) {
    const std::vector<std::pair<const char*, bool>> cases = {
        {"/plugins/libcodecs.so", true},
        {"libx.so", true},
        {"libx.SO", false},
        {"libx.So", false},
        {"libx.so.1", false},
        {"libx.dll", false},
        {"libx", false},
        {"/plugins/so", false},
        {"dir.so/libx.txt", false},
    };
    for (const auto& [path, expected] : cases) {
        EXPECT_EQ(constants::hasExtensionLibrarySuffix(path), expected) << path;
    }
}
