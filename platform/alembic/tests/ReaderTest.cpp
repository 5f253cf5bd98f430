// The test reader refuses broken containers with a message naming the position.
#include "AlembicTestSupport.h"

#include <gtest/gtest.h>

#include "ogawa/Writer.h"

#include <cstring>
#include <functional>
#include <sstream>

namespace {

// Returns the message of the reader's error, or "accepted" when the bytes were read. Errors of
// other types pass through and fail the calling test.
std::string refusal(const std::vector<std::uint8_t>& bytes) {
    try {
        abcr::read(bytes);
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "accepted";
}

TEST(AlembicTestReader, RefusesBrokenContainersNamingThePosition) {
    const auto ref = abctest::readReference("ref2.abc");
    struct Case {
        const char* what;
        std::function<void(std::vector<std::uint8_t>&)> damage;
        const char* expected;
    };
    // The root's position is the 64-bit little-endian number at byte 8, so byte 12 counts in units
    // of 2^32. Setting it to 0x7f adds 127 * 4294967296 = 545460846592 to the 1888 in the lower
    // bytes, which gives the 545460848480 in the message. The truncation cases ask only for the
    // word "position", as the place depends on where the cut falls.
    const Case cases[] = {
        {"shorter than the header", [](auto& b) { b.resize(10); }, "truncated archive: 10 bytes"},
        {"frozen byte 0x00", [](auto& b) { b[5] = 0; }, "frozen byte is 0x00, not 0xff at position 5"},
        {"bad magic", [](auto& b) { b[0] = 'X'; }, "bad magic at position 0"},
        {"root outside the file", [](auto& b) { b[12] = 0x7f; }, "outside the file at position 545460848480"},
        {"truncated by one byte", [](auto& b) { b.pop_back(); }, "position"},
        {"truncated to half", [](auto& b) { b.resize(b.size() / 2); }, "position"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case damages its own copy, so the damage does not add up from case to case.
        auto bytes = ref;
        c.damage(bytes);
        const std::string message = refusal(bytes);
        EXPECT_NE(message.find(c.expected), std::string::npos) << message;
    }
}

TEST(AlembicTestReader, EveryTruncationIsRefusedAndNoneReadsOutside) {
    const auto ref = abctest::readReference("ref.abc");
    for (std::size_t size = 0; size < ref.size(); ++size) {
        // A copy of exactly `size` bytes: the sanitizers catch a read past it.
        const std::vector<std::uint8_t> cut(ref.begin(), ref.begin() + std::ptrdiff_t(size));
        EXPECT_NE(refusal(cut), "accepted") << size;
    }
}

TEST(AlembicTestReader, RefusesAGroupThatIsItsOwnAncestor) {
    auto bytes = abctest::readReference("ref2.abc");
    std::uint64_t root;
    std::memcpy(&root, bytes.data() + 8, 8);
    // The top object (root child 2) lists the root group as its first child.
    std::uint64_t top;
    // A group is an 8-byte child count followed by one 8-byte position per child, so child 2 is
    // found 8 + 2 * 8 = 24 bytes into the root group.
    std::memcpy(&top, bytes.data() + root + 8 + 16, 8);
    // Overwrites the first child position of the top object, just after its count, so that
    // following the root leads to the top and back to the root.
    std::memcpy(bytes.data() + top + 8, &root, 8);
    EXPECT_NE(refusal(bytes).find("its own ancestor at position " + std::to_string(root)), std::string::npos)
        << refusal(bytes);
}

// A container of `levels` objects below the top, each level's group listed `copies` times by the
// level above (children "o0", "o1", ...), written by the Ogawa writer.
std::vector<std::uint8_t> nestedObjects(std::size_t levels, std::size_t copies) {
    std::stringstream out;
    ogawa::Writer w(out);
    const std::int32_t versions[2] = {0, 10808};
    const std::uint64_t fileVersion = w.writeData(std::as_bytes(std::span(versions, 1)));
    const std::uint64_t libraryVersion = w.writeData(std::as_bytes(std::span(versions + 1, 1)));
    // The child headers of a level: names without metadata, then the 32 hash bytes.
    std::vector<std::uint8_t> headers;
    // Each header is a 4-byte name length, the name and one zero byte for no metadata: "o0" takes
    // 4 + 2 + 1 = 7 bytes.
    for (std::size_t i = 0; i < copies; ++i) {
        const std::string name = "o" + std::to_string(i);
        const std::uint32_t n = static_cast<std::uint32_t>(name.size());
        headers.insert(headers.end(), reinterpret_cast<const std::uint8_t*>(&n),
                       reinterpret_cast<const std::uint8_t*>(&n) + 4);
        headers.insert(headers.end(), name.begin(), name.end());
        headers.push_back(0);
    }
    headers.resize(headers.size() + 32, 0);
    const std::vector<std::uint8_t> leafHeaders(32, 0);
    const std::uint64_t levelHeaders = w.writeData(std::as_bytes(std::span(headers)));
    // The innermost object has an empty group for its properties and a header block with only the
    // hashes, so no children.
    std::uint64_t group =
        w.writeGroup(std::vector<std::uint64_t>{0, w.writeData(std::as_bytes(std::span(leafHeaders)))});
    // Built from the inside out, because a group can only list positions already written. Every
    // level adds one group however many copies it lists, so the file grows with levels while the
    // tree read from it grows as copies to the power of levels.
    for (std::size_t level = 0; level < levels; ++level) {
        std::vector<std::uint64_t> children{0};
        children.insert(children.end(), copies, group);
        children.push_back(levelHeaders);
        group = w.writeGroup(children);
    }
    const std::uint64_t root = w.writeGroup(std::vector<std::uint64_t>{
        fileVersion, libraryVersion, group, ogawa::EMPTY_DATA, ogawa::EMPTY_DATA, ogawa::EMPTY_DATA});
    EXPECT_TRUE(w.close(root));
    const std::string text = out.str();
    return {text.begin(), text.end()};
}

// A chain too deep for the call stack and a small archive listing 2^40 objects are refused
// quickly; trees within the limits are read whole.
TEST(AlembicTestReader, BoundsNestingAndTheObjectsInAll) {
    // The 40-level case stays within the nesting limit, so only the limit on groups entered in all
    // can stop it.
    const struct {
        std::size_t levels, copies;
        const char* expected; // nullptr: read
    } cases[] = {
        {200, 1, nullptr},
        {abcr::MAX_DEPTH + 10, 1, "nested deeper than 256 levels"},
        {20000, 1, "nested deeper than 256 levels"},
        {12, 2, nullptr},
        {40, 2, "more than 200000 groups"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.levels) + " levels, " + std::to_string(c.copies) + " copies");
        const std::vector<std::uint8_t> bytes = nestedObjects(c.levels, c.copies);
        if (c.expected == nullptr) {
            const abcr::Archive a = abcr::read(bytes);
            std::size_t count = 0;
            std::function<void(const abcr::Object&)> walk = [&](const abcr::Object& o) {
                ++count;
                for (const auto& child : o.children)
                    walk(child);
            };
            walk(a.top);
            std::size_t expected = 1, width = 1;
            // The width is multiplied first and then added: 12 levels of 2 copies give 1 + 2 + 4 +
            // ... + 4096 = 8191 objects.
            for (std::size_t l = 0; l < c.levels; ++l)
                expected += width *= c.copies;
            EXPECT_EQ(count, expected);
            continue;
        }
        const std::string message = refusal(bytes);
        EXPECT_NE(message.find(c.expected), std::string::npos) << message;
    }
}

} // namespace
