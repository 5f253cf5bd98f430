/*
 * Feeds hand-written descriptors to the parser, first as a table of whole and broken ones with the
 * expected usage, then as every prefix of one longer descriptor. The table covers each kind of
 * item the parser acts on, and the prefixes cover each place where input can stop.
 */
#include "hidinput/ReportDescriptor.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// `what` is printed when a check fails and so names the row; an empty `expected` means that the
// parser must give no usage.
struct Case {
    const char* what;
    Bytes descriptor;
    std::optional<hidinput::CollectionUsage> expected;
};

// Usage Page (Generic Desktop), Usage (Multi-axis Controller), Collection (Application), ...
const Bytes MULTI_AXIS = {0x05, 0x01, 0x09, 0x08, 0xA1, 0x01, 0xA1, 0x00, 0x85, 0x01, 0x16, 0x0C, 0xFE, 0x26, 0xF4,
                          0x01, 0x09, 0x30, 0x09, 0x31, 0x09, 0x32, 0x75, 0x10, 0x95, 0x03, 0x81, 0x02, 0xC0, 0xC0};
// The page changes to 7 inside the collection. The expected page is still 1, since the parser has
// returned by then.
const Bytes KEYBOARD = {0x05, 0x01, 0x09, 0x06, 0xA1, 0x01, 0x05, 0x07, 0x19, 0xE0, 0x29, 0xE7,
                        0x15, 0x00, 0x25, 0x01, 0x75, 0x01, 0x95, 0x08, 0x81, 0x02, 0xC0};
const Bytes MOUSE = {0x05, 0x01, 0x09, 0x02, 0xA1, 0x01, 0x09, 0x01, 0xA1, 0x00,
                     0x05, 0x09, 0x19, 0x01, 0x29, 0x03, 0x81, 0x02, 0xC0, 0xC0};

TEST(ReportDescriptor, FirstApplicationCollection) {
    // In the Push/Pop row the page goes 1, saved, 9, then back to 1 before Usage 8 is read. In the
    // row on local items, the main item 0x81 drops the pending Usage 8, so the collection reports
    // usage 0. In the row that ends inside an item, 0x0A announces two data bytes and one follows.
    const Case cases[] = {
        {"multi-axis controller", MULTI_AXIS, hidinput::CollectionUsage{1, 8}},
        {"keyboard", KEYBOARD, hidinput::CollectionUsage{1, 6}},
        {"mouse: its physical collection comes after the application one", MOUSE, hidinput::CollectionUsage{1, 2}},
        {"a physical collection first does not count",
         {0x05, 0x01, 0x09, 0x01, 0xA1, 0x00, 0xC0, 0x09, 0x08, 0xA1, 0x01, 0xC0},
         hidinput::CollectionUsage{1, 8}},
        {"the first Usage before the collection is its usage",
         {0x05, 0x01, 0x09, 0x08, 0x09, 0x04, 0xA1, 0x01},
         hidinput::CollectionUsage{1, 8}},
        {"a 4-byte Usage names its own page",
         {0x05, 0x0C, 0x0B, 0x08, 0x00, 0x01, 0x00, 0xA1, 0x01},
         hidinput::CollectionUsage{1, 8}},
        {"a 2-byte Usage Page", {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01}, hidinput::CollectionUsage{0xFF00, 1}},
        {"Pop restores the page of Push",
         {0x05, 0x01, 0xA4, 0x05, 0x09, 0xB4, 0x09, 0x08, 0xA1, 0x01},
         hidinput::CollectionUsage{1, 8}},
        {"a long item is skipped",
         {0xFE, 0x02, 0x10, 0xAA, 0xBB, 0x05, 0x01, 0x09, 0x08, 0xA1, 0x01},
         hidinput::CollectionUsage{1, 8}},
        {"local items end at a main item",
         {0x05, 0x01, 0x09, 0x08, 0x81, 0x02, 0xA1, 0x01},
         hidinput::CollectionUsage{1, 0}},
        {"no application collection", {0x05, 0x01, 0x09, 0x08, 0xA1, 0x00, 0xC0}, std::nullopt},
        {"empty", {}, std::nullopt},
        {"ends inside an item", {0x05, 0x01, 0x0A, 0x08}, std::nullopt},
        {"ends inside a long item", {0xFE, 0x05, 0x10, 0x01}, std::nullopt},
        {"a long item header cut short", {0xFE, 0x05}, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto found = hidinput::firstApplicationCollection(c.descriptor.data(), c.descriptor.size());
        // An ASSERT and not an EXPECT: the checks below dereference `expected`, which must hold a
        // value whenever `found` does.
        ASSERT_EQ(found.has_value(), c.expected.has_value()) << c.what;
        if (found) {
            EXPECT_EQ(found->usagePage, c.expected->usagePage) << c.what;
            EXPECT_EQ(found->usage, c.expected->usage) << c.what;
        }
    }
}

// Every prefix of a real descriptor parses without reading past its end (asan checks the reads).
TEST(ReportDescriptor, EveryPrefixStaysInside) {
    for (std::size_t size = 0; size <= MULTI_AXIS.size(); ++size) {
        // The copy has exactly `size` bytes, so a read past the prefix leaves the allocation
        // instead of landing in the rest of the descriptor.
        const Bytes prefix(MULTI_AXIS.begin(), MULTI_AXIS.begin() + static_cast<std::ptrdiff_t>(size));
        const auto found = hidinput::firstApplicationCollection(prefix.data(), prefix.size());
        // Bytes 0 to 5 are Usage Page, Usage and Collection, two bytes each. Sizes 1, 3 and 5 stop
        // inside an item, 0, 2 and 4 stop before the collection, and from 6 on the answer is
        // known.
        EXPECT_EQ(found.has_value(), size >= 6) << size;
    }
}

} // namespace
