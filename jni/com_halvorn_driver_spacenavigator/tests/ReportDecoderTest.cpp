#include "ReportDecoder.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

using Event = std::array<std::int32_t, 16>;
using Bytes = std::vector<std::uint8_t>;

// Every element set to a value no report writes, the handle in 0 and 1.
Event entry() {
    Event e{};
    for (std::size_t i = 0; i < e.size(); ++i) {
        e[i] = 1000 + static_cast<std::int32_t>(i);
    }
    e[15] = 0;
    return e;
}

Event with(Event e, std::initializer_list<std::pair<std::size_t, std::int32_t>> changes) {
    for (const auto& [i, v] : changes) {
        e[i] = v;
    }
    return e;
}

struct Case {
    const char* what;
    Event before;
    Bytes report;
    Event after;
};

TEST(ReportDecoder, Table) {
    const Event e = entry();
    const Case cases[] = {
        {"id 1, 7 bytes: translation, dead zone on X, elements 3 to 6 unchanged",
         e,
         {1, 3, 0, 0xFB, 0xFF, 200, 0},
         with(e, {{0, 0}, {1, -5}, {2, 200}, {15, 2}})},
        {"id 1, 13 bytes: translation and rotation",
         e,
         {1, 10, 0, 20, 0, 0x30, 0xF8, 0xFF, 0x7F, 0x00, 0x80, 5, 0},
         with(e, {{0, 10}, {1, 20}, {2, -2000}, {3, 32767}, {4, -32768}, {5, 5}, {15, 3}})},
        {"id 2: rotation",
         e,
         {2, 0xFC, 0xFF, 4, 0, 0xFB, 0xFF},
         with(e, {{0, 0}, {1, 0}, {3, 0}, {4, 0}, {5, -5}, {15, 1}})},
        {"buttons 0x01 0x00", e, {3, 0x01, 0x00}, with(e, {{0, 0}, {1, 0}, {6, 2}, {15, 4}})},
        {"buttons 0x00 0x01", e, {3, 0x00, 0x01}, with(e, {{0, 0}, {1, 0}, {6, 131584}, {15, 4}})},
        {"buttons 0xFF 0xFF", e, {3, 0xFF, 0xFF}, with(e, {{0, 0}, {1, 0}, {6, 33554430}, {15, 4}})},
        {"id 4 changes only elements 0 and 1", e, {4, 1, 2, 3, 4, 5, 6}, with(e, {{0, 0}, {1, 0}})},
        {"-4 and 4 become 0, -5 and 5 stay",
         e,
         {1, 0xFC, 0xFF, 4, 0, 0xFB, 0xFF, 5, 0, 0, 0, 0, 0},
         with(e, {{0, 0}, {1, 0}, {2, -5}, {3, 5}, {4, 0}, {5, 0}, {15, 3}})},
        {"a flag set on entry stays set",
         with(e, {{15, 4}}),
         {2, 9, 0, 9, 0, 9, 0},
         with(e, {{0, 0}, {1, 0}, {3, 9}, {4, 9}, {5, 9}, {15, 5}})},
        {"id 1 of 12 bytes: translation only",
         e,
         {1, 7, 0, 8, 0, 9, 0, 1, 1, 1, 1, 1},
         with(e, {{0, 7}, {1, 8}, {2, 9}, {15, 2}})},
        {"an id 1 report too short for its axes decodes nothing", e, {1, 9, 0, 9}, with(e, {{0, 0}, {1, 0}})},
        {"an id 2 report too short for its axes decodes nothing", e, {2, 9, 0}, with(e, {{0, 0}, {1, 0}})},
        {"a button report without its second byte decodes nothing", e, {3, 1}, with(e, {{0, 0}, {1, 0}})},
        {"an empty report", e, {}, with(e, {{0, 0}, {1, 0}})},
    };
    for (const Case& c : cases) {
        Event event = c.before;
        // Exactly the report's bytes, so that asan sees any read past them.
        const std::unique_ptr<std::uint8_t[]> bytes(new std::uint8_t[c.report.size()]);
        std::copy(c.report.begin(), c.report.end(), bytes.get());
        spacenavigator::decodeReport(bytes.get(), c.report.size(), event.data());
        EXPECT_EQ(event, c.after) << c.what;
    }
}

} // namespace
