// The container writer: header, blocks, groups, close and failing streams.
#include "AlembicTestSupport.h"
#include "MurmurHash3.h"
#include "ogawa/Writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <streambuf>

namespace {

// Copies the bytes because pos need not be aligned: the group in the test below starts at 27. The
// caller makes sure that 8 bytes are there.
std::uint64_t u64At(const std::string& s, std::size_t pos) {
    std::uint64_t v;
    std::memcpy(&v, s.data() + pos, 8);
    return v;
}

TEST(OgawaWriter, WritesHeaderBlocksAndGroupsAndPatchesOnlyTheHeader) {
    std::stringstream out(std::ios::in | std::ios::out | std::ios::binary);
    out << "prefix"; // positions are relative to where the container starts
    ogawa::Writer w(out);
    const std::string payload = "abc";
    const std::uint64_t data = w.writeData(std::as_bytes(std::span(payload)));
    EXPECT_EQ(data, ogawa::DATA_BIT | 16);
    EXPECT_EQ(w.writeData(std::span<const std::byte>()), ogawa::EMPTY_DATA);
    EXPECT_EQ(w.writeGroup(std::span<const std::uint64_t>()), ogawa::EMPTY_GROUP);
    const std::uint64_t children[] = {data, ogawa::EMPTY_DATA, ogawa::EMPTY_GROUP};
    const std::uint64_t group = w.writeGroup(children);
    // The group follows the 16 header bytes, the 8-byte size and the 3 payload bytes. The two
    // empty writes in between added nothing.
    EXPECT_EQ(group, 16u + 8 + 3);
    // Drops the 6 bytes of "prefix", so that offsets match the positions the writer returned.
    const std::string before = out.str().substr(6);
    EXPECT_EQ(before.substr(0, 8), std::string("Ogawa\0\0\1", 8));
    EXPECT_EQ(u64At(before, 8), 0u);
    ASSERT_TRUE(w.close(group));
    EXPECT_TRUE(w.close(group)); // the second close writes nothing
    const std::string s = out.str().substr(6);
    EXPECT_EQ(s.size(), before.size());
    // The explicit length of 8 keeps the zero byte inside the string, where a plain literal would
    // end. Byte 5 has gone from 0 to 0xff.
    EXPECT_EQ(s.substr(0, 8), std::string("Ogawa\xff\0\1", 8));
    EXPECT_EQ(u64At(s, 8), group);
    EXPECT_EQ(s.substr(16), before.substr(16));
    EXPECT_EQ(u64At(s, 16), 3u);
    // A group is its child count followed by one 8-byte entry per child, here at offsets 8, 16 and
    // 24.
    EXPECT_EQ(u64At(s, group), 3u);
    EXPECT_EQ(u64At(s, group + 8), data);
    EXPECT_EQ(u64At(s, group + 16), ogawa::EMPTY_DATA);
    EXPECT_EQ(u64At(s, group + 24), 0u);
}

// A stream buffer that takes `limit` bytes and then refuses; seeking works inside what it took.
class LimitedBuf : public std::streambuf {
public:
    explicit LimitedBuf(std::size_t limit, bool failSeek = false) : limit_(limit), failSeek_(failSeek) {}
    std::string bytes;

protected:
    // Goes byte by byte, so a write that crosses the limit is taken in part: 16 header bytes
    // against a limit of 10 store 10. The short count then makes the ostream report failure.
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        std::streamsize done = 0;
        for (; done < n; ++done)
            if (overflow(static_cast<unsigned char>(s[done])) == traits_type::eof())
                break;
        return done;
    }
    int_type overflow(int_type c) override {
        if (c == traits_type::eof())
            return traits_type::not_eof(c);
        // The limit applies to the position and not to the amount stored, so earlier bytes can
        // still be overwritten once the buffer is full.
        if (pos_ >= limit_)
            return traits_type::eof();
        if (pos_ == bytes.size())
            bytes.push_back(static_cast<char>(c));
        else
            bytes[pos_] = static_cast<char>(c);
        ++pos_;
        return c;
    }
    pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode) override {
        // Asking for the position works even with failSeek set. The writer's constructor calls
        // tellp, and without an answer it would give up before writing the header.
        if (dir == std::ios_base::cur && off == 0)
            return pos_type(static_cast<off_type>(pos_));
        if (failSeek_)
            return pos_type(off_type(-1));
        const off_type base = dir == std::ios_base::beg   ? 0
                              : dir == std::ios_base::cur ? off_type(pos_)
                                                          : off_type(bytes.size());
        return seekpos(pos_type(base + off), std::ios_base::out);
    }
    // The end of the stored bytes is a valid target, as appending needs it; anything beyond is
    // refused.
    pos_type seekpos(pos_type p, std::ios_base::openmode) override {
        if (failSeek_ || off_type(p) < 0 || std::size_t(off_type(p)) > bytes.size())
            return pos_type(off_type(-1));
        pos_ = static_cast<std::size_t>(off_type(p));
        return p;
    }

private:
    std::size_t limit_;
    bool failSeek_;
    std::size_t pos_ = 0;
};

TEST(OgawaWriter, AFailingStreamNeverGetsTheFrozenByte) {
    struct Case {
        const char* what;
        std::size_t limit;
        bool failSeek;
    };
    const Case cases[] = {
        {"fails while writing the header", 10, false},
        {"fails while writing samples", 200, false},
        {"fails at the last group", 0, false}, // limit set below, from the good size
        {"refuses the header patch", 1 << 20, true},
    };
    // A complete run measures the archive's size. Leaving the inner block destroys the archive,
    // which closes it, before the size is read.
    std::stringstream good(std::ios::in | std::ios::out | std::ios::binary);
    {
        abcw::Archive archive(good);
        abctest::buildReference2(archive);
    }
    const std::size_t goodSize = good.str().size();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A limit of 0 stands for four bytes less than the complete archive, so the writing gets
        // almost to the end before it is refused.
        LimitedBuf buf(c.limit ? c.limit : goodSize - 4, c.failSeek);
        std::ostream out(&buf);
        abcw::Archive archive(out);
        abctest::buildReference2(archive);
        EXPECT_FALSE(archive.close());
        // The second call has to repeat the first failure and must not try the header again.
        EXPECT_FALSE(archive.close());
        EXPECT_FALSE(archive.good());
        // Even the smallest limit, 10, lets byte 5 through, so the next check reads a byte that
        // was really written.
        ASSERT_GE(buf.bytes.size(), 6u);
        EXPECT_EQ(buf.bytes[5], '\0');
        EXPECT_LE(buf.bytes.size(), c.limit ? c.limit : goodSize - 4);
    }
}

TEST(OgawaWriter, DestroyingAnUnclosedArchiveClosesIt) {
    std::stringstream out(std::ios::in | std::ios::out | std::ios::binary);
    {
        abcw::Archive archive(out);
        abctest::buildReference2(archive);
    }
    const std::string s = out.str();
    const std::vector<std::uint8_t> bytes(s.begin(), s.end());
    // The dumps are compared, so both archives have to be readable as well as equal in content.
    EXPECT_EQ(abctest::dumpOf(bytes), abctest::dumpOf(abctest::writeArchive(abctest::buildReference2)));
}

TEST(OgawaWriter, NothingIsAddedAfterClose) {
    std::stringstream out(std::ios::in | std::ios::out | std::ios::binary);
    abcw::Archive archive(out);
    // The reference is taken before closing, so the test reaches an existing node through it and
    // covers both adding a child and adding a property.
    abcw::Object& a = archive.top().addChild("a");
    ASSERT_TRUE(archive.close());
    EXPECT_THROW(a.addChild("b"), std::runtime_error);
    EXPECT_THROW(a.properties().addBool("c", true), std::runtime_error);
}

TEST(AlembicSampleDigest, IsMurmurHash3OverTheValueBytesInAnySplit) {
    const std::byte one[] = {std::byte{1}};
    const std::span<const std::byte> single[] = {one};
    const auto d = abcw::detail::murmur3(single);
    const std::uint8_t expected[16] = {0x16, 0xfe, 0x74, 0x83, 0x90, 0x5c, 0xce, 0x7a,
                                       0x85, 0x67, 0x0e, 0x43, 0xe4, 0x67, 0x88, 0x77};
    EXPECT_EQ(std::memcmp(d.data(), expected, 16), 0);
    // No parts at all means an empty input, and with seed 0 its digest is all zeros.
    EXPECT_EQ(abcw::detail::murmur3({}), abcw::detail::Digest{});

    std::vector<std::byte> data(100);
    // Values wrap at 256: index 37 gives 262, stored as 6.
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = std::byte(i * 7 + 3);
    const std::span<const std::byte> whole[] = {data};
    const auto expectedWhole = abcw::detail::murmur3(whole);
    // The cuts fall at many offsets within the hash's 16-byte blocks. Empty parts occur too: the
    // first when a is 0, the middle when b equals a, and the last when b reaches 100.
    for (std::size_t a = 0; a <= data.size(); a += 7)
        for (std::size_t b = a; b <= data.size(); b += 5) {
            const std::span<const std::byte> parts[] = {std::span(data).first(a), std::span(data).subspan(a, b - a),
                                                        std::span(data).subspan(b)};
            EXPECT_EQ(abcw::detail::murmur3(parts), expectedWhole) << a << " " << b;
        }
}

} // namespace
