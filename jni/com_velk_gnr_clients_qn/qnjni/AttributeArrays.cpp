/*
 * Walks the typed attribute arrays handed over by the application and turns each entry into one
 * call on an AttributableSetter. For each type, readAttributes looks up the key in the shared
 * string table, has valueRange work out which values belong to the attribute, and passes them on
 * as a single value or an array. The indices are checked at the point where they are used, not in
 * a pass beforehand. A std::out_of_range can therefore come after earlier attributes have already
 * been set.
 */
#include "qnjni/AttributeArrays.h"

#include "gnr/AttributableSetter.h"

#include "util/base/UTF16.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace qnjni {

namespace {

// Indexed by AttributeArrays::Type, so the order must follow that enum; the names appear only in
// error messages.
const char* const GROUP_NAMES[4] = {"bool", "int", "float", "string"};

[[noreturn]] void outOfRange(const char* group, const char* array) {
    throw std::out_of_range(std::string("attribute arrays: index outside the ") + group + " " + array);
}

// Adds the group and the common prefix to the message of the general lookup: a bad key index of an
// int attribute reads "attribute arrays: index outside the int keys".
std::wstring tableString(const AttributeArrays& a, std::int64_t k, const char* group, const char* what) {
    try {
        return qnjni::tableString(a.chars, a.offsets, k, (std::string(group) + " " + what).c_str());
    } catch (const std::out_of_range& e) {
        throw std::out_of_range(std::string("attribute arrays: ") + e.what());
    }
}

} // namespace

// With ranges {0, -1, 4}, attribute 0 begins at 0 and the negative next entry makes it the single
// value [0, 1). Attribute 1 begins at |-1| = 1 and is the array [1, 4).
ValueRange valueRange(const AttributeGroup& g, std::size_t i, std::int64_t valueCount, const char* group) {
    // Each attribute also needs the entry after its own, so n attributes take n + 1 ranges.
    if (i + 1 >= g.ranges.size) {
        outOfRange(group, "ranges");
    }
    // Widened to 64 bits, so that negating the smallest 32-bit value cannot overflow.
    const std::int64_t first = g.ranges.data[i];
    const std::int64_t next = g.ranges.data[i + 1];
    ValueRange r{first < 0 ? -first : first, 0, next < 0};
    r.end = r.single ? r.begin + 1 : next;
    // Equal ends pass, as an empty array. A single value starting exactly at valueCount fails,
    // because its end lies one beyond.
    if (r.end < r.begin || r.end > valueCount) {
        outOfRange(group, "values");
    }
    return r;
}

// The size of a bool group is in bytes, so 2 bytes count as 16 values even if the last bits are
// only padding.
std::int64_t valueCount(const AttributeGroup& g, int type) {
    return type == AttributeArrays::BOOL ? static_cast<std::int64_t>(g.values.size) * 8
                                         : static_cast<std::int64_t>(g.values.size);
}

// With offsets {0, 3, 3, 7}, string 1 is empty, string 2 is units 3 to 6, and k = 3 throws because
// no end offset follows it.
std::wstring tableString(Span<std::uint16_t> chars, Span<std::int32_t> offsets, std::int64_t k, const char* what) {
    if (k < 0 || k + 1 >= static_cast<std::int64_t>(offsets.size)) {
        throw std::out_of_range(std::string("index outside the ") + what);
    }
    const std::int64_t begin = offsets.data[k];
    const std::int64_t end = offsets.data[k + 1];
    if (begin < 0 || end < begin || end > static_cast<std::int64_t>(chars.size)) {
        throw std::out_of_range("index outside the string offsets");
    }
    return util::fromUTF16Units(std::u16string_view(reinterpret_cast<const char16_t*>(chars.data) + begin,
                                                    static_cast<std::size_t>(end - begin)));
}

void readAttributes(const AttributeArrays& a, gnr::AttributableSetter& setter) {
    for (int type = 0; type < 4; ++type) {
        const AttributeGroup& g = a.groups[type];
        const char* name = GROUP_NAMES[type];
        // Checked once for the whole group, which covers each keys access in the loop; ranges and
        // values are checked per attribute.
        if (g.count > g.keys.size) {
            outOfRange(name, "keys");
        }
        const std::int64_t values = valueCount(g, type);
        for (std::size_t i = 0; i < g.count; ++i) {
            const std::wstring key = tableString(a, g.keys.data[i], name, "keys");
            const ValueRange r = valueRange(g, i, values, name);
            // A single value always has n == 1, so reading element 0 in the single branches below
            // is within bounds.
            const std::size_t n = static_cast<std::size_t>(r.end - r.begin);
            switch (type) {
            case AttributeArrays::BOOL: {
                const auto* bytes = static_cast<const std::uint8_t*>(g.values.data);
                // The setter needs a bool pointer, which the packed std::vector<bool> cannot give.
                std::unique_ptr<bool[]> values(new bool[n + 1]);
                for (std::size_t k = 0; k < n; ++k) {
                    const std::int64_t v = r.begin + static_cast<std::int64_t>(k);
                    // Value 10 is in byte 10 / 8 = 1 under the mask 0x80 >> 2 = 0x20, the third
                    // bit from the top.
                    values[k] = (bytes[v / 8] & (0x80u >> (v % 8))) != 0;
                }
                if (r.single) {
                    setter.setBool(key.c_str(), values[0]);
                } else {
                    setter.setBoolArray(key.c_str(), values.get(), n);
                }
                break;
            }
            case AttributeArrays::INT: {
                // Points into the application's own array; ints are passed on without a copy.
                const auto* values = static_cast<const std::int32_t*>(g.values.data) + r.begin;
                if (r.single) {
                    setter.setInt(key.c_str(), values[0]);
                } else {
                    setter.setIntArray(key.c_str(), values, n);
                }
                break;
            }
            case AttributeArrays::FLOAT: {
                // The elements of the float group are doubles.
                const auto* values = static_cast<const double*>(g.values.data) + r.begin;
                if (r.single) {
                    setter.setFloat(key.c_str(), values[0]);
                } else {
                    setter.setFloatArray(key.c_str(), values, n);
                }
                break;
            }
            default: {
                // The range counts table indices, not characters; each index is checked in turn as
                // its string is looked up.
                const auto* indices = static_cast<const std::int32_t*>(g.values.data) + r.begin;
                std::vector<std::wstring> strings;
                strings.reserve(n);
                for (std::size_t k = 0; k < n; ++k) {
                    strings.push_back(tableString(a, indices[k], name, "values"));
                }
                if (r.single) {
                    setter.setString(key.c_str(), strings[0].c_str());
                } else {
                    // The pointers are collected only once strings is complete: if it grew
                    // afterwards, the strings could move and leave the pointers dangling.
                    std::vector<const wchar_t*> pointers;
                    pointers.reserve(n);
                    for (const std::wstring& s : strings) {
                        pointers.push_back(s.c_str());
                    }
                    setter.setStringArray(key.c_str(), pointers.data(), n);
                }
                break;
            }
            }
        }
    }
}

} // namespace qnjni
