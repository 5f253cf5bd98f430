// Samples reach the stream when they are set: the archive is never held in memory.
#include "AlembicTestSupport.h"

#include "abcw/Schemas.h"

#include <gtest/gtest.h>

#include <numeric>
#include <streambuf>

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
      if (pos_ + std::uint64_t(i) < header.size()) header[pos_ + std::size_t(i)] = s[i];
    pos_ += std::uint64_t(n);
    end_ = std::max(end_, pos_);
    received += std::uint64_t(n);
    return n;
  }
  int_type overflow(int_type c) override {
    if (c == traits_type::eof()) return traits_type::not_eof(c);
    const char ch = static_cast<char>(c);
    xsputn(&ch, 1);
    return c;
  }
  pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode) override {
    const off_type base = dir == std::ios_base::beg ? 0 : dir == std::ios_base::cur ? off_type(pos_) : off_type(end_);
    return seekpos(pos_type(base + off), std::ios_base::out);
  }
  pos_type seekpos(pos_type p, std::ios_base::openmode) override {
    if (off_type(p) < 0 || std::uint64_t(off_type(p)) > end_) return pos_type(off_type(-1));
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

} // namespace
