// Writing a poly mesh sample of 1,000,000 quads (a 1001 x 1001 grid: 1,002,001 points, 4,000,000
// face indices, 1,000,000 face counts) as an Alembic archive into a memory stream, beside copying
// the same payload bytes into that stream. Throughput is MB/s of the payload.
#include "abcw/Archive.h"
#include "abcw/Schemas.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <ostream>
#include <streambuf>
#include <vector>

namespace {

// A seekable memory stream buffer whose storage is kept between runs.
class MemoryBuf : public std::streambuf {
public:
    // Reserving up front means appends up to this size need no reallocation, which would otherwise
    // be timed along with the writing.
    explicit MemoryBuf(std::size_t reserve) { bytes_.reserve(reserve); }
    // Clearing a vector keeps its capacity, so later runs write into memory that is already
    // allocated. The position has to go back to 0 together with the size, or the next write would
    // leave a gap at the front.
    void reset() {
        bytes_.clear();
        pos_ = 0;
    }
    std::size_t size() const { return bytes_.size(); }

protected:
    // Writes at the current position, overwriting what is there and growing the storage only for
    // the part past the end. With 10 bytes held and the position at 4, writing 3 bytes keeps the
    // size at 10, while writing 8 makes it 12.
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        const auto count = static_cast<std::size_t>(n);
        if (pos_ + count > bytes_.size())
            bytes_.resize(pos_ + count);
        std::memcpy(bytes_.data() + pos_, s, count);
        pos_ += count;
        return n;
    }
    // No put area is ever set, so a single character put into the stream arrives here and takes
    // the same path as a block. For eof there is nothing to store, and a value other than eof
    // reports success.
    int_type overflow(int_type c) override {
        if (c == traits_type::eof())
            return traits_type::not_eof(c);
        const char ch = static_cast<char>(c);
        xsputn(&ch, 1);
        return c;
    }
    // Turns the offset into an absolute position from the start, the current position or the end,
    // and leaves the range check to seekpos.
    pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode) override {
        const off_type base = dir == std::ios_base::beg   ? 0
                              : dir == std::ios_base::cur ? off_type(pos_)
                                                          : off_type(bytes_.size());
        return seekpos(pos_type(base + off), std::ios_base::out);
    }
    pos_type seekpos(pos_type p, std::ios_base::openmode) override {
        // The end itself is a valid target, as appending needs it. Anything beyond is refused and
        // the position stays put, which keeps pos_ within the stored bytes.
        if (off_type(p) < 0 || std::size_t(off_type(p)) > bytes_.size())
            return pos_type(off_type(-1));
        pos_ = std::size_t(off_type(p));
        return p;
    }

private:
    std::vector<char> bytes_;
    std::size_t pos_ = 0;
};

struct Grid {
    std::vector<float> positions;
    std::vector<std::int32_t> indices;
    std::vector<std::int32_t> counts;
    // Floats and 32-bit integers both take 4 bytes: (3,006,003 + 4,000,000 + 1,000,000) * 4 =
    // 32,024,012 bytes.
    std::size_t payload() const { return (positions.size() + indices.size() + counts.size()) * 4; }
};

const Grid& grid() {
    static const Grid g = [] {
        constexpr int n = 1001;
        Grid r;
        r.positions.reserve(std::size_t(n) * n * 3);
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x)
                r.positions.insert(r.positions.end(), {x * 0.1f, 0.0f, y * 0.1f});
        r.indices.reserve(std::size_t(n - 1) * (n - 1) * 4);
        for (int y = 0; y + 1 < n; ++y)
            for (int x = 0; x + 1 < n; ++x) {
                // Points are stored row by row, so i + n is the same x in the next row. The first
                // quad is 0, 1001, 1002, 1; the last starts at 1,000,998 and reaches point
                // 1,002,000, the final one.
                const int i = y * n + x;
                r.indices.insert(r.indices.end(), {i, i + n, i + n + 1, i + 1});
            }
        r.counts.assign(std::size_t(n - 1) * (n - 1), 4);
        return r;
    }();
    return g;
}

void BM_WriteMeshArchive(benchmark::State& state) {
    const Grid& g = grid();
    // The extra 1 MiB leaves room for what the archive adds to the payload.
    MemoryBuf buf(g.payload() + (1 << 20));
    for (auto _ : state) {
        buf.reset();
        std::ostream out(&buf);
        abcw::Archive archive(out);
        abcw::PolyMesh mesh = abcw::PolyMesh::create(archive.top(), "grid");
        // The bounds match the grid: 1000 steps of 0.1 along x and z, flat in y.
        mesh.set({{0, 0, 0, 100, 0, 100}, g.positions, g.indices, g.counts, {}, {}});
        if (!archive.close())
            state.SkipWithError("archive did not close");
        benchmark::DoNotOptimize(buf.size());
    }
    // Counts the payload, not the archive's size, so that the rate compares directly with
    // BM_CopyPayload.
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(g.payload()));
}
BENCHMARK(BM_WriteMeshArchive)->Unit(benchmark::kMillisecond);

void BM_CopyPayload(benchmark::State& state) {
    const Grid& g = grid();
    MemoryBuf buf(g.payload() + (1 << 20));
    for (auto _ : state) {
        buf.reset();
        std::ostream out(&buf);
        // Three block writes, each ending in one memcpy, give the floor that the archive writer is
        // measured against.
        out.write(reinterpret_cast<const char*>(g.positions.data()), std::streamsize(g.positions.size() * 4));
        out.write(reinterpret_cast<const char*>(g.indices.data()), std::streamsize(g.indices.size() * 4));
        out.write(reinterpret_cast<const char*>(g.counts.data()), std::streamsize(g.counts.size() * 4));
        benchmark::DoNotOptimize(buf.size());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(g.payload()));
}
BENCHMARK(BM_CopyPayload)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
