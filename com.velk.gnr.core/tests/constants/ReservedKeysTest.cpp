/*
 * Runs a table of cases showing that a key's value type and its text together decide what an
 * initial shape attribute is used for. The same key can land in different classes: /cache/key is
 * Skipped as a string but a DeclaredAttribute as a float. Each row goes through
 * constants::classifyInitialShapeKey on its own, so the rows share no state and can stand in any
 * order.
 */
#include "constants/ReservedKeys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using gnr::Attributable;
using Use = constants::InitialShapeKeyUse;

TEST(ReservedKeys, ClassifiesInitialShapeKeysByValueType) {
    struct Case {
        Attributable::PrimitiveType type;
        const wchar_t* key;
        Use expected;
    };
    // Rows are grouped by value type, because the type decides which reserved keys count.
    // /srlenv/maxDerivationDepth is an EnvironmentSetting as a float or an int, while a string
    // under /srlenv/ falls through to DeclaredAttribute. An int that matches nothing reserved is
    // Ignored rather than declared, so "count" and an int local edit end the same way.
    const std::vector<Case> cases = {
        {Attributable::PT_STRING, L"/shapeTree/localEdits/3/height", Use::LocalEdit},
        {Attributable::PT_STRING, L"/cache/key", Use::Skipped},
        {Attributable::PT_STRING, L"/cache/key2", Use::DeclaredAttribute}, // exact key only
        {Attributable::PT_STRING, L"/qn/style", Use::Attribute},
        {Attributable::PT_STRING, L"/qn/styleName", Use::Attribute},
        {Attributable::PT_STRING, L"/QN/style", Use::DeclaredAttribute}, // case-sensitive
        {Attributable::PT_STRING, L"/srlenv/x", Use::DeclaredAttribute}, // no string settings
        {Attributable::PT_STRING, L"name", Use::DeclaredAttribute},
        {Attributable::PT_FLOAT, L"/srlenv/maxDerivationDepth", Use::EnvironmentSetting},
        {Attributable::PT_FLOAT, L"/shapeTree/localEdits/x", Use::LocalEdit},
        {Attributable::PT_FLOAT, L"/cache/key", Use::DeclaredAttribute},
        {Attributable::PT_FLOAT, L"/srlenv", Use::DeclaredAttribute}, // prefix needs its "/"
        {Attributable::PT_FLOAT, L"height", Use::DeclaredAttribute},
        {Attributable::PT_BOOL, L"/srlenv/flag", Use::EnvironmentSetting},
        {Attributable::PT_BOOL, L"/shapeTree/localEdits/x", Use::LocalEdit},
        {Attributable::PT_BOOL, L"/qn/style", Use::DeclaredAttribute},
        {Attributable::PT_INT, L"/srlenv/maxDerivationDepth", Use::EnvironmentSetting},
        {Attributable::PT_INT, L"/arrayDimRows/heights", Use::ArrayRowCount},
        {Attributable::PT_INT, L"/arrayDimRows/", Use::Ignored}, // no array name
        {Attributable::PT_INT, L"/shapeTree/localEdits/x", Use::Ignored},
        {Attributable::PT_INT, L"count", Use::Ignored},
        {Attributable::PT_STRING_ARRAY, L"/edgeattr/names", Use::PerEdgeAttribute},
        {Attributable::PT_FLOAT_ARRAY, L"/edgeattr/widths", Use::PerEdgeAttribute},
        {Attributable::PT_BOOL_ARRAY, L"/edgeattr/flags", Use::PerEdgeAttribute},
        {Attributable::PT_FLOAT_ARRAY, L"streetWidth", Use::StreetWidths},
        {Attributable::PT_FLOAT_ARRAY, L"streetWidths", Use::DeclaredAttribute},
        {Attributable::PT_STRING_ARRAY, L"streetWidth", Use::DeclaredAttribute},
        {Attributable::PT_BOOL_ARRAY, L"flags", Use::DeclaredAttribute},
        {Attributable::PT_INT_ARRAY, L"/edgeattr/ids", Use::Ignored},
        {Attributable::PT_INT_ARRAY, L"ids", Use::Ignored},
        {Attributable::PT_BLIND_DATA, L"data", Use::Unsupported},
        {Attributable::PT_BLIND_DATA_ARRAY, L"data", Use::Unsupported},
        {Attributable::PT_UNDEFINED, L"x", Use::Unsupported},
        {Attributable::PT_COUNT, L"x", Use::Unsupported},
    };
    for (const auto& c : cases) {
        // The message gives the key's length, not its text: 10 points to /cache/key and 11 to
        // /cache/key2 among the string rows.
        EXPECT_EQ(constants::classifyInitialShapeKey(c.type, c.key), c.expected)
            << "type " << c.type << " key length " << std::wstring(c.key).size();
    }
}
