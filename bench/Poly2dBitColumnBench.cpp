// Bit columns of 10^6 bits: reverse, rotation by 70 bits, erase and insert of a 1,000-bit range at
// bit 1,000, and a packing selection copy over 1,000 runs; each as the column does it (word by
// word), bit by bit on the same column (get and set), and on std::vector<bool> with the standard
// algorithms; boost::dynamic_bitset shifts beside the rotation. Erase and insert keep the size
// constant: an erase is followed by an append of 1,000 bits, an insert by a cut of the last 1,000
// bits (both cheap beside the move of the tail), done the same way by every peer.
#include "util/poly2d/PropertyDataBitVector.h"

#include <benchmark/benchmark.h>
#include <boost/dynamic_bitset.hpp>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace {

namespace p2 = util::poly2d;

constexpr std::uint64_t bitCount = 1000000;
// Bit 1,000 is bit 40 of word 15, so the range starts inside a word, and its length is no multiple
// of 64 either.
constexpr std::uint64_t rangeStart = 1000;
constexpr std::uint64_t rangeLength = 1000;
// 70 = 64 + 6: every bit moves by one whole word and six bits more, so a plain move of words is
// not enough.
constexpr std::uint64_t rotation = 70;

// The same seed gives the same bits, so the peers of one group start from equal data.
std::vector<bool> randomBits(std::uint64_t n, std::uint32_t seed) {
    std::mt19937_64 gen(seed);
    std::vector<bool> bits(n);
    for (std::uint64_t i = 0; i < n; ++i)
        bits[i] = gen() & 1;
    return bits;
}

p2::PropertyDataBitVector column(const std::vector<bool>& bits) {
    p2::PropertyDataBitVector c(false);
    // Leaves room for the 1,000 bits an insert adds before the cut, so growing the column need not
    // be part of the timing.
    c.reserve(bits.size() + 2 * rangeLength);
    for (bool b : bits)
        c.pushBit(b);
    return c;
}

// 1,000 runs of random lengths spread over the bits.
std::vector<std::uint64_t> runMask(std::uint64_t n, std::uint32_t seed) {
    std::mt19937_64 gen(seed);
    std::vector<std::uint64_t> mask(n / 64 + 1, 0);
    // One run per stride. With n = 1,000,000 the stride is 1,000: a run starts at offset 0 to 499
    // and is 1 to 499 bits long, so it ends by offset 998 and never touches the next one. n must
    // be at least 4,000, or the length's modulus becomes zero.
    const std::uint64_t stride = n / 1000;
    for (std::uint64_t r = 0; r < 1000; ++r) {
        const std::uint64_t start = r * stride + gen() % (stride / 2);
        const std::uint64_t length = 1 + gen() % (stride / 2 - 1);
        for (std::uint64_t i = start; i < start + length; ++i)
            mask[i / 64] |= std::uint64_t(1) << (i % 64);
    }
    return mask;
}

// Bit i is in word i / 64, counted from the lowest bit: bit 70 is bit 6 of word 1.
bool maskBit(const std::vector<std::uint64_t>& mask, std::uint64_t i) {
    return (mask[i / 64] >> (i % 64)) & 1;
}

// Swaps the outermost pair of [first, last) and moves inward. The distance shrinks by two per step
// and the loop stops at 1 or 0, so it never goes below zero in unsigned arithmetic; first must not
// exceed last.
void bitByBitReverse(p2::PropertyDataBitVector& c, std::uint64_t first, std::uint64_t last) {
    for (; last - first > 1; ++first, --last) {
        const bool a = c.get(first);
        c.set(first, c.get(last - 1));
        c.set(last - 1, a);
    }
}

// --- reverse ---

void ReverseColumn(benchmark::State& state) {
    auto c = column(randomBits(bitCount, 1));
    for (auto _ : state) {
        // Neither end lies on a word boundary: the range starts at bit 3 and ends before bit 59 of
        // its last word. Each iteration reverses the result of the one before, which is the same
        // amount of work.
        c.reverseRange(3, bitCount - 5);
        benchmark::DoNotOptimize(c.words());
    }
}

void ReverseBitByBit(benchmark::State& state) {
    auto c = column(randomBits(bitCount, 1));
    for (auto _ : state) {
        bitByBitReverse(c, 3, bitCount - 5);
        benchmark::DoNotOptimize(c.words());
    }
}

void ReverseVectorBool(benchmark::State& state) {
    auto v = randomBits(bitCount, 1);
    for (auto _ : state) {
        std::reverse(v.begin() + 3, v.end() - 5);
        benchmark::DoNotOptimize(v);
        // Makes the compiler treat memory as read here, so the writes to the vector's bits cannot
        // be dropped.
        benchmark::ClobberMemory();
    }
}

// --- rotate by 70 over the whole column ---

void RotateColumn(benchmark::State& state) {
    auto c = column(randomBits(bitCount, 2));
    for (auto _ : state) {
        c.rotateRange(0, bitCount, rotation);
        benchmark::DoNotOptimize(c.words());
    }
}

void RotateBitByBit(benchmark::State& state) {
    auto c = column(randomBits(bitCount, 2));
    for (auto _ : state) {
        // Three reversals make a rotation. With five elements and a rotation by 2, 0 1 2 3 4
        // becomes 1 0 2 3 4, then 1 0 4 3 2, then 2 3 4 0 1: element k takes element k + 2, the
        // direction std::rotate has below.
        bitByBitReverse(c, 0, rotation);
        bitByBitReverse(c, rotation, bitCount);
        bitByBitReverse(c, 0, bitCount);
        benchmark::DoNotOptimize(c.words());
    }
}

void RotateVectorBool(benchmark::State& state) {
    auto v = randomBits(bitCount, 2);
    for (auto _ : state) {
        std::rotate(v.begin(), v.begin() + rotation, v.end());
        benchmark::DoNotOptimize(v);
        benchmark::ClobberMemory();
    }
}

// The right shift drops the low 70 bits and the left shift brings them back at the top; the or
// joins the two. Each iteration builds temporary bitsets, and their cost is part of the time.
void RotateDynamicBitset(benchmark::State& state) {
    const auto bits = randomBits(bitCount, 2);
    boost::dynamic_bitset<std::uint64_t> b(bitCount);
    for (std::uint64_t i = 0; i < bitCount; ++i)
        b[i] = bits[i];
    for (auto _ : state) {
        // Element k takes element k + 70: a right shift in dynamic_bitset's bit order.
        b = (b >> rotation) | (b << (bitCount - rotation));
        benchmark::DoNotOptimize(b.num_blocks());
    }
}

// --- erase a range (size restored by an append at the end) ---

void EraseColumn(benchmark::State& state) {
    auto c = column(randomBits(bitCount, 3));
    const auto src = column(randomBits(rangeLength, 4));
    for (auto _ : state) {
        // Closing the gap moves the 998,000 bits behind the range down by 1,000, that is 15 words
        // and 40 bits.
        c.eraseRange(rangeStart, rangeStart + rangeLength);
        c.appendRange(src, 0, rangeLength);
        benchmark::DoNotOptimize(c.words());
    }
}

void EraseBitByBit(benchmark::State& state) {
    auto c = column(randomBits(bitCount, 3));
    const auto src = column(randomBits(rangeLength, 4));
    for (auto _ : state) {
        // Goes upward so that each bit is read before it is overwritten: bit 1,000 takes bit
        // 2,000, and the last step sets bit 998,999 from bit 999,999. The next loop fills the
        // freed last 1,000 bits.
        for (std::uint64_t i = rangeStart; i + rangeLength < bitCount; ++i)
            c.set(i, c.get(i + rangeLength));
        for (std::uint64_t i = 0; i < rangeLength; ++i)
            c.set(bitCount - rangeLength + i, src.get(i));
        benchmark::DoNotOptimize(c.words());
    }
}

void EraseVectorBool(benchmark::State& state) {
    auto v = randomBits(bitCount, 3);
    const auto src = randomBits(rangeLength, 4);
    v.reserve(bitCount + rangeLength);
    for (auto _ : state) {
        v.erase(v.begin() + rangeStart, v.begin() + rangeStart + rangeLength);
        v.insert(v.end(), src.begin(), src.end());
        benchmark::DoNotOptimize(v);
        benchmark::ClobberMemory();
    }
}

// --- insert a range (size restored by a cut at the end) ---

void InsertColumn(benchmark::State& state) {
    auto c = column(randomBits(bitCount, 5));
    const auto src = column(randomBits(rangeLength, 6));
    for (auto _ : state) {
        c.insertRange(src, 0, rangeLength, rangeStart);
        // Cuts the column back to its size, so the next insert moves as many bits as this one.
        c.resize(bitCount);
        benchmark::DoNotOptimize(c.words());
    }
}

void InsertBitByBit(benchmark::State& state) {
    auto c = column(randomBits(bitCount, 5));
    const auto src = column(randomBits(rangeLength, 6));
    for (auto _ : state) {
        // Goes downward, since the bits move up: bit 998,999 goes to 999,999 first and bit 1,000
        // to 2,000 last. Upward, a source bit would be overwritten before it was read. The old
        // last 1,000 bits are lost on the way, which stands for the cut the peers make.
        for (std::uint64_t i = bitCount - rangeLength; i-- > rangeStart;)
            c.set(i + rangeLength, c.get(i));
        for (std::uint64_t i = 0; i < rangeLength; ++i)
            c.set(rangeStart + i, src.get(i));
        benchmark::DoNotOptimize(c.words());
    }
}

void InsertVectorBool(benchmark::State& state) {
    auto v = randomBits(bitCount, 5);
    const auto src = randomBits(rangeLength, 6);
    // The vector holds 1,001,000 bits between insert and resize; the reserve keeps that from
    // reallocating inside the loop.
    v.reserve(bitCount + rangeLength);
    for (auto _ : state) {
        v.insert(v.begin() + rangeStart, src.begin(), src.end());
        v.resize(bitCount);
        benchmark::DoNotOptimize(v);
        benchmark::ClobberMemory();
    }
}

// --- packing selection copy over 1,000 runs ---

void SelectionCopyColumn(benchmark::State& state) {
    const auto src = column(randomBits(bitCount, 7));
    auto c = column(randomBits(bitCount, 8));
    const auto mask = runMask(bitCount, 9);
    for (auto _ : state) {
        // Selected bits are written one after another from bit 0, as the two peers do.
        c.copySelection(src, 0, mask.data(), bitCount, 0, true);
        benchmark::DoNotOptimize(c.words());
    }
}

void SelectionCopyBitByBit(benchmark::State& state) {
    const auto src = column(randomBits(bitCount, 7));
    auto c = column(randomBits(bitCount, 8));
    const auto mask = runMask(bitCount, 9);
    for (auto _ : state) {
        // Moves on only when a bit is selected, which packs the output; the bits behind the last
        // one written keep their old values.
        std::uint64_t to = 0;
        for (std::uint64_t i = 0; i < bitCount; ++i)
            if (maskBit(mask, i))
                c.set(to++, src.get(i));
        benchmark::DoNotOptimize(c.words());
    }
}

void SelectionCopyVectorBool(benchmark::State& state) {
    const auto src = randomBits(bitCount, 7);
    auto v = randomBits(bitCount, 8);
    const auto mask = runMask(bitCount, 9);
    // The runs, found once: the peer copies each with std::copy.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> runs;
    // Collects the runs as half-open pairs [i, e). The bound in the inner loop ends a run that
    // reaches the last bit, and the search goes on from e.
    for (std::uint64_t i = 0; i < bitCount;) {
        if (!maskBit(mask, i)) {
            ++i;
            continue;
        }
        std::uint64_t e = i;
        while (e < bitCount && maskBit(mask, e))
            ++e;
        runs.emplace_back(i, e);
        i = e;
    }
    for (auto _ : state) {
        // Starts again at the front in each iteration. std::copy returns the end of what it wrote,
        // so the next run follows without a gap.
        auto to = v.begin();
        for (const auto& [s, e] : runs)
            to = std::copy(src.begin() + std::ptrdiff_t(s), src.begin() + std::ptrdiff_t(e), to);
        benchmark::DoNotOptimize(v);
        benchmark::ClobberMemory();
    }
}

BENCHMARK(ReverseColumn)->Unit(benchmark::kMicrosecond);
BENCHMARK(ReverseBitByBit)->Unit(benchmark::kMicrosecond);
BENCHMARK(ReverseVectorBool)->Unit(benchmark::kMicrosecond);
BENCHMARK(RotateColumn)->Unit(benchmark::kMicrosecond);
BENCHMARK(RotateBitByBit)->Unit(benchmark::kMicrosecond);
BENCHMARK(RotateVectorBool)->Unit(benchmark::kMicrosecond);
BENCHMARK(RotateDynamicBitset)->Unit(benchmark::kMicrosecond);
BENCHMARK(EraseColumn)->Unit(benchmark::kMicrosecond);
BENCHMARK(EraseBitByBit)->Unit(benchmark::kMicrosecond);
BENCHMARK(EraseVectorBool)->Unit(benchmark::kMicrosecond);
BENCHMARK(InsertColumn)->Unit(benchmark::kMicrosecond);
BENCHMARK(InsertBitByBit)->Unit(benchmark::kMicrosecond);
BENCHMARK(InsertVectorBool)->Unit(benchmark::kMicrosecond);
BENCHMARK(SelectionCopyColumn)->Unit(benchmark::kMicrosecond);
BENCHMARK(SelectionCopyBitByBit)->Unit(benchmark::kMicrosecond);
BENCHMARK(SelectionCopyVectorBool)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
