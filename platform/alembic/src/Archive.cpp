/*
 * Builds a tree of objects and compounds and streams it through the Ogawa writer. Adding a
 * property writes its sample at once, or reuses the block of an equal one, and keeps only a small
 * record. Freezing walks the tree depth first, writes groups after their children and hashes the
 * children's hashes into the parent's. The nodes share one ArchiveState, which holds the writer, a
 * scratch buffer, the sample and metadata tables and the retained byte count. Closing freezes the
 * top object before it writes the metadata table, because freezing fills that table.
 */
#include "ArchiveState.h"
#include "SpookyHash.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <stdexcept>

namespace abcw {
namespace {

constexpr std::int32_t FILE_VERSION = 0;
constexpr std::int32_t LIBRARY_VERSION = 10808;
// Table indices run from 1 to 254, because 0 stands for no metadata and 0xff for metadata written
// inline.
constexpr std::size_t METADATA_TABLE_MAX = 254;
// Bits 11 and 10 of a property's info word, between the POD code from bit 4 and the extent from
// bit 12.
constexpr std::uint32_t INFO_CONSTANT = 0x800;
constexpr std::uint32_t INFO_HOMOGENEOUS = 0x400;
// A compound looks its names up in a hash set from this many properties on, by a scan below.
constexpr std::size_t NAME_INDEX_FROM = 16;

// Bytes per component. The raw-byte adds refuse STRING and WSTRING, so no byte count is accepted
// on the strength of their sizes here.
std::size_t podSize(Pod pod) {
    switch (pod) {
    case Pod::BOOL:
    case Pod::UINT8:
    case Pod::INT8:
        return 1;
    case Pod::UINT16:
    case Pod::INT16:
    case Pod::FLOAT16:
        return 2;
    case Pod::UINT32:
    case Pod::INT32:
    case Pod::FLOAT32:
    case Pod::WSTRING:
        return 4;
    case Pod::UINT64:
    case Pod::INT64:
    case Pod::FLOAT64:
        return 8;
    case Pod::STRING:
        return 1;
    }
    return 1;
}

template <class T> std::span<const std::byte> bytesOf(std::span<const T> values) {
    return std::as_bytes(values);
}

// The span refers to `value` itself, so it must be used while that variable lives.
template <class T> std::span<const std::byte> bytesOf(const T& value) {
    return std::as_bytes(std::span<const T, 1>(&value, 1));
}

// Room for one more element, growing geometrically: taken before a sample is written, so that the
// push after it cannot fail.
template <class T> void growForOne(std::vector<T>& v) {
    if (v.size() == v.capacity())
        v.reserve(std::max<std::size_t>(4, v.size() * 2));
}

void append(std::vector<std::byte>& out, const void* p, std::size_t n) {
    // An empty view or vector may have a null data pointer, which memcpy must not be given.
    if (n == 0)
        return;
    const std::size_t at = out.size();
    out.resize(at + n);
    std::memcpy(out.data() + at, p, n);
}

// A variable-width integer of the property headers (1, 2 or 4 bytes).
void appendSized(std::vector<std::byte>& out, std::uint32_t v, unsigned hint) {
    const std::size_t n = hint == 0 ? 1 : hint == 1 ? 2 : 4;
    // Copies the low n bytes, which relies on a little-endian machine: 300 with hint 1 is stored
    // as 2c 01.
    append(out, &v, n);
}

// The width code for the largest number a header must hold: 255 gives 0 (1 byte), 256 gives 1 (2
// bytes), 65536 gives 2 (4 bytes).
unsigned sizeHint(std::uint64_t largest) {
    return largest <= 0xff ? 0 : largest <= 0xffff ? 1 : 2;
}

// The default time sampling as the hashes take it: 1.0 per cycle, one stored time 0.0.
void appendDefaultTimeSampling(std::vector<std::byte>& out) {
    const double timePerCycle = 1.0;
    const std::uint32_t storedTimes = 1;
    const double time0 = 0.0;
    append(out, &timePerCycle, 8);
    append(out, &storedTimes, 4);
    append(out, &time0, 8);
}

// The share of retainedBytes of a node or record with these texts: the texts and their set entry.
std::size_t textBytes(std::size_t a, std::size_t b = 0) {
    return a + b + 48;
}

// Stored strings end at a NUL, so one inside a value would make a reader see the string end early.
void checkString(std::string_view s) {
    if (s.find('\0') != std::string_view::npos)
        throw std::runtime_error("string value holds a NUL character");
}

// A null entry means no metadata; the static string lets callers hold a reference in that case
// too.
const std::string& textOf(const MetadataEntry* entry) {
    static const std::string empty;
    return entry != nullptr ? entry->first : empty;
}

std::size_t hashOf(std::string_view name) {
    return std::hash<std::string_view>{}(name);
}

// Takes the next depth of the tree's group buffers for the scope.
class Depth {
public:
    // Nested freezes take different depths, so a child cannot overwrite the lists that its parent
    // is still filling. The destructor gives the depth back, also when an exception passes.
    explicit Depth(ArchiveState& s) : s_(s), buffers_(s.groupBuffers(s.depth++)) {}
    ~Depth() { --s_.depth; }
    Depth(const Depth&) = delete;
    Depth& operator=(const Depth&) = delete;
    GroupBuffers& buffers() { return buffers_; }

private:
    ArchiveState& s_;
    GroupBuffers& buffers_;
};

} // namespace

// The map is sorted, so equal metadata gives equal text whatever the order of insertion: b=2 and
// a=1 become "a=1;b=2". The tables that share metadata compare this text.
std::string serializeMetadata(const Metadata& md) {
    std::string out;
    for (const auto& [key, value] : md) {
        if (value.empty())
            continue;
        // Both characters are separators in the text, so a key or value that holds one could not
        // be read back.
        if (key.empty() || key.find_first_of(";=") != std::string::npos ||
            value.find_first_of(";=") != std::string::npos)
            throw std::runtime_error("Invalid metadata: '" + key + "=" + value + "'");
        if (!out.empty())
            out += ';';
        out += key;
        out += '=';
        out += value;
    }
    return out;
}

void ArchiveState::checkOpen() const {
    if (closed)
        throw std::runtime_error("archive is closed");
}

// Writes the digest and then the parts as one block, and returns its reference. A sample without
// bytes writes nothing and leaves the digest zero. `digest` is set on every path, since addSample
// hashes it into the property.
std::uint64_t ArchiveState::writeSample(Pod pod, std::span<const std::span<const std::byte>> parts,
                                        detail::Digest& digest) {
    std::uint64_t size = 0;
    for (const auto& part : parts)
        size += part.size();
    digest = {};
    if (size == 0)
        return ogawa::EMPTY_DATA;
    digest = detail::murmur3(parts);
    SampleKey key;
    key.size = size;
    // PODs other than strings share one code in the key, so equal bytes share a block whatever
    // their type: four INT32 zeros and two FLOAT64 zeros are the same 16 bytes.
    key.pod = static_cast<std::uint8_t>(pod == Pod::STRING || pod == Pod::WSTRING ? pod : Pod::INT8);
    key.digest = digest;
    // Samples count as equal by size, key code and digest alone; the earlier bytes are not kept
    // for comparison.
    if (auto it = samples.find(key); it != samples.end())
        return it->second;
    std::vector<std::span<const std::byte>> block;
    block.reserve(parts.size() + 1);
    block.emplace_back(digest.data(), digest.size());
    block.insert(block.end(), parts.begin(), parts.end());
    const std::uint64_t ref = writer.writeData(block);
    samples.emplace(key, ref);
    retained += sizeof(SampleKey) + sizeof(std::uint64_t) + 2 * sizeof(void*);
    return ref;
}

MetadataText MetadataText::of(const Metadata& md) {
    return MetadataText(Serialised{}, serializeMetadata(md));
}

MetadataEntry* ArchiveState::intern(const Metadata& md) {
    if (md.empty())
        return nullptr;
    std::string text = serializeMetadata(md);
    // A map whose values are all empty serialises to nothing and counts as no metadata.
    if (text.empty())
        return nullptr;
    // Properties hold a pointer to the entry, so a text used by many of them is stored once. Its
    // table index is asked for only when a compound is frozen.
    return &*metadataTexts.try_emplace(std::move(text), NO_INDEX_YET).first;
}

MetadataEntry* ArchiveState::intern(const std::string& text) {
    if (text.empty())
        return nullptr;
    if (auto it = metadataTexts.find(text); it != metadataTexts.end())
        return &*it;
    return &*metadataTexts.try_emplace(text, NO_INDEX_YET).first;
}

// Gives the index by which headers refer to the text, adding the text to the table at its first
// use. 0 means no metadata, and 0xff tells the caller to write the text inline.
std::uint8_t ArchiveState::metadataIndex(const std::string& md) {
    if (md.empty())
        return 0;
    if (auto it = metadataIndices.find(md); it != metadataIndices.end())
        return it->second;
    // A table entry has a one-byte size, so a text of 256 bytes cannot go in. Once 254 entries
    // exist, new texts go inline while known ones keep their index.
    if (md.size() >= 256 || metadataTable.size() >= METADATA_TABLE_MAX)
        return 0xff;
    metadataTable.push_back(md);
    // Taken after the push, so the first entry gets 1 and 0 stays free.
    const auto index = static_cast<std::uint8_t>(metadataTable.size());
    metadataIndices.emplace(md, index);
    return index;
}

// ---- Compound ----

Compound::Compound(ArchiveState& archive, std::string name, std::string metadata)
    : archive_(archive), name_(std::move(name)), metadata_(std::move(metadata)),
      accounted_(sizeof(Compound) + textBytes(name_.size(), metadata_.size())) {
    archive_.retained += accounted_;
    archive_.reuse(properties_, archive_.propertyLists);
}

Compound::~Compound() {
    // The state must still be alive here. Archive declares state_ before top_, so the object tree
    // is destroyed first.
    archive_.retained -= accounted_;
    // This destroys the sub-compounds, which lower the count and hand over their own lists in
    // turn, so the list passed to keep is empty.
    properties_.clear();
    archive_.keep(properties_, archive_.propertyLists);
}

bool Compound::contains(std::string_view name) const {
    if (!names_.empty()) {
        const std::size_t mask = names_.size() - 1;
        // Linear probing. The table size is a power of two, so the mask wraps the slot, and
        // reserveOneMore keeps the table at most half full, so a free slot ends the search.
        for (std::size_t slot = hashOf(name) & mask; names_[slot] != 0; slot = (slot + 1) & mask)
            if (properties_[names_[slot] - 1].name == name)
                return true;
        return false;
    }
    for (const auto& p : properties_)
        if (p.name == name)
            return true;
    return false;
}

void Compound::reserveOneMore() {
    growForOne(properties_);
    const std::size_t n = properties_.size() + 1;
    // With 15 properties n is 16 and the first table gets bit_ceil(64) = 64 slots. That lasts
    // until n is 33, when 66 exceeds 64 and the table grows to bit_ceil(132) = 256.
    if (n < NAME_INDEX_FROM || names_.size() >= 2 * n)
        return;
    // Rebuilt at a quarter full, so that the property added next finds a free slot.
    std::vector<std::uint32_t> table(std::bit_ceil(4 * n), 0);
    const std::size_t mask = table.size() - 1;
    for (std::size_t i = 0; i < properties_.size(); ++i) {
        std::size_t slot = hashOf(properties_[i].name) & mask;
        while (table[slot] != 0)
            slot = (slot + 1) & mask;
        table[slot] = static_cast<std::uint32_t>(i + 1);
    }
    names_.swap(table);
}

// Must follow the push: the slot takes the new size, which is the last property's index plus one.
// While there is no table, contains scans the list instead.
void Compound::indexLast() {
    if (names_.empty())
        return;
    const std::size_t mask = names_.size() - 1;
    std::size_t slot = hashOf(properties_.back().name) & mask;
    while (names_[slot] != 0)
        slot = (slot + 1) & mask;
    names_[slot] = static_cast<std::uint32_t>(properties_.size());
}

// Runs before an add changes anything, so a refused name leaves no record and no bytes in the
// stream.
void Compound::checkName(std::string_view name) const {
    archive_.checkOpen();
    if (frozen_)
        throw std::runtime_error("compound " + name_ + " is already written");
    if (contains(name))
        throw std::runtime_error("Already have a property named: " + std::string(name));
    if (name.empty() || name.find('/') != std::string_view::npos)
        throw std::runtime_error("Invalid property name: '" + std::string(name) + "'");
}

Compound& Compound::addCompound(std::string_view name, const Metadata& md) {
    return addCompoundWith(name, {&md, nullptr});
}

Compound& Compound::addCompound(std::string_view name, const MetadataText& md) {
    return addCompoundWith(name, {nullptr, &md});
}

Compound& Compound::addCompoundWith(std::string_view name, MetadataRef md) {
    checkName(name);
    Property property;
    property.metadata = archive_.intern(md);
    property.name = std::string(name);
    const std::string& text = textOf(property.metadata);
    property.compound.reset(new Compound(archive_, property.name, text));
    // The compound is allocated on its own, so this reference stays valid when properties_ grows
    // and moves its records.
    Compound& result = *property.compound;
    // Room is taken before the counters change, so a failed allocation leaves them in step with
    // the list. The new compound still belongs to `property`, whose destruction then takes back
    // its share.
    reserveOneMore();
    const std::size_t share = sizeof(Property) + textBytes(property.name.size(), text.size());
    accounted_ += share;
    archive_.retained += share;
    properties_.push_back(std::move(property));
    indexLast();
    return result;
}

// Scalars and arrays of all kinds end here. `count` is the number of elements, 1 for a scalar, and
// `dims` is empty except for string arrays. The sample goes to the stream now; the record waits
// for freeze, which writes the property's group and header.
void Compound::addSample(std::string_view name, Pod pod, std::uint8_t extent, bool array,
                         std::span<const std::span<const std::byte>> parts, std::uint64_t count,
                         std::span<const std::uint64_t> dims, MetadataRef md) {
    checkName(name);
    if (extent == 0)
        throw std::runtime_error("property " + std::string(name) + " has extent 0");
    Property property;
    property.metadata = archive_.intern(md);
    const std::string& text = textOf(property.metadata);
    property.name = std::string(name);
    property.pod = pod;
    property.extent = extent;
    property.array = array;
    // An array of exactly one element, which freeze marks with type code 3 instead of 2.
    property.scalarLike = array && count == 1;
    // The layout's flag: kept for scalars, and for arrays whose element count equals the
    // component count, which holds for extent 1 only (and empty arrays).
    property.homogeneous = !array || count == count * extent;
    reserveOneMore();
    detail::Digest digest;
    property.data = archive_.writeSample(pod, parts, digest);
    if (array && property.data != ogawa::EMPTY_DATA && !dims.empty())
        property.dims = archive_.writer.writeData(std::as_bytes(dims));
    // The property's hash: its header fields and the time sampling, then the sample's key (for
    // arrays, the digest hashed after the dimensions).
    std::vector<std::byte>& hashed = archive_.scratch;
    // The element count enters the hash, so six floats stored as two elements of 3 and as six of 1
    // give different property hashes although they share one data block.
    if (array) {
        hashed.clear();
        append(hashed, &count, sizeof count);
        append(hashed, digest.data(), digest.size());
        digest = detail::spooky(hashed);
    }
    hashed.clear();
    append(hashed, property.name.data(), property.name.size());
    append(hashed, text.data(), text.size());
    const std::uint8_t podExtent[3] = {static_cast<std::uint8_t>(pod), extent, 0};
    // A scalar's hash takes in the closing 0 byte, an array's leaves it out.
    append(hashed, podExtent, array ? 2 : 3);
    appendDefaultTimeSampling(hashed);
    append(hashed, digest.data(), digest.size());
    property.hash = detail::spooky(hashed);
    // close writes the highest sample count of the time sampling from this flag: 1 if there was a
    // sample property, else 0.
    archive_.anySample = true;
    const std::size_t share = sizeof(Property) + textBytes(property.name.size(), text.size());
    accounted_ += share;
    archive_.retained += share;
    properties_.push_back(std::move(property));
    indexLast();
}

void Compound::addScalar(std::string_view name, Pod pod, std::uint8_t extent, std::span<const std::byte> bytes,
                         const Metadata& md) {
    addScalarWith(name, pod, extent, bytes, {&md, nullptr});
}

void Compound::addArray(std::string_view name, Pod pod, std::uint8_t extent, std::span<const std::byte> bytes,
                        const Metadata& md) {
    addArrayWith(name, pod, extent, bytes, {&md, nullptr});
}

void Compound::addScalarWith(std::string_view name, Pod pod, std::uint8_t extent, std::span<const std::byte> bytes,
                             MetadataRef md) {
    // Three FLOAT64 components need exactly 24 bytes. Extent 0 with no bytes passes this test and
    // is refused by addSample.
    if (pod == Pod::STRING || pod == Pod::WSTRING || bytes.size() != podSize(pod) * extent)
        throw std::runtime_error("scalar " + std::string(name) + ": wrong POD or byte count");
    const std::span<const std::byte> parts[1] = {bytes};
    addSample(name, pod, extent, false, parts, 1, {}, md);
}

void Compound::addArrayWith(std::string_view name, Pod pod, std::uint8_t extent, std::span<const std::byte> bytes,
                            MetadataRef md) {
    // The lower bound of 1 keeps the divisor from being 0; addSample then refuses the extent 0
    // itself.
    const std::size_t element = podSize(pod) * std::max<std::size_t>(extent, 1);
    if (pod == Pod::STRING || pod == Pod::WSTRING || bytes.size() % element != 0)
        throw std::runtime_error("array " + std::string(name) + ": wrong POD or byte count");
    const std::span<const std::byte> parts[1] = {bytes};
    // The count follows from the bytes: 36 bytes of FLOAT32 with extent 3 have elements of 12
    // bytes and so a count of 3.
    addSample(name, pod, extent, true, parts, bytes.size() / element, {}, md);
}

void Compound::addBool(std::string_view name, bool value, const Metadata& md) {
    const auto byte = static_cast<std::uint8_t>(value ? 1 : 0);
    addScalar(name, Pod::BOOL, 1, bytesOf(byte), md);
}

void Compound::addInt32(std::string_view name, std::int32_t value, const Metadata& md) {
    addScalar(name, Pod::INT32, 1, bytesOf(value), md);
}

void Compound::addUint16(std::string_view name, std::uint16_t value, const Metadata& md) {
    addScalar(name, Pod::UINT16, 1, bytesOf(value), md);
}

void Compound::addDouble(std::string_view name, double value, const Metadata& md) {
    addScalar(name, Pod::FLOAT64, 1, bytesOf(value), md);
}

void Compound::addDoubles(std::string_view name, std::span<const double> values, const Metadata& md) {
    // The count becomes the one-byte extent, where 256 would wrap to 0.
    if (values.empty() || values.size() > 255)
        throw std::runtime_error("scalar " + std::string(name) + " needs 1 to 255 components");
    addScalar(name, Pod::FLOAT64, static_cast<std::uint8_t>(values.size()), bytesOf(values), md);
}

void Compound::addDoubles(std::string_view name, std::span<const double> values, const MetadataText& md) {
    if (values.empty() || values.size() > 255)
        throw std::runtime_error("scalar " + std::string(name) + " needs 1 to 255 components");
    addScalarWith(name, Pod::FLOAT64, static_cast<std::uint8_t>(values.size()), bytesOf(values), {nullptr, &md});
}

void Compound::addUint8s(std::string_view name, std::span<const std::uint8_t> values, const Metadata& md) {
    if (values.empty() || values.size() > 255)
        throw std::runtime_error("scalar " + std::string(name) + " needs 1 to 255 components");
    addScalar(name, Pod::UINT8, static_cast<std::uint8_t>(values.size()), bytesOf(values), md);
}

void Compound::addString(std::string_view name, std::string_view value, const Metadata& md) {
    checkString(value);
    static constexpr std::byte NUL{0};
    // The NUL is a part of its own, so an empty string still stores one byte and does not become
    // EMPTY_DATA.
    const std::span<const std::byte> parts[2] = {std::as_bytes(std::span(value)), std::span<const std::byte>(&NUL, 1)};
    addSample(name, Pod::STRING, 1, false, parts, 1, {}, {&md, nullptr});
}

void Compound::addBoolArray(std::string_view name, std::span<const bool> values, const Metadata& md) {
    // The copy may be local, because the sample is written or matched before addArray returns.
    std::vector<std::uint8_t> bytes(values.size());
    for (std::size_t i = 0; i < values.size(); ++i)
        bytes[i] = values[i] ? 1 : 0;
    addArray(name, Pod::BOOL, 1, std::as_bytes(std::span(bytes)), md);
}

void Compound::addInt32Array(std::string_view name, std::span<const std::int32_t> values, const Metadata& md) {
    addArray(name, Pod::INT32, 1, bytesOf(values), md);
}

void Compound::addUint64Array(std::string_view name, std::span<const std::uint64_t> values, const Metadata& md) {
    addArray(name, Pod::UINT64, 1, bytesOf(values), md);
}

void Compound::addUint64Array(std::string_view name, std::span<const std::uint64_t> values, const MetadataText& md) {
    addArrayWith(name, Pod::UINT64, 1, bytesOf(values), {nullptr, &md});
}

void Compound::addDoubleArray(std::string_view name, std::span<const double> values, const Metadata& md) {
    addArray(name, Pod::FLOAT64, 1, bytesOf(values), md);
}

void Compound::addFloatArray(std::string_view name, std::span<const float> values, std::uint8_t extent,
                             const Metadata& md) {
    addArray(name, Pod::FLOAT32, extent, bytesOf(values), md);
}

void Compound::addFloatArray(std::string_view name, std::span<const float> values, std::uint8_t extent,
                             const MetadataText& md) {
    addArrayWith(name, Pod::FLOAT32, extent, bytesOf(values), {nullptr, &md});
}

void Compound::addStringArray(std::string_view name, std::span<const std::string> values, const Metadata& md) {
    // Checked in full before anything is written, so one bad string leaves no sample behind.
    for (const auto& v : values)
        checkString(v);
    static constexpr std::byte NUL{0};
    std::vector<std::span<const std::byte>> parts;
    parts.reserve(values.size() * 2);
    for (const auto& v : values) {
        // The strings follow each other, each with its NUL: "ab" and "" become 61 62 00 00.
        parts.push_back(std::as_bytes(std::span(v)));
        parts.emplace_back(&NUL, 1);
    }
    // String arrays always carry their dimensions: the count cannot be told from the bytes.
    const std::uint64_t dims[1] = {values.size()};
    addSample(name, Pod::STRING, 1, true, parts, values.size(), dims, {&md, nullptr});
}

// Writes the sub-compounds and property groups in order, then one block with their headers, then
// the group that lists them with the header block last. Returns the group's position and leaves
// the compound's hash in hash_ for the caller.
std::uint64_t Compound::freeze() {
    // From here on checkName refuses adds, which could no longer reach the header block.
    frozen_ = true;
    std::vector<std::byte>& hashed = archive_.scratch; // used once the sub-compounds are written
    hashed.clear();
    // An empty compound writes nothing; its hash covers only the name and metadata.
    if (properties_.empty()) {
        append(hashed, name_.data(), name_.size());
        append(hashed, metadata_.data(), metadata_.size());
        hash_ = detail::spooky(hashed);
        return ogawa::EMPTY_GROUP;
    }
    Depth depth(archive_);
    std::vector<std::uint64_t>& children = depth.buffers().children;
    std::vector<std::byte>& headers = depth.buffers().headers;
    for (auto& property : properties_) {
        Property* const p = &property;
        const std::uint8_t mdIndex = archive_.metadataIndex(p->metadata);
        const bool inlineMd = mdIndex == 0xff;
        const std::string& text = textOf(p->metadata);
        // Only inline text takes part in the choice of field width; a table index has its fixed
        // place in the info word.
        const std::uint64_t mdSize = inlineMd ? text.size() : 0;
        if (p->compound) {
            // The sub-compound's group must reach the stream before this one. Its freeze also sets
            // hash_, which the next line reads.
            children.push_back(p->compound->freeze());
            p->hash = p->compound->hash_;
            const unsigned hint = sizeHint(std::max<std::uint64_t>(p->name.size(), mdSize));
            // The low two bits stay 0, which marks a compound; the other properties have 1, 2 or 3
            // there.
            const std::uint32_t info = (hint << 2) | (std::uint32_t(mdIndex) << 20);
            append(headers, &info, 4);
            appendSized(headers, static_cast<std::uint32_t>(p->name.size()), hint);
        } else {
            // The property's group: its one sample, and for arrays the sample's dimensions.
            const std::uint64_t stored[2] = {p->data, p->dims};
            children.push_back(archive_.writer.writeGroup(std::span(stored, p->array ? 2 : 1)));
            const std::uint32_t samples = 1;
            const unsigned hint = sizeHint(std::max<std::uint64_t>({p->name.size(), mdSize, samples}));
            // A FLOAT32 array (code 10) of several elements with extent 3, a short name and
            // metadata index 2 gives 2 + 0xa0 + 0x800 + 0x3000 + 0x200000 = 0x2038a2. It lacks the
            // homogeneous bit because its extent is not 1.
            std::uint32_t info = (p->array ? (p->scalarLike ? 3u : 2u) : 1u) | (hint << 2) |
                                 (std::uint32_t(p->pod) << 4) | INFO_CONSTANT |
                                 (p->homogeneous ? INFO_HOMOGENEOUS : 0u) | (std::uint32_t(p->extent) << 12) |
                                 (std::uint32_t(mdIndex) << 20);
            append(headers, &info, 4);
            appendSized(headers, samples, hint);
            appendSized(headers, static_cast<std::uint32_t>(p->name.size()), hint);
        }
        append(headers, p->name.data(), p->name.size());
        if (inlineMd) {
            // Gives the same hint as the info word, since the sample count of 1 left out here
            // cannot raise it.
            const unsigned hint = sizeHint(std::max<std::uint64_t>(p->name.size(), mdSize));
            appendSized(headers, static_cast<std::uint32_t>(mdSize), hint);
            append(headers, text.data(), text.size());
        }
    }
    children.push_back(archive_.writer.writeData(headers));
    hashed.clear();
    for (const auto& p : properties_)
        append(hashed, p.hash.data(), p.hash.size());
    append(hashed, name_.data(), name_.size());
    append(hashed, metadata_.data(), metadata_.size());
    hash_ = detail::spooky(hashed);
    return archive_.writer.writeGroup(children);
}

// Hashes the properties' hashes without the compound's name and metadata. Sub-compounds get their
// hash in freeze, so call it after that. It overwrites the shared scratch buffer.
detail::Digest Compound::childrenHash() const {
    std::vector<std::byte>& hashed = archive_.scratch;
    hashed.clear();
    for (const auto& p : properties_)
        append(hashed, p.hash.data(), p.hash.size());
    return detail::spooky(hashed);
}

// ---- Object ----

Object::Object(ArchiveState& archive, Object* parent, std::string name, std::string metadata)
    : archive_(archive), parent_(parent), name_(std::move(name)), metadata_(std::move(metadata)),
      properties_(archive, "", ""), accounted_(sizeof(Object) + textBytes(name_.size(), metadata_.size())) {
    archive_.retained += accounted_;
    archive_.reuse(children_, archive_.childLists);
}

Object::~Object() {
    archive_.retained -= accounted_;
    children_.clear();
    archive_.keep(children_, archive_.childLists);
}

Object& Object::addChild(std::string_view name, const Metadata& md) {
    return addChildWith(name, &md, nullptr);
}

Object& Object::addChild(std::string_view name, const MetadataText& md) {
    return addChildWith(name, nullptr, &md);
}

Object& Object::addChildWith(std::string_view name, const Metadata* map, const MetadataText* md) {
    archive_.checkOpen();
    // Names stay in the set when a child is finished, so a later child cannot take one again.
    if (childNames_.count(std::string(name)))
        throw std::runtime_error("Already have an Object named: " + std::string(name));
    if (name.empty())
        throw std::runtime_error("Object not given a name, parent is: " + fullName());
    if (name.find('/') != std::string_view::npos)
        throw std::runtime_error("Object has illegal name: " + std::string(name));
    // Invalid metadata throws here, before the object is made or its name recorded.
    std::string text = md != nullptr ? md->text() : serializeMetadata(*map);
    growForOne(children_);
    std::unique_ptr<Object> child(new Object(archive_, this, std::string(name), std::move(text)));
    // The index at which the child is pushed below. Records are not removed when a child is
    // finished, so finish can find its own by this number.
    child->slot_ = children_.size();
    childNames_.insert(child->name_);
    const std::size_t share = sizeof(Child) + textBytes(child->name_.size());
    accounted_ += share;
    archive_.retained += share;
    Object& result = *child;
    children_.push_back(Child{std::move(child), 0, {}, {}});
    return result;
}

// An object B in A below the top gives "/A/B"; the top's own name does not appear.
std::string Object::fullName() const {
    if (parent_ == nullptr)
        return "/";
    const std::string parent = parent_->fullName();
    return (parent == "/" ? parent : parent + "/") + name_;
}

// The entry is a 4-byte name length, the name and a metadata index byte; after 0xff follow a
// 4-byte length and the text. A child "mesh" without metadata takes 4 + 4 + 1 = 9 bytes.
std::string Object::headerOf(const Object& child) const {
    std::string header;
    const auto nameSize = static_cast<std::uint32_t>(child.name_.size());
    header.append(reinterpret_cast<const char*>(&nameSize), 4);
    header += child.name_;
    const std::uint8_t mdIndex = archive_.metadataIndex(child.metadata_);
    header += static_cast<char>(mdIndex);
    if (mdIndex == 0xff) {
        const auto mdSize = static_cast<std::uint32_t>(child.metadata_.size());
        header.append(reinterpret_cast<const char*>(&mdSize), 4);
        header += child.metadata_;
    }
    return header;
}

void Object::finish() {
    archive_.checkOpen();
    if (parent_ == nullptr)
        throw std::runtime_error("the top object is written at close");
    Object& parent = *parent_;
    // The reference stays valid through freeze, which writes this object and those below it and
    // does not touch the parent's list.
    Child& slot = parent.children_[slot_];
    slot.group = freeze();
    slot.hash = hash_;
    slot.header = headerOf(*this);
    // The header is kept until the parent is written, so its bytes are charged to the parent,
    // whose destructor takes them off again. This object's own share goes when it is destroyed.
    parent.accounted_ += slot.header.size();
    archive_.retained += slot.header.size();
    slot.live.reset(); // this object is gone from here on
}

std::uint64_t Object::freeze() {
    Depth depth(archive_);
    std::vector<std::uint64_t>& group = depth.buffers().children;
    std::vector<std::byte>& headers = depth.buffers().headers;
    // The group's order is fixed: the properties first, then the children as they were added, the
    // header block last.
    group.push_back(properties_.freeze());
    for (auto& child : children_) {
        // A finished child already has its group, hash and header in the record; only live ones
        // are written now.
        if (child.live) {
            child.group = child.live->freeze();
            child.hash = child.live->hash_;
            child.header = headerOf(*child.live);
        }
        group.push_back(child.group);
        append(headers, child.header.data(), child.header.size());
    }
    // The properties and children hashes, which no reader checks; the object's own hash goes on
    // from the children's.
    const detail::Digest propertiesHash = properties_.childrenHash();
    std::vector<std::byte>& hashed = archive_.scratch;
    // properties_.childrenHash() fills the same scratch buffer, so its result had to be taken
    // before the children's hashes are gathered here.
    hashed.clear();
    for (const auto& child : children_)
        append(hashed, child.hash.data(), child.hash.size());
    const detail::Digest childrenHash = children_.empty() ? detail::Digest{} : detail::spooky(hashed);
    // The header block ends with these two 16-byte hashes, so an object without children has a
    // block of 32 bytes.
    append(headers, propertiesHash.data(), propertiesHash.size());
    append(headers, childrenHash.data(), childrenHash.size());
    append(hashed, propertiesHash.data(), propertiesHash.size());
    append(hashed, metadata_.data(), metadata_.size());
    append(hashed, name_.data(), name_.size());
    hash_ = detail::spooky(hashed);
    group.push_back(archive_.writer.writeData(headers));
    return archive_.writer.writeGroup(group);
}

// ---- Archive ----

Archive::Archive(std::ostream& out) : state_(std::make_unique<ArchiveState>(out)) {
    // These must stay the first two blocks written, because close refers to them by fixed
    // positions.
    state_->writer.writeData(bytesOf(FILE_VERSION));
    state_->writer.writeData(bytesOf(LIBRARY_VERSION));
    Metadata md{{"_ai_AlembicVersion", std::string(WRITER_VERSION)}};
    // The top's metadata is also the archive's: close writes this same text as a block of its own.
    top_.reset(new Object(*state_, nullptr, "ABC", serializeMetadata(md)));
}

Archive::~Archive() {
    // The result is lost here, so a caller that must know whether the archive is complete has to
    // call close itself.
    close();
}

Object& Archive::top() {
    return *top_;
}

bool Archive::good() const {
    return state_->writer.good();
}

std::size_t Archive::retainedBytes() const {
    return state_->retained;
}

bool Archive::close() {
    if (closed_)
        return result_;
    // Set before the work, so that the destructor does not start a second close after one that
    // threw.
    closed_ = true;
    ArchiveState& s = *state_;
    // The version blocks were written at the start; their references are the first two blocks.
    const std::uint64_t fileVersion = ogawa::DATA_BIT | ogawa::HEADER_SIZE;
    // A block is an 8-byte size and its bytes. The first starts at 16 and holds 4 bytes, so the
    // second starts at 16 + 8 + 4 = 28.
    const std::uint64_t libraryVersion = ogawa::DATA_BIT | (ogawa::HEADER_SIZE + 8 + 4);
    const std::uint64_t top = top_->freeze();
    // From here on checkOpen refuses adds and finish.
    s.closed = true;
    const std::uint64_t metadata = s.writer.writeData(std::as_bytes(std::span(top_->metadata_)));

    // The default time sampling only: one stored time 0 and one time unit per cycle.
    std::vector<std::byte> samplings;
    const std::uint32_t maxSamples = s.anySample ? 1 : 0;
    const double timePerCycle = 1.0;
    const std::uint32_t storedTimes = 1;
    const double time0 = 0.0;
    append(samplings, &maxSamples, 4);
    append(samplings, &timePerCycle, 8);
    append(samplings, &storedTimes, 4);
    append(samplings, &time0, 8);
    const std::uint64_t timeSamplings = s.writer.writeData(samplings);

    // Built after the tree is frozen, since that adds the last texts. The entries go out in index
    // order, beginning with index 1.
    std::vector<std::byte> table;
    for (const auto& entry : s.metadataTable) {
        // Fits one byte, as metadataIndex admits no text above 255 bytes.
        const auto size = static_cast<std::uint8_t>(entry.size());
        append(table, &size, 1);
        append(table, entry.data(), entry.size());
    }
    const std::uint64_t metadataTable = s.writer.writeData(table);

    // The root's children are known by their place, so this order must not change.
    const std::uint64_t root[6] = {fileVersion, libraryVersion, top, metadata, timeSamplings, metadataTable};
    // The root group comes last because it lists the others; the writer then puts its position
    // into the header.
    result_ = s.writer.close(s.writer.writeGroup(root));
    return result_;
}

} // namespace abcw
