#pragma once
// What an archive shares between its objects and properties: the container writer, the map of
// samples already written and the indexed metadata table.
#include "MurmurHash3.h"
#include "abcw/Archive.h"
#include "ogawa/Writer.h"

#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

namespace abcw {

// A written sample: its byte count, its POD class and its digest.
struct SampleKey {
    std::uint64_t size = 0;
    std::uint8_t pod = 0;
    detail::Digest digest{};
    bool operator==(const SampleKey& o) const { return size == o.size && pod == o.pod && digest == o.digest; }
};

struct SampleKeyHash {
    std::size_t operator()(const SampleKey& k) const {
        std::uint64_t h;
        std::memcpy(&h, k.digest.data(), sizeof h);
        return static_cast<std::size_t>(h ^ (k.size * 0x9e3779b97f4a7c15ULL) ^ k.pod);
    }
};

struct ArchiveState {
    explicit ArchiveState(std::ostream& out) : writer(out) {}

    // Writes a sample block (digest and payload) or returns the block an identical sample already
    // has: the key is the byte count, the POD (every numeric POD counts as one) and the digest.
    // Also gives the sample's digest (zeros for an empty sample).
    std::uint64_t writeSample(Pod pod, std::span<const std::span<const std::byte>> parts, detail::Digest& digest);
    // 0 for empty metadata, 1..254 for a table entry, 255 when the text goes inline.
    std::uint8_t metadataIndex(const std::string& md);
    void checkOpen() const;

    ogawa::Writer writer;
    std::unordered_map<SampleKey, std::uint64_t, SampleKeyHash> samples;
    std::unordered_map<std::string, std::uint8_t> metadataIndices;
    std::vector<std::string> metadataTable;
    bool anySample = false;
    bool closed = false;
    // Reused by the property hashes.
    std::vector<std::byte> scratch;
    // What the tree not written yet, the finished children's records and the sample keys hold.
    std::size_t retained = 0;
};

// Serialised metadata: key=value pairs in key order, joined by ';'; empty values left out.
std::string serializeMetadata(const Metadata& md);

} // namespace abcw
