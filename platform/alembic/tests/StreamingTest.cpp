// Samples reach the stream when they are set and a finished object's groups when it is finished:
// the archive is never held in memory.
#include "AlembicTestSupport.h"

#include "abcw/Schemas.h"

#include <gtest/gtest.h>

#include <numeric>
#include <sstream>
#include <streambuf>
#include <string>

namespace {

// Counts the bytes it receives and keeps only the header, so that the archive can be checked
// to stream without holding it.
class CountingBuf : public std::streambuf {
public:
    std::uint64_t received = 0;
    std::string header = std::string(16, '\0');

protected:
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        for (std::streamsize i = 0; i < n; ++i)
            if (pos_ + std::uint64_t(i) < header.size())
                header[pos_ + std::size_t(i)] = s[i];
        pos_ += std::uint64_t(n);
        end_ = std::max(end_, pos_);
        received += std::uint64_t(n);
        return n;
    }
    int_type overflow(int_type c) override {
        if (c == traits_type::eof())
            return traits_type::not_eof(c);
        const char ch = static_cast<char>(c);
        xsputn(&ch, 1);
        return c;
    }
    pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode) override {
        const off_type base = dir == std::ios_base::beg   ? 0
                              : dir == std::ios_base::cur ? off_type(pos_)
                                                          : off_type(end_);
        return seekpos(pos_type(base + off), std::ios_base::out);
    }
    pos_type seekpos(pos_type p, std::ios_base::openmode) override {
        if (off_type(p) < 0 || std::uint64_t(off_type(p)) > end_)
            return pos_type(off_type(-1));
        pos_ = std::uint64_t(off_type(p));
        return p;
    }

private:
    std::uint64_t pos_ = 0;
    std::uint64_t end_ = 0;
};

TEST(AlembicStreaming, AMillionPointMeshReachesTheStreamWhenSet) {
    constexpr std::size_t POINTS = 1000000;
    std::vector<float> positions(POINTS * 3);
    std::iota(positions.begin(), positions.end(), 0.0f);
    std::vector<std::int32_t> indices(POINTS);
    std::iota(indices.begin(), indices.end(), 0);
    const std::vector<std::int32_t> counts(POINTS / 4, 4);
    CountingBuf buf;
    std::ostream out(&buf);
    abcw::Archive archive(out);
    abcw::PolyMesh mesh = abcw::PolyMesh::create(archive.top(), "mesh");
    mesh.set({{0, 0, 0, 1, 1, 1}, positions, indices, counts, {}, {}});
    const std::uint64_t payload = (positions.size() + indices.size() + counts.size()) * 4;
    EXPECT_GE(buf.received, payload);
    EXPECT_EQ(buf.header[5], '\0');
    ASSERT_TRUE(archive.close());
    EXPECT_EQ(buf.header[5], '\xff');
}

// Shapes below a cell, each a transform with a mesh of the same quad (its samples shared), a user
// property and a child: finished one by one, then the cell, when `finish` is set.
void buildCell(abcw::Archive& archive, std::size_t shapes, bool finish) {
    abcw::Xform cell = abcw::Xform::create(archive.top(), "cell");
    const float positions[] = {0, 0, 0, 1, 0, 0, 1, 0, 1, 0, 0, 1};
    const std::int32_t indices[] = {0, 3, 2, 1};
    const std::int32_t counts[] = {4};
    for (std::size_t i = 0; i < shapes; ++i) {
        abcw::Xform shape = abcw::Xform::create(cell.object(), "shape" + std::to_string(i));
        shape.setChildBounds({0, 0, 0, 1, 0, 1});
        shape.setTranslation({1, 0, 0});
        abcw::PolyMesh mesh = abcw::PolyMesh::create(shape.object(), "mesh");
        mesh.set({{0, 0, 0, 1, 0, 1}, positions, indices, counts, {}, {}});
        mesh.userProperties().addString("name", "shape");
        abcw::Xform::create(mesh.object(), "child").setTranslation({0, 1, 0});
        if (finish)
            shape.object().finish();
    }
    cell.setChildBounds({0, 0, 0, double(shapes), 0, 1});
    if (finish)
        cell.object().finish();
}

// After the cell of n finished shapes is finished, the archive holds what it held for one shape
// of them: nothing grows with n.
TEST(AlembicStreaming, FinishedObjectsLeaveNothingThatGrowsWithTheirCount) {
    const auto retainedAfter = [](std::size_t shapes) {
        CountingBuf buf;
        std::ostream out(&buf);
        abcw::Archive archive(out);
        buildCell(archive, shapes, true);
        const std::size_t retained = archive.retainedBytes();
        EXPECT_TRUE(archive.close());
        return retained;
    };
    const std::size_t few = retainedAfter(10);
    EXPECT_EQ(retainedAfter(1000), few);
    EXPECT_EQ(retainedAfter(100), few);

    // Unfinished, the same shapes are kept whole until close.
    CountingBuf buf;
    std::ostream out(&buf);
    abcw::Archive archive(out);
    buildCell(archive, 1000, false);
    EXPECT_GT(archive.retainedBytes(), few + 1000 * 1000);
    EXPECT_TRUE(archive.close());
}

// While its parent is open, a finished object leaves it the record of its group: a few dozen
// bytes, not its properties and children.
TEST(AlembicStreaming, AFinishedObjectLeavesItsParentOnlyItsRecord) {
    CountingBuf buf;
    std::ostream out(&buf);
    abcw::Archive archive(out);
    abcw::Xform cell = abcw::Xform::create(archive.top(), "cell");
    const float positions[] = {0, 0, 0, 1, 0, 0, 1, 0, 1};
    const std::int32_t indices[] = {0, 2, 1};
    const std::int32_t counts[] = {3};
    std::size_t retained[2] = {};
    for (std::size_t i = 0; i < 2000; ++i) {
        if (i == 1000)
            retained[0] = archive.retainedBytes();
        abcw::PolyMesh mesh =
            abcw::PolyMesh::create(cell.object(), "m" + std::to_string(i % 10) + std::to_string(i / 10 + 100));
        mesh.set({{0, 0, 0, 1, 0, 1}, positions, indices, counts, {}, {}});
        mesh.object().finish();
    }
    retained[1] = archive.retainedBytes();
    EXPECT_LT((retained[1] - retained[0]) / 1000, 160u);
    EXPECT_TRUE(archive.close());
}

// Finishing objects changes where their groups are, not what the archive holds: the same dump
// and the same sample digests as the tree written at close.
TEST(AlembicStreaming, AFinishedTreeReadsAsTheTreeWrittenAtClose) {
    const auto bytesOf = [](bool finish) {
        return abctest::writeArchive([finish](abcw::Archive& ar) { buildCell(ar, 5, finish); });
    };
    const auto streamed = bytesOf(true);
    const auto whole = bytesOf(false);
    abctest::keep("streamed_cell", streamed);
    EXPECT_EQ(abcr::dump(abcr::read(streamed)), abcr::dump(abcr::read(whole)));
    EXPECT_EQ(abcr::digests(abcr::read(streamed)), abcr::digests(abcr::read(whole)));
    EXPECT_EQ(streamed.size(), whole.size());
}

TEST(AlembicStreaming, TheTopObjectAndAClosedArchiveRefuseFinish) {
    std::stringstream out(std::ios::in | std::ios::out | std::ios::binary);
    abcw::Archive archive(out);
    abcw::Object& child = archive.top().addChild("a");
    try {
        archive.top().finish();
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "the top object is written at close");
    }
    ASSERT_TRUE(archive.close());
    try {
        child.finish();
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "archive is closed");
    }
}

} // namespace
