// Every size in a file is untrusted: each hostile input fails with its text and no allocation
// out of proportion to the input's size.

#include "FbxTestSupport.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>

using namespace fbxrec;
using namespace fbxtest;

namespace {

// Tracking is switched on only around the read in readHostile, so what the input builders and the
// test framework allocate is not counted. It is atomic because the operators below serve every
// thread of the program.
std::atomic<bool> g_tracking{false};
// The biggest single request seen while tracking, not a running total: a thousand blocks of 1 KiB
// leave 1024 here.
std::atomic<std::size_t> g_largest{0};

// Common to both forms of operator new below. Memory taken straight from malloc does not pass
// through here and is not measured.
void* allocate(std::size_t size) {
    if (g_tracking.load(std::memory_order_relaxed) && size > g_largest.load(std::memory_order_relaxed))
        g_largest.store(size, std::memory_order_relaxed);
    // malloc(0) may return null, which would be taken for running out of memory, so a request for
    // zero bytes asks for one.
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

} // namespace

// Replaces the global operator for the whole test program, so allocations made inside standard
// containers are seen too. The memory comes from malloc, so each delete form below has to give it
// back with free.
void* operator new(std::size_t size) {
    return allocate(size);
}
void* operator new[](std::size_t size) {
    return allocate(size);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

// Reads the bytes; answers the error text ("" when the read succeeds) and the largest allocation.
std::pair<std::string, std::size_t> readHostile(const Bytes& bytes) {
    // Reset before tracking starts, otherwise the peak of the previous input would count against
    // this one.
    g_largest = 0;
    g_tracking = true;
    std::string what;
    try {
        (void)readDocument(bytes);
    } catch (const std::runtime_error& e) {
        // std::bad_alloc is not a runtime_error, so running out of memory leaves this function as
        // an exception and cannot pass for an error text.
        what = e.what();
    }
    // Switched off before the result is built, so the copy of the text in the returned pair is not
    // measured.
    g_tracking = false;
    return {what, g_largest.load()};
}

// Overwrites bytes in place. T has to match the width of the field: a 4-byte store into an 8-byte
// offset would leave its other half as it was. The caller keeps at + sizeof v within the buffer.
template <typename T> void store(Bytes& b, std::size_t at, T v) {
    std::memcpy(b.data() + at, &v, sizeof v);
}

// One top-level record "A" (at offset 27) with one property (at offset 53), 7.5 layout.
Bytes oneRecord(const Property& p) {
    // With a threshold of 0 even a single double in an array is deflated, which the array cases
    // below count on.
    WriteOptions options;
    options.compressionThreshold = 0;
    return writeForm(Form::Binary75, std::vector<Record>{Record("A", {p})}, options);
}

Bytes text(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

// What the parsed form may take beyond the file's bytes: records and properties held in memory
// are a few times larger than in the file, and the error text needs its room. A declared size that
// sized an allocation would exceed this by orders of magnitude.
std::size_t allowed(std::size_t inputSize) {
    // A 256-byte input may cause a single allocation of up to 8 * 256 + 1024 = 3072 bytes.
    return 8 * inputSize + 1024;
}

// Compares beginnings only, because the offsets and counts that follow change with each cut. An
// empty text, meaning that the read succeeded, matches none of them.
bool isLayerText(const std::string& what) {
    for (const char* prefix : {"FBX: not an FBX file", "FBX: truncated record at offset ", "FBX: record at offset ",
                               "FBX: property list at offset ", "FBX: array of ", "FBX: line "})
        if (what.starts_with(prefix))
            return true;
    return false;
}

} // namespace

TEST(FbxHostileInput, EachFailsWithItsTextWithinTheInputSize) {
    struct Case {
        const char* name;
        std::function<Bytes()> make;
        std::string expected;
    };
    // Fields patched below, in the 7.5 layout: version at 23, the record's end offset at 27,
    // property count at 35, property list length at 43. An array property at 53 is a type letter,
    // then the element count at 54, the encoding at 58, the packed length at 62 and the payload
    // from 66.
    const std::vector<Case> cases = {
        {"not an FBX file", [] { return text("solid cube\nfacet normal 0 0 1\n"); }, "FBX: not an FBX file"},
        {"binary 6.1",
         [] {
             Bytes b = oneRecord(1.0);
             store<std::uint32_t>(b, 23, 6100);
             return b;
         },
         "FBX: version 6100 is not supported"},
        {"binary 8.0",
         [] {
             Bytes b = oneRecord(1.0);
             store<std::uint32_t>(b, 23, 8000);
             return b;
         },
         "FBX: version 8000 is not supported"},
        {"text 6.1", [] { return text("; FBX 6.1.0 project file\nA: 1\n"); }, "FBX: version 6100 is not supported"},
        {"end offset beyond the file",
         [] {
             Bytes b = oneRecord(1.0);
             // The file is 256 bytes long, so the stored end is 356. The accepted range begins at
             // 53, behind the 25-byte header and the one-byte name.
             store<std::uint64_t>(b, 27, b.size() + 100);
             return b;
         },
         "FBX: record at offset 27 ends at 356, outside 53..256"},
        {"end offset inside its own header",
         [] {
             Bytes b = oneRecord(1.0);
             store<std::uint64_t>(b, 27, 40);
             return b;
         },
         "FBX: record at offset 27 ends at 40, outside 53..256"},
        {"property count that does not match",
         [] {
             Bytes b = oneRecord(1.0);
             store<std::uint64_t>(b, 35, 2);
             return b;
         },
         "FBX: property list at offset 53 holds 1 properties, 2 declared"},
        {"property list longer than its record",
         [] {
             Bytes b = oneRecord(1.0);
             store<std::uint64_t>(b, 43, 1000);
             return b;
         },
         "FBX: truncated record at offset 27"},
        {"2^31 elements with a short deflated payload",
         [] {
             Bytes b = oneRecord(std::vector<double>(1, 0.0));
             // Only the count changes. The payload still inflates to one double, while 2^31
             // doubles would take 16 GiB.
             store<std::uint32_t>(b, 54, 0x80000000u);
             return b;
         },
         "FBX: array of 2147483648 elements at offset 53 inflates to 8 bytes"},
        {"2^31 raw elements with a 10-byte payload",
         [] {
             // The default threshold leaves 10 bytes raw, so this case takes the path without
             // deflated data.
             Bytes b = writeForm(Form::Binary75, std::vector<Record>{Record("A", {std::vector<std::uint8_t>(10, 1)})});
             store<std::uint32_t>(b, 54, 0x80000000u);
             return b;
         },
         "FBX: array of 2147483648 elements at offset 53 inflates to 10 bytes"},
        {"lying compressed length",
         [] {
             Bytes b = oneRecord(std::vector<double>(100, 1.0));
             store<std::uint32_t>(b, 62, 100000);
             return b;
         },
         "FBX: truncated record at offset 53"},
        {"deflate bomb",
         [] {
             // 16 MiB of zeros deflate to about 16 KiB; the array declares 16 doubles.
             const std::vector<std::uint8_t> zeros(std::size_t(16) << 20, 0);
             // compressBound gives the worst-case size; compress2 then lowers packed to the real
             // one, which the resize applies.
             uLongf packed = compressBound(static_cast<uLong>(zeros.size()));
             std::vector<std::uint8_t> deflated(packed);
             compress2(deflated.data(), &packed, zeros.data(), static_cast<uLong>(zeros.size()), 9);
             deflated.resize(packed);
             Bytes b = oneRecord(std::vector<double>(16, 0.0));
             std::uint32_t oldPacked;
             std::memcpy(&oldPacked, b.data() + 62, 4);
             // Puts the new payload in place of the old: the 66 bytes before it, the deflated
             // zeros, then all that followed the old payload.
             Bytes out(b.begin(), b.begin() + 66);
             out.insert(out.end(), deflated.begin(), deflated.end());
             out.insert(out.end(), b.begin() + 66 + oldPacked, b.end());
             // The three lengths around the payload have to agree with its new size, or the read
             // would stop at a length error before inflating anything. The 13 is the type letter
             // and three 4-byte fields: 1 + 4 + 4 + 4.
             store<std::uint32_t>(out, 62, static_cast<std::uint32_t>(packed));
             store<std::uint64_t>(out, 27, 66 + packed);
             store<std::uint64_t>(out, 43, 13 + packed);
             return out;
         },
         "FBX: array of 16 elements at offset 53 inflates to 16777216 bytes"},
        {"10,000 nested records",
         [] {
             MemoryStream out;
             auto writer = makeBinaryWriter(out);
             // Each open record takes a 25-byte header and a one-byte name, so the 65th starts at
             // 27 + 64 * 26 = 1691.
             for (int i = 0; i < 10000; ++i)
                 writer->begin("N", {});
             for (int i = 0; i < 10000; ++i)
                 writer->end();
             writer->finish();
             return out.bytes();
         },
         "FBX: records nested deeper than 64 at offset 1691"},
        {"10,000 nested text records",
         [] {
             std::string s = "; FBX 7.5.0 project file\n";
             for (int i = 0; i < 10000; ++i)
                 s += "N: {\n";
             return text(s);
         },
         "FBX: line 66: records nested deeper than 64"},
        {"*2147483647 text array", [] { return text("; FBX 7.5.0 project file\nA: *2147483647 {\n\ta: 1,2\n}\n"); },
         "FBX: line 2: array of 2147483647 elements holds 2"},
        {"unterminated text string", [] { return text("; FBX 7.5.0 project file\nA: \"abc\n"); },
         "FBX: line 2: unterminated string"},
    };
    for (const Case& c : cases) {
        const Bytes input = c.make();
        const auto [what, largest] = readHostile(input);
        EXPECT_EQ(what, c.expected) << c.name;
        EXPECT_LE(largest, allowed(input.size())) << c.name;
    }
}

TEST(FbxHostileInput, FilesCutAtEveryByteFail) {
    for (Form form : {Form::Binary74, Form::Binary75, Form::Ascii}) {
        const Bytes whole = writeForm(form, boxRecordSet(form != Form::Ascii, 7500));
        // The whole file has to read first; a reader that refused everything would otherwise pass
        // the loop below.
        ASSERT_NO_THROW((void)readDocument(whole));
        // Runs from the empty input to one byte short of the whole. In the binary forms even a cut
        // inside the footer has to be reported, since an empty text fails the check below.
        for (std::size_t n = 0; n < whole.size(); ++n) {
            const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n));
            const auto [what, largest] = readHostile(cut);
            if (form == Form::Ascii && what.empty())
                continue; // a text file cut between records is a shorter text file
            EXPECT_TRUE(isLayerText(what)) << formName(form) << " cut at " << n << ": " << what;
            EXPECT_LE(largest, allowed(cut.size())) << formName(form) << " cut at " << n;
        }
    }
}
