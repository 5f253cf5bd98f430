#pragma once
// What an archive shares between its objects and properties: the container writer, the map of
// samples already written and the indexed metadata table.
#include "MurmurHash3.h"
#include "abcw/Archive.h"
#include "ogawa/Writer.h"

#include <cstring>
#include <memory>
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

// A metadata text held once per archive, with its metadata index once asked for.
using MetadataEntry = std::pair<const std::string, std::uint16_t>;
inline constexpr std::uint16_t NO_INDEX_YET = 0x100;

// A property of a compound: its header fields, sample references and hash.
struct Compound::Property {
    std::string name;
    MetadataEntry* metadata = nullptr;  // null for none
    std::unique_ptr<Compound> compound; // set for a compound property
    Pod pod = Pod::INT8;
    std::uint8_t extent = 1;
    bool array = false;
    bool scalarLike = false;
    bool homogeneous = true;
    std::uint64_t data = ogawa::EMPTY_DATA;
    std::uint64_t dims = ogawa::EMPTY_DATA;
    detail::Digest hash{};
};

// What a group under construction collects: the children's references and the header bytes.
struct GroupBuffers {
    std::vector<std::uint64_t> children;
    std::vector<std::byte> headers;
};

struct ArchiveState {
    explicit ArchiveState(std::ostream& out) : writer(out) {
        propertyLists.reserve(LISTS_KEPT);
        childLists.reserve(LISTS_KEPT);
    }

    // Writes a sample block (digest and payload) or returns the block an identical sample already
    // has: the key is the byte count, the POD (every numeric POD counts as one) and the digest.
    // Also gives the sample's digest (zeros for an empty sample).
    std::uint64_t writeSample(Pod pod, std::span<const std::span<const std::byte>> parts, detail::Digest& digest);
    // 0 for empty metadata, 1..254 for a table entry, 255 when the text goes inline.
    std::uint8_t metadataIndex(const std::string& md);
    // The archive's one copy of the serialised metadata; null when it is empty.
    MetadataEntry* intern(const Metadata& md);
    MetadataEntry* intern(const std::string& text);
    MetadataEntry* intern(const Compound::MetadataRef& md) {
        return md.text != nullptr ? intern(md.text->text()) : md.map != nullptr ? intern(*md.map) : nullptr;
    }
    std::uint8_t metadataIndex(MetadataEntry* entry) {
        if (entry == nullptr)
            return 0;
        if (entry->second == NO_INDEX_YET)
            entry->second = metadataIndex(entry->first);
        return static_cast<std::uint8_t>(entry->second);
    }
    // The buffers of the group being built at this depth of the tree.
    GroupBuffers& groupBuffers(std::size_t depth) {
        while (groupStack.size() <= depth)
            groupStack.push_back(std::make_unique<GroupBuffers>());
        GroupBuffers& b = *groupStack[depth];
        b.children.clear();
        b.headers.clear();
        return b;
    }
    void checkOpen() const;

    // The storage of an emptied list, kept for a new compound or object (at most LISTS_KEPT), and
    // taken back by one.
    template <class T> void keep(std::vector<T>& list, std::vector<std::vector<T>>& kept) noexcept {
        if (list.capacity() != 0 && kept.size() < LISTS_KEPT)
            kept.push_back(std::move(list));
    }
    template <class T> void reuse(std::vector<T>& list, std::vector<std::vector<T>>& kept) noexcept {
        if (!kept.empty()) {
            list = std::move(kept.back());
            kept.pop_back();
        }
    }
    static constexpr std::size_t LISTS_KEPT = 256;
    std::vector<std::vector<Compound::Property>> propertyLists;
    std::vector<std::vector<Object::Child>> childLists;

    ogawa::Writer writer;
    std::unordered_map<SampleKey, std::uint64_t, SampleKeyHash> samples;
    std::unordered_map<std::string, std::uint8_t> metadataIndices;
    std::vector<std::string> metadataTable;
    std::unordered_map<std::string, std::uint16_t> metadataTexts;
    std::vector<std::unique_ptr<GroupBuffers>> groupStack;
    std::size_t depth = 0; // of the group being built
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
