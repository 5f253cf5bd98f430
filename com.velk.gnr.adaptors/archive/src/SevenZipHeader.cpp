/*
 * Checks the structure of a 7-Zip archive's headers and returns a description of the first problem
 * met, or an empty string. sevenZipHeaderDamage() verifies the start header, then the bounds and
 * CRC of the next header, and passes its bytes to a Walk. A plain header is parsed at once; an
 * encoded one is first described by readStreamsInfo(), unpacked by decodeHeader() and then parsed
 * as plain. The read functions share the Walk's position, so their order must match the order of
 * fields in the format. They report problems by throwing Damage, which sevenZipHeaderDamage()
 * turns into text.
 */
#include "gnrarchive/SevenZipHeader.h"

#include <lzma.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

namespace adaptors {

namespace {

// Offsets inside the archive, both the next header's and the pack streams', count from the end of
// these bytes, so this is added before each such read.
constexpr std::size_t START_HEADER_SIZE = 32;
constexpr unsigned char SIGNATURE[] = {'7', 'z', 0xBC, 0xAF, 0x27, 0x1C};
// libarchive's own bounds: coders per folder, and any count it reads.
constexpr std::uint64_t MAX_CODERS = 4;
constexpr std::uint64_t MAX_ENTRIES = 100000000;
// Streams of one complex coder (the format's coders have at most four).
constexpr std::uint64_t MAX_CODER_STREAMS = 64;
// A file's record takes at least 4 header bytes (a name of one character and its terminator in
// UTF-16); a few files may go without names.
constexpr std::uint64_t FILE_RECORD_BYTES = 4;
constexpr std::uint64_t NAMELESS_FILES = 16;
constexpr std::uint64_t ENCODED_HEADER_FLOOR = std::uint64_t(1) << 20;
constexpr std::uint64_t ENCODED_HEADER_RATIO = 64;
// No header, plain or unpacked, is larger.
constexpr std::uint64_t HEADER_MAX = std::uint64_t(256) << 20;
// A dictionary up to this size is accepted however small the header is; a larger one must not
// exceed the unpacked header.
constexpr std::uint64_t DICTIONARY_FLOOR = std::uint64_t(64) << 20;
constexpr std::size_t READ_CHUNK = 64 * 1024;

// Coder ids as libarchive reads them (the id's bytes, most significant first).
constexpr std::uint64_t CODER_COPY = 0;
constexpr std::uint64_t CODER_LZMA = 0x030101;
constexpr std::uint64_t CODER_LZMA2 = 0x21;

// Record ids as they stand in the file, so the values are fixed by the format. The unscoped type
// lets them be compared directly with bytes from the Walk.
enum : unsigned char {
    kEnd = 0x00,
    kHeader = 0x01,
    kArchiveProperties = 0x02,
    kMainStreamsInfo = 0x04,
    kFilesInfo = 0x05,
    kPackInfo = 0x06,
    kUnPackInfo = 0x07,
    kSubStreamsInfo = 0x08,
    kSize = 0x09,
    kCRC = 0x0A,
    kFolder = 0x0B,
    kCodersUnPackSize = 0x0C,
    kNumUnPackStream = 0x0D,
    kEmptyStream = 0x0E,
    kEmptyFile = 0x0F,
    kAnti = 0x10,
    kName = 0x11,
    kCTime = 0x12,
    kATime = 0x13,
    kMTime = 0x14,
    kAttributes = 0x15,
    kEncodedHeader = 0x17,
    kDummy = 0x19,
};

// Not derived from std::exception, so it is caught only by name. Other exceptions, such as one
// from the read callback or a failed allocation, pass through to the caller.
struct Damage {
    std::string reason;
    bool unsupported = false; // a form this check cannot follow, rather than damage
};

[[noreturn]] void damaged(const std::string& reason) {
    throw Damage{reason};
}

const char* const UNSUPPORTED_CODING = "unsupported 7-Zip header coding (an encrypted header, or coders other than one "
                                       "copy, LZMA or LZMA2 coder)";

// crc32_z takes a size_t length, so a large header needs no splitting into pieces.
std::uint32_t crcOf(const unsigned char* bytes, std::size_t size) {
    return std::uint32_t(crc32_z(0, bytes, size));
}

// Built byte by byte, which works at unaligned addresses and on hosts of either byte order. The
// casts come before the shifts so that the top byte is not shifted into a signed int's sign bit.
std::uint32_t le32(const unsigned char* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

std::uint64_t le64(const unsigned char* p) {
    return std::uint64_t(le32(p)) | std::uint64_t(le32(p + 4)) << 32;
}

// The bytes of one header, read as libarchive reads them.
class Walk {
public:
    // Keeps pointers only; the bytes must outlive the Walk.
    Walk(const unsigned char* bytes, std::size_t size) : mPosition(bytes), mEnd(bytes + size) {}

    std::size_t left() const { return std::size_t(mEnd - mPosition); }

    unsigned char byte() { return *take(1); }

    // Every read goes through here, so this one test keeps the whole parse inside the header. It
    // compares sizes instead of advancing first, because a huge size could carry the pointer past
    // the buffer.
    const unsigned char* take(std::uint64_t size) {
        if (size > left())
            damaged("the header ends inside a field");
        const unsigned char* at = mPosition;
        mPosition += size;
        return at;
    }

    // A number: the first byte's leading one bits count the bytes that follow.
    std::uint64_t number() {
        // For the bytes 81 02, the top bit is set, so 02 becomes the low byte; the next bit is
        // clear, so the remaining bits of 81, which are 1, go above it, giving 0x102 or 258. A
        // first byte of FF is followed by eight bytes and adds no bits of its own.
        const unsigned char first = byte();
        std::uint64_t value = 0;
        unsigned char mask = 0x80;
        for (int i = 0; i < 8; ++i) {
            if ((first & mask) != 0) {
                value |= std::uint64_t(byte()) << (8 * i);
                mask = static_cast<unsigned char>(mask >> 1);
                continue;
            }
            value += std::uint64_t(first & (mask - 1)) << (8 * i);
            break;
        }
        return value;
    }

    // `count` flags, most significant bit first; the number set. `flags` receives them.
    std::uint64_t bools(std::uint64_t count, std::vector<bool>* flags = nullptr) {
        // Ten flags take two bytes. Taking them before the vector is sized limits its memory to
        // what the header really holds.
        const unsigned char* bits = take((count + 7) / 8);
        std::uint64_t set = 0;
        if (flags != nullptr)
            flags->assign(count, false);
        for (std::uint64_t i = 0; i < count; ++i)
            if ((bits[i / 8] & (0x80 >> (i % 8))) != 0) {
                ++set;
                if (flags != nullptr)
                    (*flags)[i] = true;
            }
        return set;
    }

    // A count of elements that each take at least 1 / perByte of the bytes left.
    std::uint64_t count(const char* what, std::uint64_t perByte = 1) {
        const std::uint64_t n = number();
        // Refuses a count before anything is allocated for it: 500 folders cannot fit in 100
        // remaining bytes when each needs at least one.
        if (n > MAX_ENTRIES || n > std::uint64_t(left()) * perByte)
            damaged(std::to_string(n) + " " + what + " declared in " + std::to_string(left()) + " header bytes");
        return n;
    }

private:
    const unsigned char* mPosition;
    const unsigned char* mEnd;
};

// What a folder's later records need of it.
struct FolderInfo {
    // unpackStreams starts at 1 because a folder holds one stream unless a substreams record says
    // otherwise.
    std::uint32_t outStreams = 0;
    std::uint32_t packedStreams = 0;
    std::uint64_t unpackStreams = 1;
    bool digestDefined = false;
};

// The first folder in full: an encoded header is decoded through it.
struct FirstFolder {
    std::uint64_t coders = 0;
    std::uint64_t coderId = 0;
    bool simple = true;
    std::string properties;
    std::uint64_t unpackSize = 0;
    std::uint32_t digest = 0;
};

// packPosition is relative to the end of the start header. The fields about the first pack stream
// and first folder serve only the decoding of an encoded header.
struct Streams {
    std::uint64_t packPosition = 0;
    std::uint64_t packStreams = 0;
    std::uint64_t firstPackSize = 0;
    std::vector<FolderInfo> folders;
    FirstFolder first;
    std::uint64_t unpackStreams = 0;
};

// Digests of `count` streams: which are defined, and the first one's value.
std::vector<bool> readDigests(Walk& walk, std::uint64_t count, std::uint32_t* firstDigest = nullptr) {
    if (count == 0)
        damaged("digests of no stream");
    std::vector<bool> defined;
    // A nonzero byte says that all digests are present; zero is followed by one flag for each
    // stream. Only defined digests occupy four bytes, and firstDigest is left untouched when
    // stream 0 has none.
    if (walk.byte() == 0)
        walk.bools(count, &defined);
    else
        defined.assign(count, true);
    for (std::uint64_t i = 0; i < count; ++i)
        if (defined[i]) {
            const unsigned char* crc = walk.take(4);
            if (i == 0 && firstDigest != nullptr)
                *firstDigest = le32(crc);
        }
    return defined;
}

void readPackInfo(Walk& walk, Streams& s, std::uint64_t headerOffset) {
    s.packPosition = walk.number();
    s.packStreams = walk.count("pack streams");
    if (s.packStreams == 0)
        damaged("no pack stream");
    if (walk.byte() != kSize)
        damaged("pack streams without sizes");
    // Both this running end and headerOffset count from the end of the start header. Streams of
    // 100 and 50 bytes at position 0 end at 150, which is allowed for a header at 150 but not at
    // 149. The overflow test stops huge sizes from wrapping back into range.
    std::uint64_t end = s.packPosition;
    for (std::uint64_t i = 0; i < s.packStreams; ++i) {
        const std::uint64_t size = walk.number();
        if (i == 0)
            s.firstPackSize = size;
        if (__builtin_add_overflow(end, size, &end) || end > headerOffset)
            damaged("pack streams reach past the next header");
    }
    const unsigned char next = walk.byte();
    if (next == kEnd)
        return;
    if (next != kSize)
        damaged("unexpected record in the pack streams");
    readDigests(walk, s.packStreams);
    if (walk.byte() != kEnd)
        damaged("unterminated pack streams");
}

void readFolder(Walk& walk, FolderInfo& folder, FirstFolder* first) {
    const std::uint64_t coders = walk.number();
    if (coders > MAX_CODERS)
        damaged(std::to_string(coders) + " coders in a folder");
    std::uint64_t inTotal = 0;
    std::uint64_t outTotal = 0;
    for (std::uint64_t c = 0; c < coders; ++c) {
        // The low four bits give the length of the id, 0x10 announces stream counts and 0x20
        // announces properties. Flags 0x23 with id bytes 03 01 01 thus mean coder 0x030101 with
        // one stream each way and properties to follow.
        const unsigned char flags = walk.byte();
        if ((flags & 0x80) != 0)
            damaged("a coder with alternative methods");
        const unsigned char* id = walk.take(flags & 0x0F);
        std::uint64_t coderId = 0;
        for (int b = 0; b < (flags & 0x0F); ++b)
            coderId = coderId << 8 | id[b];
        const bool simple = (flags & 0x10) == 0;
        std::uint64_t in = 1;
        std::uint64_t out = 1;
        if (!simple) {
            in = walk.number();
            out = walk.number();
            if (in > MAX_CODER_STREAMS || out > MAX_CODER_STREAMS)
                damaged("a coder of " + std::to_string(in) + " in and " + std::to_string(out) + " out streams");
        }
        std::string properties;
        if ((flags & 0x20) != 0) {
            const std::uint64_t size = walk.number();
            const unsigned char* bytes = walk.take(size);
            // Other coders' properties are stepped over but not copied, since only the first
            // folder's first coder is ever decoded.
            if (first != nullptr && c == 0)
                properties.assign(reinterpret_cast<const char*>(bytes), std::size_t(size));
        }
        if (first != nullptr && c == 0) {
            first->coderId = coderId;
            first->simple = simple;
            first->properties = std::move(properties);
        }
        inTotal += in;
        outTotal += out;
    }
    if (first != nullptr)
        first->coders = coders;
    // Keeps both subtractions below from wrapping: outTotal - 1 when there are no coders or out
    // streams, and inTotal - bindPairs when too few inputs exist.
    if (outTotal == 0 || inTotal < outTotal - 1)
        damaged("a folder whose streams do not connect");
    // Every out stream but the final one feeds an in stream, and unfed inputs come from the file.
    // A coder with 4 inputs and 1 output plus three simple coders has 7 in and 4 out, hence 3
    // pairs and 4 packed streams.
    const std::uint64_t bindPairs = outTotal - 1;
    std::vector<bool> bound(inTotal, false);
    for (std::uint64_t i = 0; i < bindPairs; ++i) {
        const std::uint64_t in = walk.number();
        walk.number(); // out index
        if (in < inTotal)
            bound[in] = true;
    }
    const std::uint64_t packed = inTotal - bindPairs;
    // The format stores no index for a single packed stream, because it is the one input left
    // unbound; with several, each has its index here.
    if (packed == 1) {
        if (std::find(bound.begin(), bound.end(), false) == bound.end())
            damaged("a folder without a packed stream");
    } else {
        for (std::uint64_t i = 0; i < packed; ++i)
            walk.number();
    }
    folder.outStreams = std::uint32_t(outTotal);
    folder.packedStreams = std::uint32_t(packed);
}

void readCodersInfo(Walk& walk, Streams& s) {
    if (walk.byte() != kFolder)
        damaged("coders without folders");
    const std::uint64_t folders = walk.count("folders");
    const unsigned char external = walk.byte();
    if (external == 1) {
        walk.number();
        if (folders > 0)
            damaged("external folders");
    } else if (external != 0) {
        damaged("unexpected folder record");
    }
    // The count was already held against the bytes left, so this allocation stays in proportion to
    // the header.
    s.folders.assign(external == 0 ? folders : 0, FolderInfo{});
    for (std::size_t f = 0; f < s.folders.size(); ++f)
        readFolder(walk, s.folders[f], f == 0 ? &s.first : nullptr);
    if (walk.byte() != kCodersUnPackSize)
        damaged("folders without unpacked sizes");
    // The sizes follow after all the folder definitions, one for each out stream in folder order,
    // so this cannot be merged into the loop above.
    for (std::size_t f = 0; f < s.folders.size(); ++f)
        for (std::uint32_t o = 0; o < s.folders[f].outStreams; ++o) {
            const std::uint64_t size = walk.number();
            if (f == 0 && o + 1 == s.folders[f].outStreams)
                s.first.unpackSize = size; // a single coder's (the only form decoded here)
        }
    const unsigned char next = walk.byte();
    if (next == kEnd)
        return;
    if (next != kCRC)
        damaged("unexpected record in the folders");
    const std::vector<bool> defined = readDigests(walk, s.folders.size(), &s.first.digest);
    for (std::size_t f = 0; f < s.folders.size(); ++f)
        s.folders[f].digestDefined = defined[f];
    if (walk.byte() != kEnd)
        damaged("unterminated folders");
}

// Must run after readCodersInfo(), whose folders and digest flags decide how many numbers and
// digests are read here.
void readSubStreamsInfo(Walk& walk, Streams& s) {
    for (FolderInfo& folder : s.folders)
        folder.unpackStreams = 1;
    unsigned char type = walk.byte();
    std::uint64_t total = s.folders.size();
    if (type == kNumUnPackStream) {
        total = 0;
        for (FolderInfo& folder : s.folders) {
            folder.unpackStreams = walk.number();
            // The cap also keeps the sum in range: at most 100,000,000 folders of as many streams
            // stay far below the 64-bit limit.
            if (folder.unpackStreams > MAX_ENTRIES)
                damaged(std::to_string(folder.unpackStreams) + " streams in a folder");
            total += folder.unpackStreams;
        }
        type = walk.byte();
    }
    // Every stream but the first of a folder has its size here.
    if (total > s.folders.size() + walk.left())
        damaged(std::to_string(total) + " unpacked streams declared in " + std::to_string(walk.left()) +
                " header bytes");
    s.unpackStreams = total;
    // The last size of each folder is not stored, as it is the folder's unpacked size less the
    // others. A folder of 3 streams therefore has 2 numbers here.
    for (const FolderInfo& folder : s.folders)
        if (folder.unpackStreams != 0 && type == kSize)
            for (std::uint64_t i = 1; i < folder.unpackStreams; ++i)
                walk.number();
    if (type == kSize)
        type = walk.byte();
    // A folder with a single stream whose digest was given with the folder is not repeated.
    // Folders of 1 stream with a digest, 3 streams, and 1 stream without a digest need 0 + 3 + 1 =
    // 4 digests.
    std::uint64_t digests = 0;
    for (const FolderInfo& folder : s.folders)
        if (folder.unpackStreams != 1 || !folder.digestDefined)
            digests += folder.unpackStreams;
    if (type == kCRC) {
        readDigests(walk, digests);
        type = walk.byte();
    }
    if (type != kEnd)
        damaged("unterminated substreams");
}

void readStreamsInfo(Walk& walk, Streams& s, std::uint64_t headerOffset) {
    unsigned char type = walk.byte();
    if (type == kPackInfo) {
        readPackInfo(walk, s, headerOffset);
        type = walk.byte();
    }
    if (type == kUnPackInfo) {
        readCodersInfo(walk, s);
        // Folders take their pack streams in sequence, so the running sum must stay within the
        // count. Without a pack record that count is 0, and a folder that needs packed input is
        // refused.
        std::uint64_t packIndex = 0;
        for (const FolderInfo& folder : s.folders) {
            packIndex += folder.packedStreams;
            if (packIndex > s.packStreams)
                damaged("folders use more pack streams than there are");
        }
        type = walk.byte();
    }
    if (type == kSubStreamsInfo) {
        readSubStreamsInfo(walk, s);
        type = walk.byte();
    }
    if (type != kEnd)
        damaged("unterminated streams");
}

// A header (after its kHeader byte when checkId), up to but not including its closing kEnd.
void readHeader(Walk& walk, bool checkId, std::uint64_t headerOffset) {
    // checkId is false when the caller has already consumed the id byte to tell a plain header
    // from an encoded one.
    if (checkId && walk.byte() != kHeader)
        damaged("the header is no header");
    unsigned char type = walk.byte();
    if (type == kArchiveProperties) {
        while (walk.byte() != 0)
            walk.number();
        type = walk.byte();
    }
    Streams main;
    if (type == kMainStreamsInfo) {
        readStreamsInfo(walk, main, headerOffset);
        type = walk.byte();
    }
    if (type == kEnd)
        return;
    if (type != kFilesInfo)
        damaged("unexpected record in the header");

    const std::uint64_t files = walk.number();
    // With 400 bytes left, at most 400 / 4 + 16 = 116 files are accepted. This bounds the loops
    // over files below.
    if (files > MAX_ENTRIES || files > walk.left() / FILE_RECORD_BYTES + NAMELESS_FILES)
        damaged(std::to_string(files) + " files declared in " + std::to_string(walk.left()) + " header bytes");
    std::uint64_t emptyStreams = 0;
    bool seenEmptyStream = false, seenEmptyFile = false, seenAnti = false, seenNames = false, seenAttributes = false;
    for (;;) {
        const unsigned char property = walk.byte();
        if (property == kEnd)
            break;
        const std::uint64_t size = walk.number();
        // Only an upper bound: flags, times and attributes advance by what their own fields imply,
        // while unknown and dummy records are skipped by this size.
        if (size > walk.left())
            damaged("a file property longer than the header");
        switch (property) {
        case kEmptyStream:
            if (std::exchange(seenEmptyStream, true))
                damaged("two empty-stream records");
            emptyStreams = walk.bools(files);
            break;
        case kEmptyFile:
        case kAnti: {
            // These flags exist only for files without a stream, so their number comes from the
            // empty-stream record, which has to appear earlier. Without such files the record is
            // skipped whole.
            if (emptyStreams == 0) {
                walk.take(size);
                break;
            }
            bool& seen = property == kEmptyFile ? seenEmptyFile : seenAnti;
            if (std::exchange(seen, true))
                damaged("two records of the same file property");
            walk.bools(emptyStreams);
            break;
        }
        case kCTime:
        case kATime:
        case kMTime: {
            // A nonzero byte means that every file has a time; otherwise flags tell which do. Each
            // time present takes eight bytes.
            const std::uint64_t defined = walk.byte() != 0 ? files : walk.bools(files);
            if (walk.byte() != 0 && walk.number() > MAX_ENTRIES)
                damaged("a time record of external data");
            walk.take(8 * defined);
            break;
        }
        case kName: {
            walk.take(1); // external
            if (size == 0)
                damaged("a name record without names");
            // The size includes the external byte. Two files named "a" and "b" give 61 00 00 00 62
            // 00 00 00, so size is 9 and length 8, the least allowed for two files.
            const std::uint64_t length = size - 1;
            if ((length & 1) != 0 || length < files * FILE_RECORD_BYTES)
                damaged("a name record too short for its files");
            if (std::exchange(seenNames, true))
                damaged("two name records");
            const unsigned char* names = walk.take(length);
            std::uint64_t at = 0;
            for (std::uint64_t f = 0; f < files; ++f) {
                // Moves in whole UTF-16 units, since zero bytes of neighbouring units may touch:
                // 61 00 00 62 contains two zeros in a row but no terminator.
                while (at + 2 <= length && (names[at] != 0 || names[at + 1] != 0))
                    at += 2;
                if (at + 2 > length)
                    damaged("a name without its end");
                at += 2;
            }
            break;
        }
        case kAttributes: {
            const unsigned char* head = walk.take(2);
            if (std::exchange(seenAttributes, true))
                damaged("two attribute records");
            // As with times, the flags are present only when the first byte is zero; each
            // attribute value takes four bytes.
            const std::uint64_t defined = head[0] != 0 ? files : walk.bools(files);
            walk.take(4 * defined);
            break;
        }
        case kDummy:
            if (size != 0)
                walk.take(size);
            break;
        default:
            walk.take(size);
            break;
        }
    }
    // Checked after the loop, once the empty-stream record has been seen. Ten files of which three
    // are empty need at least seven unpacked streams.
    if (files - std::min(files, emptyStreams) > main.unpackStreams)
        damaged("more files with contents than streams");
}

void readPlainHeader(Walk& walk, bool checkId, std::uint64_t headerOffset) {
    readHeader(walk, checkId, headerOffset);
    if (walk.byte() != kEnd)
        damaged("unterminated header");
}

// Expects an LZMA or LZMA2 coder. LZMA stores the size in four bytes after its first property
// byte. LZMA2 packs it into one byte: 24 gives 2 << 23, or 16 MiB, 25 gives 3 << 23, or 24 MiB,
// and 40 stands for 4 GiB less one byte.
std::uint64_t dictionarySize(const FirstFolder& coder) {
    const std::string& p = coder.properties;
    if (coder.coderId == CODER_LZMA) {
        if (p.size() < 5)
            damaged("an LZMA coder without its properties");
        return le32(reinterpret_cast<const unsigned char*>(p.data()) + 1);
    }
    if (p.size() < 1 || static_cast<unsigned char>(p[0]) > 40)
        damaged("an LZMA2 coder without its properties");
    const unsigned bits = static_cast<unsigned char>(p[0]);
    return bits == 40 ? 0xFFFFFFFFu : (std::uint64_t(2) | (bits & 1)) << (bits / 2 + 11);
}

struct LzmaEnd {
    void operator()(lzma_stream* stream) const { lzma_end(stream); }
};

// The encoded header's bytes: `size` bytes decoded from the packed stream at `offset`.
std::string decodeHeader(const FirstFolder& coder, std::uint64_t offset, std::uint64_t packedSize, std::uint64_t size,
                         const ArchiveBytes& read) {
    std::string out;
    if (coder.coderId == CODER_COPY) {
        if (packedSize < size)
            damaged("a stored header shorter than its size");
        return read(offset, std::size_t(size));
    }
    // The format stores the coder's data without an .lzma or .xz container, hence the raw decoder,
    // which takes its settings from this list. The second entry marks the list's end.
    lzma_filter filters[2] = {{coder.coderId == CODER_LZMA ? LZMA_FILTER_LZMA1 : LZMA_FILTER_LZMA2, nullptr},
                              {LZMA_VLI_UNKNOWN, nullptr}};
    if (lzma_properties_decode(&filters[0], nullptr, reinterpret_cast<const std::uint8_t*>(coder.properties.data()),
                               coder.properties.size()) != LZMA_OK)
        damaged("the header's coder properties are refused");
    // liblzma allocated these options with malloc, as no allocator was passed, so they are
    // released with free.
    std::unique_ptr<lzma_options_lzma, decltype(&std::free)> options(
        static_cast<lzma_options_lzma*>(filters[0].options), &std::free);
    // No distance reaches back further than the bytes decoded.
    options->dict_size =
        std::uint32_t(std::max<std::uint64_t>(LZMA_DICT_SIZE_MIN, std::min<std::uint64_t>(options->dict_size, size)));
    lzma_stream stream = LZMA_STREAM_INIT;
    if (lzma_raw_decoder(&stream, filters) != LZMA_OK)
        damaged("the header's coder cannot be set up");
    // Declared before the loop so that the decoder's memory is released even if the read callback
    // throws.
    std::unique_ptr<lzma_stream, LzmaEnd> guard(&stream);
    // The output grows with what decodes, never to the declared size on its word alone.
    std::string chunk;
    std::uint64_t consumed = 0;
    while (out.size() < size || stream.avail_out > 0) {
        // A header of 300,000 bytes grows to 262,144 and then to its full size. Resizing can move
        // the string, so next_out is computed afresh each time.
        if (stream.avail_out == 0) {
            const std::size_t done = out.size();
            out.resize(std::size_t(std::min<std::uint64_t>(size, done + READ_CHUNK * 4)));
            stream.next_out = reinterpret_cast<std::uint8_t*>(out.data()) + done;
            stream.avail_out = out.size() - done;
        }
        // The decoder keeps pointing into chunk, so it may be replaced only when all its input has
        // been used.
        if (stream.avail_in == 0 && consumed < packedSize) {
            const std::size_t n = std::size_t(std::min<std::uint64_t>(READ_CHUNK, packedSize - consumed));
            chunk = read(offset + consumed, n);
            consumed += n;
            stream.next_in = reinterpret_cast<const std::uint8_t*>(chunk.data());
            stream.avail_in = chunk.size();
        }
        const bool last = consumed == packedSize;
        const std::size_t before = stream.avail_out;
        const lzma_ret result = lzma_code(&stream, last ? LZMA_FINISH : LZMA_RUN);
        if (result == LZMA_STREAM_END)
            break;
        // With all input handed over and used and no output gained, further calls would bring
        // nothing.
        if (result != LZMA_OK || (last && stream.avail_in == 0 && stream.avail_out == before))
            break;
    }
    // The decoder's result code is not kept: success is judged by the output being full, and the
    // caller then compares the CRC if one is defined.
    if (stream.avail_out != 0 || out.size() != size)
        damaged("the encoded header decodes to fewer bytes than it declares");
    return out;
}

void readEncodedHeader(Walk& walk, std::uint64_t fileSize, std::uint64_t headerOffset, const ArchiveBytes& read) {
    Streams s;
    readStreamsInfo(walk, s, headerOffset);
    if (s.packStreams == 0 || s.folders.empty())
        damaged("an encoded header without its stream");
    if (s.firstPackSize == 0)
        damaged("an encoded header of no bytes");
    const FirstFolder& coder = s.first;
    // One simple coder has one input and one output, so the first pack size and the unpacked size
    // describe it fully. Other forms are reported as unsupported, without the damage prefix.
    if (coder.coders != 1 || !coder.simple ||
        (coder.coderId != CODER_COPY && coder.coderId != CODER_LZMA && coder.coderId != CODER_LZMA2))
        throw Damage{UNSUPPORTED_CODING, true};
    // Both this limit and the dictionary test come before decoding, so declared sizes are bounded
    // before memory is spent on them.
    if (coder.unpackSize == 0 || coder.unpackSize > encodedHeaderLimit(fileSize))
        damaged("an encoded header of " + std::to_string(coder.unpackSize) + " bytes in a file of " +
                std::to_string(fileSize) + " bytes");
    if (coder.coderId != CODER_COPY) {
        const std::uint64_t dictionary = dictionarySize(coder);
        if (dictionary > std::max(coder.unpackSize, DICTIONARY_FLOOR))
            damaged("a dictionary of " + std::to_string(dictionary) + " bytes for a header of " +
                    std::to_string(coder.unpackSize) + " bytes");
    }
    const std::string header =
        decodeHeader(coder, START_HEADER_SIZE + s.packPosition, s.firstPackSize, coder.unpackSize, read);
    const auto* bytes = reinterpret_cast<const unsigned char*>(header.data());
    if (s.folders[0].digestDefined && crcOf(bytes, header.size()) != coder.digest)
        damaged("the encoded header's CRC does not match");
    Walk decoded(bytes, header.size());
    // The decoded bytes must start with the plain header id, so an encoded header inside another
    // is refused and decoding never nests.
    readPlainHeader(decoded, true, headerOffset);
}

} // namespace

// A file of 1,000 bytes gets the 1 MiB floor, one of 1 MiB gets 64 MiB, and from 4 MiB up the 256
// MiB cap applies. The division guards the multiplication against overflow.
std::uint64_t encodedHeaderLimit(std::uint64_t fileSize) {
    const std::uint64_t relative = fileSize > std::numeric_limits<std::uint64_t>::max() / ENCODED_HEADER_RATIO
                                       ? std::numeric_limits<std::uint64_t>::max()
                                       : fileSize * ENCODED_HEADER_RATIO;
    return std::min(HEADER_MAX, std::max(ENCODED_HEADER_FLOOR, relative));
}

std::string sevenZipHeaderDamage(std::uint64_t fileSize, const ArchiveBytes& read) {
    try {
        if (fileSize < START_HEADER_SIZE)
            damaged("a file shorter than the start header");
        const std::string start = read(0, START_HEADER_SIZE);
        const auto* p = reinterpret_cast<const unsigned char*>(start.data());
        if (start.size() != START_HEADER_SIZE || std::memcmp(p, SIGNATURE, sizeof SIGNATURE) != 0)
            damaged("no 7-Zip signature");
        // The CRC at byte 8 covers the 20 bytes from 12 on, which hold the next header's offset,
        // size and CRC, so those are verified before use.
        if (crcOf(p + 12, 20) != le32(p + 8))
            damaged("the start header's CRC does not match");
        const std::uint64_t offset = le64(p + 12);
        const std::uint64_t size = le64(p + 20);
        if (size == 0)
            return {}; // an archive without items
        std::uint64_t end = 0;
        // Limiting the offset first keeps START_HEADER_SIZE + offset from wrapping; the addition
        // of size is then checked on its own.
        if (offset > std::uint64_t(std::numeric_limits<std::int64_t>::max()) ||
            __builtin_add_overflow(START_HEADER_SIZE + offset, size, &end) || end > fileSize)
            damaged("a next header of " + std::to_string(size) + " bytes at offset " + std::to_string(offset) +
                    " beyond the end of a file of " + std::to_string(fileSize) + " bytes");
        // Tested before the read, so a large file cannot cause a larger buffer than this.
        if (size > HEADER_MAX)
            damaged("a next header of " + std::to_string(size) + " bytes");
        const std::string next = read(START_HEADER_SIZE + offset, std::size_t(size));
        const auto* bytes = reinterpret_cast<const unsigned char*>(next.data());
        if (next.size() != size || crcOf(bytes, next.size()) != le32(p + 28))
            damaged("the next header's CRC does not match");
        Walk walk(bytes, next.size());
        const unsigned char kind = walk.byte();
        if (kind == kHeader)
            readPlainHeader(walk, false, offset);
        else if (kind == kEncodedHeader)
            readEncodedHeader(walk, fileSize, offset, read);
        else
            damaged("an unknown next header");
        return {};
    } catch (const Damage& damage) {
        return damage.unsupported ? damage.reason : "Damaged 7-Zip archive: " + damage.reason;
    }
}

// Takes the archive's contents, not its path. substr() shortens a read that runs over the end but
// throws when it starts past it, so such reads return an empty string, which the size checks then
// catch.
std::string sevenZipHeaderDamage(const std::string& archive) {
    return sevenZipHeaderDamage(archive.size(), [&](std::uint64_t offset, std::size_t size) {
        return offset < archive.size() ? archive.substr(std::size_t(offset), size) : std::string();
    });
}

} // namespace adaptors
