/*
 * Checks the helpers that size runtime buffers, write completed attributes back into flat arrays,
 * and derive texture URIs and pixel byte counts. The sizing tests pass in scripted functions that
 * follow the runtime's buffer protocol and count their calls, so both the text and the number of
 * round trips are checked. The write-back tests fill flat attribute arrays and a builder side by
 * side, then run the write-back and look at the arrays, which it changes in place, and at the
 * string table, which it hands back anew when a string differs.
 */
#include "src/InfoSupport.h"
#include "src/TextureSupport.h"

#include "AttributeArraysFixture.h"

#include "gnr/AttributeMap.h"
#include "gnr/AttributeMapBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cwchar>
#include <memory>
#include <string>
#include <vector>

namespace {

using qnjni::AttributeArrays;
using qntest::Arrays;

// A runtime list function over a fixed text, following the buffer protocol, counting its calls.
struct ScriptedList {
    std::wstring text;
    // When false, a call leaves both the buffer and the size as they were, like a function that
    // fails before it writes.
    bool writes = true;
    int calls = 0;
    void operator()(wchar_t* buffer, std::size_t* size) {
        ++calls;
        if (!writes) {
            return;
        }
        // The size comes in as the buffer's capacity and goes out as the length needed with the
        // terminator. One place is kept for that terminator, so the capacity must be at least 1,
        // or the subtraction wraps around.
        const std::size_t n = std::min(text.size(), *size - 1);
        std::copy_n(text.begin(), n, buffer);
        std::fill(buffer + n, buffer + *size, L'\0');
        *size = text.size() + 1;
    }
};

// The first buffer holds 1024 characters with the terminator: 1023 characters fit at once, while
// 1024 need 1025 places and so a second call with a larger buffer.
TEST(BridgeInfoSizing, IdListsTakeOneCallUpToTheFirstBuffer) {
    struct Case {
        std::size_t length;
        int calls;
    };
    for (const Case c : {Case{0, 1}, Case{1023, 1}, Case{1024, 2}, Case{5000, 2}}) {
        std::wstring text(c.length, L'a');
        // An empty text has no last character to replace.
        if (c.length > 0) {
            text.back() = L';';
        }
        ScriptedList list{text};
        // Passed by reference, so that the calls are counted in this object and not in a copy.
        EXPECT_EQ(qnbridge::sizedIdList(std::ref(list)), text) << c.length;
        EXPECT_EQ(list.calls, c.calls) << c.length;
    }
}

// The size still equals the capacity after such a call, so no second call follows and the buffer
// has to read as empty.
TEST(BridgeInfoSizing, AnUnwrittenIdBufferGivesAnEmptyList) {
    ScriptedList list{L"ignored", false};
    EXPECT_EQ(qnbridge::sizedIdList(std::ref(list)), L"");
    EXPECT_EQ(list.calls, 1);
}

TEST(BridgeInfoSizing, DocumentsTakeOneCallUpTo4095Bytes) {
    struct Case {
        std::size_t length;
        int calls;
    };
    for (const Case c : {Case{0, 1}, Case{4095, 1}, Case{4096, 2}, Case{10000, 2}}) {
        const std::string document(c.length, 'x');
        int calls = 0;
        // Starts as an error, so that the OK checked below must come from a call.
        gnr::Status status = gnr::STATUS_UNSPECIFIED_ERROR;
        const std::string got = qnbridge::sizedXMLDocument(
            [&](char* buffer, std::size_t* size, gnr::Status* s) {
                ++calls;
                const std::size_t n = std::min(document.size(), *size - 1);
                std::copy_n(document.begin(), n, buffer);
                // The status on the next line compares against the capacity, so it has to be set
                // before the size is overwritten. For 4096 bytes the first call needs 4097 places,
                // reports truncation, and the second call ends with OK.
                buffer[n] = '\0';
                *s = document.size() + 1 > *size ? gnr::STATUS_STRING_TRUNCATED : gnr::STATUS_OK;
                *size = document.size() + 1;
            },
            status);
        EXPECT_EQ(got, document) << c.length;
        EXPECT_EQ(calls, c.calls) << c.length;
        EXPECT_EQ(status, gnr::STATUS_OK) << c.length;
    }
}

// Owns one attribute map and destroys it at the end of the scope, also when an ASSERT leaves the
// test early. It must not be copied, since both copies would destroy the same map.
struct MapHolder {
    const gnr::AttributeMap* map = nullptr;
    ~MapHolder() {
        if (map != nullptr) {
            map->destroy();
        }
    }
};

// The attribute arrays of a validation and the map that comes back from it.
struct WriteBackCase {
    Arrays a;
    std::unique_ptr<gnr::AttributeMapBuilder, void (*)(gnr::AttributeMapBuilder*)> builder{
        gnr::AttributeMapBuilder::create(), [](gnr::AttributeMapBuilder* b) { b->destroy(); }};
    // Gets the rebuilt characters of the string table; stays empty when no string value changed.
    std::optional<std::u16string> newChars;

    // Adds a key with a single value to the group of that type and returns the index of its value.
    // The caller stores the value itself.
    std::int32_t single(int type, const std::u16string& key) {
        auto& g = a.groups[type];
        g.keys.push_back(a.string(key));
        if (g.ranges.empty()) {
            g.ranges.push_back(0);
        }
        // The ranges hold running end positions, and a negative one marks a single value instead
        // of an array. The first call turns {0} into {0, -1} and returns 0; the second appends -2
        // and returns 1. The absolute value recovers the position from either kind.
        const std::int32_t at = std::abs(g.ranges.back());
        g.ranges.push_back(-(at + 1));
        ++g.count;
        return at;
    }
    gnr::Status run() {
        MapHolder completed{builder->createAttributeMap()};
        // These pointers lead into the vectors of the fixture, so the write-back changes the
        // arrays in place. The vectors must be filled before this point and must not grow while it
        // runs.
        qnbridge::WritableValues v;
        v.bools = a.groups[AttributeArrays::BOOL].bits.data();
        v.ints = a.groups[AttributeArrays::INT].ints.data();
        v.floats = a.groups[AttributeArrays::FLOAT].doubles.data();
        v.offsets = a.offsets.data();
        return qnbridge::writeBackAttributes(*completed.map, a.view(), v, newChars);
    }
};

TEST(BridgeWriteBack, UnchangedStringsKeepTheTableAndScalarsAreWritten) {
    WriteBackCase c;
    c.single(AttributeArrays::STRING, u"name");
    // A string attribute holds an index into the string table, not the text.
    c.a.groups[AttributeArrays::STRING].ints = {c.a.string(u"same")};
    c.single(AttributeArrays::INT, u"count");
    c.a.groups[AttributeArrays::INT].ints = {1};
    c.single(AttributeArrays::FLOAT, u"scale");
    c.a.groups[AttributeArrays::FLOAT].doubles = {1.0};
    c.builder->setString(L"name", L"same");
    c.builder->setInt(L"count", 9);
    c.builder->setFloat(L"scale", 0.25);
    const std::vector<std::int32_t> offsets = c.a.offsets;
    ASSERT_EQ(c.run(), gnr::STATUS_OK);
    EXPECT_FALSE(c.newChars.has_value());
    EXPECT_EQ(c.a.offsets, offsets);
    EXPECT_EQ(c.a.groups[AttributeArrays::INT].ints[0], 9);
    EXPECT_EQ(c.a.groups[AttributeArrays::FLOAT].doubles[0], 0.25);
}

// The table starts with offsets {0, 5, 7, 13}. The value grows by 3 units, so its end moves from 7
// to 10 and the end of the tail, which is no attribute at all, from 13 to 16. The emoji counts as
// two units.
TEST(BridgeWriteBack, ALengthenedStringShiftsEveryLaterOffsetInUTF16Units) {
    WriteBackCase c;
    c.single(AttributeArrays::STRING, u"\U0001F600key");
    const std::int32_t value = c.a.string(u"ab");
    c.a.string(u"\U0001F600tail");
    c.a.groups[AttributeArrays::STRING].ints = {value};
    c.builder->setString(L"\U0001F600key", L"ab\U0001F600c");
    ASSERT_EQ(c.run(), gnr::STATUS_OK);
    ASSERT_TRUE(c.newChars.has_value());
    EXPECT_EQ(*c.newChars, u"\U0001F600keyab\U0001F600c\U0001F600tail");
    // key: 5 units, value: 5 units (was 2), tail: 6 units
    EXPECT_EQ(c.a.offsets, (std::vector<std::int32_t>{0, 5, 10, 16}));
}

TEST(BridgeWriteBack, BoolArrayFromValueIndexSevenSetsBitsAcrossBytes) {
    WriteBackCase c;
    auto& g = c.a.groups[AttributeArrays::BOOL];
    g.keys = {c.a.string(u"flags")};
    // A positive end marks an array: its values are 7, 8 and 9 of the group.
    g.ranges = {7, 10};
    g.count = 1;
    // Bits are counted from the highest one in a byte, so value 7 is 0x01 of the first byte, and
    // values 8 and 9 are 0x80 and 0x40 of the second. The other six bits, 0x3F, belong to no value
    // here and must survive.
    g.bits = {0x00, 0x3F};
    const bool values[] = {true, true, true};
    c.builder->setBoolArray(L"flags", values, 3);
    ASSERT_EQ(c.run(), gnr::STATUS_OK);
    EXPECT_EQ(g.bits, (std::vector<std::uint8_t>{0x01, 0xFF}));
    // Value 8 stays set while 7 and 9 are cleared: the second byte goes from 0xFF to 0xBF, which
    // shows that false values clear their bit.
    const bool cleared[] = {false, true, false};
    c.builder->setBoolArray(L"flags", cleared, 3);
    ASSERT_EQ(c.run(), gnr::STATUS_OK);
    EXPECT_EQ(g.bits, (std::vector<std::uint8_t>{0x00, 0xBF}));
}

TEST(BridgeWriteBack, AMissingKeyOrAnArrayOfAnotherLengthStops) {
    {
        WriteBackCase c;
        c.single(AttributeArrays::INT, u"absent");
        c.a.groups[AttributeArrays::INT].ints = {1};
        EXPECT_EQ(c.run(), gnr::STATUS_KEY_NOT_FOUND);
    }
    {
        WriteBackCase c;
        auto& g = c.a.groups[AttributeArrays::INT];
        g.keys = {c.a.string(u"sizes")};
        // Room for two values, whereas the completed map brings three. The flat layout cannot
        // grow, so the lengths have to agree.
        g.ranges = {0, 2};
        g.count = 1;
        g.ints = {1, 2};
        const std::int32_t three[] = {7, 8, 9};
        c.builder->setIntArray(L"sizes", three, 3);
        EXPECT_EQ(c.run(), gnr::STATUS_UNSPECIFIED_ERROR);
    }
}

// The URI is made of the address in hex, the byte count in hex (4096 is 1000) and the extension.
// An extension needs a leading dot with something after it; path, query and fragment characters,
// spaces and non-ASCII letters are refused.
TEST(BridgeTextureSupport, MemoryURIsOfExtensionsOnly) {
    EXPECT_EQ(qnbridge::memoryURI(reinterpret_cast<const void*>(0x1a2b0), 4096, L".png"), L"memory://1a2b0/1000.png");
    for (const wchar_t* name : {L"", L".", L"png", L".png/x", L".png?x", L".png#x", L"!.png", L".p g", L".p\u00e9"}) {
        EXPECT_FALSE(qnbridge::memoryURI(reinterpret_cast<const void*>(0x1a2b0), 4096, name).has_value()) << name;
    }
}

TEST(BridgeTextureSupport, PixelBytesOfKnownFormatsAndPositiveSizes) {
    struct Case {
        const wchar_t* format;
        std::int32_t width;
        std::int32_t height;
        std::optional<std::uint64_t> needed;
    };
    // Width times height times the bytes of a pixel: 4 * 2 * 3 = 24 for RGB8 and 3 * 3 * 2 = 18
    // for GREY16. The FLOAT32 case gives 2^34, which would be lost in 32-bit arithmetic. A size
    // that is not positive, or an unknown or absent format, gives no value.
    const Case cases[] = {
        {L"RGB8", 4, 2, 24},
        {L"GREY16", 3, 3, 18},
        {L"FLOAT32", 65536, 65536, 17179869184ull},
        {L"RGBA8", 0, 2, std::nullopt},
        {L"RGBA8", 2, -1, std::nullopt},
        {L"CMYK", 4, 2, std::nullopt},
        {nullptr, 4, 2, std::nullopt},
    };
    for (const Case& c : cases) {
        std::unique_ptr<gnr::AttributeMapBuilder, void (*)(gnr::AttributeMapBuilder*)> b(
            gnr::AttributeMapBuilder::create(), [](gnr::AttributeMapBuilder* p) { p->destroy(); });
        // The null case leaves the key out of the map altogether.
        if (c.format != nullptr) {
            b->setString(L"format", c.format);
        }
        b->setInt(L"width", c.width);
        b->setInt(L"height", c.height);
        MapHolder m{b->createAttributeMap()};
        EXPECT_EQ(qnbridge::pixelBytesNeeded(*m.map), c.needed) << (c.format ? c.format : L"(none)") << c.width;
    }
}

} // namespace
