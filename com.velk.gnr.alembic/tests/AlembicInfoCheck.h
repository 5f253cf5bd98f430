#pragma once

// The Alembic encoder's info against one table of its 15 options, its identity, icon and
// initial-shape attribute. The check returns its findings as text, so that a child process can
// report them too.

#include "gnr/AttributeMap.h"
#include "gnr/EncoderInfo.h"

#include <string>
#include <variant>
#include <vector>

namespace abctest {

using Value = std::variant<bool, int, std::wstring, std::vector<double>>;

struct OptionRowExpectation {
    std::wstring key;
    gnr::Attributable::PrimitiveType type;
    Value value;
    std::wstring label;
    std::wstring description;
    double order;
    std::wstring group;
    double groupOrder;
    std::vector<double> range; // empty or {minimum, maximum}
    std::vector<std::wstring> enumerants;
    bool hidden;
    bool point3d;
};

// The table, in the order of the info.
const std::vector<OptionRowExpectation>& optionTable();

// The value of the key in the map as the table holds it.
Value valueOf(const gnr::AttributeMap& map, const std::wstring& key);

// Empty when the info is the Alembic encoder's: id, name, description, ".abc", geometry, a 64 x 64
// RGBA icon, the one initial-shape attribute with its description, and every option of the table
// with its type, default (as validation of an empty map gives it) and annotations in order.
std::vector<std::string> checkEncoderInfo(const gnr::EncoderInfo& info);

} // namespace abctest
