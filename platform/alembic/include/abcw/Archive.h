#pragma once
// Alembic archives in the Ogawa layout: objects, compound properties and one sample per scalar or
// array property, at the default time sampling. Samples are written to the stream when they are
// set. An object's groups (its properties, children and headers) are written when it is finished,
// children first; what is not finished is written at close. A finished object leaves its parent
// only the position, hash and header of its group. References to objects and compounds stay valid
// until their object is finished or the archive dies. Refused names and values throw
// std::runtime_error and leave nothing behind.
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace abcw {

// Sorted key=value pairs; pairs with an empty value are not written.
using Metadata = std::map<std::string, std::string>;

// Metadata serialised and checked once, for metadata that many objects or properties share.
// Made only by `of`, so that a braced list stays a Metadata.
class MetadataText {
public:
    static MetadataText of(const Metadata& md);
    const std::string& text() const { return text_; }

private:
    struct Serialised {};
    MetadataText(Serialised, std::string text) : text_(std::move(text)) {}
    std::string text_;
};

// The POD codes of the layout.
enum class Pod : std::uint8_t {
    BOOL = 0,
    UINT8,
    INT8,
    UINT16,
    INT16,
    UINT32,
    INT32,
    UINT64,
    INT64,
    FLOAT16,
    FLOAT32,
    FLOAT64,
    STRING,
    WSTRING
};

class Archive;
struct ArchiveState;

class Compound {
public:
    Compound(const Compound&) = delete;
    Compound& operator=(const Compound&) = delete;
    ~Compound();

    const std::string& name() const { return name_; }
    bool contains(std::string_view name) const;

    Compound& addCompound(std::string_view name, const Metadata& md = {});
    Compound& addCompound(std::string_view name, const MetadataText& md);

    // Scalars: one element of `values.size()` components (the extent).
    void addBool(std::string_view name, bool value, const Metadata& md = {});
    void addInt32(std::string_view name, std::int32_t value, const Metadata& md = {});
    void addUint16(std::string_view name, std::uint16_t value, const Metadata& md = {});
    void addDouble(std::string_view name, double value, const Metadata& md = {});
    void addDoubles(std::string_view name, std::span<const double> values, const Metadata& md = {});
    void addDoubles(std::string_view name, std::span<const double> values, const MetadataText& md);
    void addUint8s(std::string_view name, std::span<const std::uint8_t> values, const Metadata& md = {});
    void addString(std::string_view name, std::string_view value, const Metadata& md = {});

    // Arrays of elements of `extent` components each.
    void addBoolArray(std::string_view name, std::span<const bool> values, const Metadata& md = {});
    void addInt32Array(std::string_view name, std::span<const std::int32_t> values, const Metadata& md = {});
    void addUint64Array(std::string_view name, std::span<const std::uint64_t> values, const Metadata& md = {});
    void addUint64Array(std::string_view name, std::span<const std::uint64_t> values, const MetadataText& md);
    void addDoubleArray(std::string_view name, std::span<const double> values, const Metadata& md = {});
    void addFloatArray(std::string_view name, std::span<const float> values, std::uint8_t extent,
                       const Metadata& md = {});
    void addFloatArray(std::string_view name, std::span<const float> values, std::uint8_t extent,
                       const MetadataText& md);
    void addStringArray(std::string_view name, std::span<const std::string> values, const Metadata& md = {});

    // Any POD but strings, from raw little-endian bytes (`bytes.size()` is a multiple of the
    // element size times the extent).
    void addScalar(std::string_view name, Pod pod, std::uint8_t extent, std::span<const std::byte> bytes,
                   const Metadata& md = {});
    void addArray(std::string_view name, Pod pod, std::uint8_t extent, std::span<const std::byte> bytes,
                  const Metadata& md = {});

private:
    friend class Object;
    friend struct ArchiveState;
    struct Property;
    // The metadata of an add: a map serialised once the name is checked, or a text; or none.
    struct MetadataRef {
        const Metadata* map = nullptr;
        const MetadataText* text = nullptr;
    };

    Compound(ArchiveState& archive, std::string name, std::string metadata);
    void checkName(std::string_view name) const;
    Compound& addCompoundWith(std::string_view name, MetadataRef md);
    void addScalarWith(std::string_view name, Pod pod, std::uint8_t extent, std::span<const std::byte> bytes,
                       MetadataRef md);
    void addArrayWith(std::string_view name, Pod pod, std::uint8_t extent, std::span<const std::byte> bytes,
                      MetadataRef md);
    void addSample(std::string_view name, Pod pod, std::uint8_t extent, bool array,
                   std::span<const std::span<const std::byte>> parts, std::uint64_t count,
                   std::span<const std::uint64_t> dims, MetadataRef md);
    std::uint64_t freeze();
    std::array<std::byte, 16> childrenHash() const;
    // Room for one more property and its name index entry, taken before its sample is written.
    void reserveOneMore();
    // Takes the last property's name into the index, which a compound of many properties has.
    void indexLast();

    ArchiveState& archive_;
    std::string name_;
    std::string metadata_;
    std::size_t accounted_ = 0; // this compound's and its properties' share of retainedBytes
    std::array<std::byte, 16> hash_{};
    std::vector<Property> properties_;
    // Open addressing over the properties' names once there are many: 0 free, else index + 1.
    std::vector<std::uint32_t> names_;
    bool frozen_ = false;
};

class Object {
public:
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    ~Object();

    const std::string& name() const { return name_; }
    // "/" for the top object, else the names from below the top down, each after a "/".
    std::string fullName() const;

    Object& addChild(std::string_view name, const Metadata& md = {});
    Object& addChild(std::string_view name, const MetadataText& md);
    // The object's top compound.
    Compound& properties() { return properties_; }

    // Writes the object with its properties and its children now and releases it: this object and
    // every reference into it are gone afterwards. Not for the top object, which close writes.
    void finish();

private:
    friend class Archive;
    friend struct ArchiveState;
    // A child object: alive until finished, then what the parent's group still needs of it.
    struct Child {
        std::unique_ptr<Object> live;
        std::uint64_t group = 0;
        std::array<std::byte, 16> hash{};
        std::string header; // name and metadata as the parent's header block takes them
    };

    Object(ArchiveState& archive, Object* parent, std::string name, std::string metadata);
    Object& addChildWith(std::string_view name, const Metadata* map, const MetadataText* text);
    std::uint64_t freeze();
    // The child's entry of this object's header block.
    std::string headerOf(const Object& child) const;

    ArchiveState& archive_;
    Object* parent_;
    std::size_t slot_ = 0; // in the parent's children
    std::string name_;
    std::string metadata_;
    std::array<std::byte, 16> hash_{};
    Compound properties_;
    std::vector<Child> children_;
    std::unordered_set<std::string> childNames_;
    std::size_t accounted_ = 0; // this object's and its child records' share of retainedBytes
};

class Archive {
public:
    // The stream must support tellp and seekp; it must outlive the archive.
    explicit Archive(std::ostream& out);
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;
    // Closes the archive when it was not closed.
    ~Archive();

    // The archive's root object "/".
    Object& top();
    // Writes the object tree, the time samplings and the metadata table, then freezes the file.
    // True when the whole archive reached a good stream. Closing again does nothing and returns
    // the first result. No object or property may be added afterwards.
    bool close();
    bool good() const;
    // The bytes held for what is not written yet (objects, compounds and properties), for the
    // records of finished children and for the keys of the samples shared archive-wide.
    std::size_t retainedBytes() const;

private:
    std::unique_ptr<ArchiveState> state_;
    std::unique_ptr<Object> top_;
    bool closed_ = false;
    bool result_ = false;
};

// The `_ai_AlembicVersion` text this writer puts in the archive metadata.
inline constexpr std::string_view WRITER_VERSION = "gnr Ogawa writer, Alembic 1.8 archive layout";

} // namespace abcw
