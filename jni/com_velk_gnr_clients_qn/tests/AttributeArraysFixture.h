/*
 * Lets a test describe attributes in plain vectors and get back the setter calls they cause, as
 * text. Strings go into a shared table first, and the groups then refer to them by index.
 */
#pragma once

// Attribute arrays over vectors a test fills, read through qnjni::readAttributes.

#include "qnjni/AttributeArrays.h"

#include "RecordingSetter.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qntest {

using qnjni::AttributeArrays;

// Attribute arrays over vectors the test fills.
struct Arrays {
    std::u16string chars;
    std::vector<std::int32_t> offsets{0};
    struct Group {
        std::vector<std::int32_t> keys;
        std::vector<std::uint8_t> bits;
        std::vector<std::int32_t> ints;
        std::vector<double> doubles;
        std::vector<std::int32_t> ranges;
        // Kept apart from the size of keys, so a test can make the two disagree.
        std::size_t count = 0;
    } groups[4];

    // The table has one offset more than it has strings. Adding "height" first makes the offsets
    // {0, 6} and returns index 0; an empty string repeats the last offset.
    std::int32_t string(const std::u16string& s) {
        chars += s;
        offsets.push_back(static_cast<std::int32_t>(chars.size()));
        return static_cast<std::int32_t>(offsets.size()) - 2;
    }
    // Hands out pointers into this object's vectors, so a view must not be used after they change.
    // read() builds a new one each time.
    AttributeArrays view() const {
        AttributeArrays a;
        a.chars = {reinterpret_cast<const std::uint16_t*>(chars.data()), chars.size()};
        a.offsets = {offsets.data(), offsets.size()};
        for (int t = 0; t < 4; ++t) {
            const Group& g = groups[t];
            a.groups[t].keys = {g.keys.data(), g.keys.size()};
            a.groups[t].ranges = {g.ranges.data(), g.ranges.size()};
            a.groups[t].count = g.count;
            if (t == AttributeArrays::BOOL) {
                a.groups[t].values = {g.bits.data(), g.bits.size()};
            } else if (t == AttributeArrays::FLOAT) {
                a.groups[t].values = {g.doubles.data(), g.doubles.size()};
            } else {
                // String groups land here too: their values are indices into the string table.
                a.groups[t].values = {g.ints.data(), g.ints.size()};
            }
        }
        return a;
    }
    std::vector<std::wstring> read() const {
        RecordingSetter setter;
        qnjni::readAttributes(view(), setter);
        return setter.calls;
    }
};

} // namespace qntest
