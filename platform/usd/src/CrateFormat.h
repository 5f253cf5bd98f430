#pragma once

// What the crate reader and writer share: the bootstrap, the section names, the type codes of
// value representations, the kinds of specs, and the two compressions (LZ4 blocks in the crate's
// chunk framing, and the integer coding of index lists and number arrays). Every bound check of
// the reader goes through `CrateLimits` and `ByteReader`, so that no field read from a file is used
// unchecked.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace usdl::crate {

inline constexpr std::string_view MAGIC = "PXR-USDC";
inline constexpr std::size_t BOOTSTRAP_SIZE = 88;
inline constexpr std::size_t SECTION_NAME_SIZE = 16;
inline constexpr std::size_t SECTION_RECORD_SIZE = 32;
inline constexpr std::uint32_t FIELD_SET_END = 0xFFFFFFFFu;
// LZ4's largest input; a framed buffer of more is split into chunks of this size.
inline constexpr std::uint64_t LZ4_MAX_INPUT = 0x7E000000u;
// Arrays of at least this many numbers are compressed.
inline constexpr std::uint64_t MIN_COMPRESSED_ARRAY = 16;

struct Version {
    int major = 0;
    int minor = 0;
    int patch = 0;
    bool atLeast(int mj, int mn) const { return major > mj || (major == mj && minor >= mn); }
};

enum class Type : std::uint8_t {
    Invalid = 0,
    Bool = 1,
    UChar = 2,
    Int = 3,
    UInt = 4,
    Int64 = 5,
    UInt64 = 6,
    Half = 7,
    Float = 8,
    Double = 9,
    String = 10,
    Token = 11,
    AssetPath = 12,
    Matrix2d = 13,
    Matrix3d = 14,
    Matrix4d = 15,
    Quatd = 16,
    Quatf = 17,
    Quath = 18,
    Vec2d = 19,
    Vec2f = 20,
    Vec2h = 21,
    Vec2i = 22,
    Vec3d = 23,
    Vec3f = 24,
    Vec3h = 25,
    Vec3i = 26,
    Vec4d = 27,
    Vec4f = 28,
    Vec4h = 29,
    Vec4i = 30,
    Dictionary = 31,
    TokenListOp = 32,
    StringListOp = 33,
    PathListOp = 34,
    ReferenceListOp = 35,
    IntListOp = 36,
    Int64ListOp = 37,
    UIntListOp = 38,
    UInt64ListOp = 39,
    PathVector = 40,
    TokenVector = 41,
    Specifier = 42,
    Permission = 43,
    Variability = 44,
    VariantSelectionMap = 45,
    TimeSamples = 46,
    Payload = 47,
    DoubleVector = 48,
    LayerOffsetVector = 49,
    StringVector = 50,
    ValueBlock = 51,
    Value = 52,
    UnregisteredValue = 53,
    UnregisteredValueListOp = 54,
    PayloadListOp = 55,
    TimeCode = 56,
    PathExpression = 57,
    Relocates = 58,
    Spline = 59,
};

enum class SpecType : std::uint32_t {
    Unknown = 0,
    Attribute = 1,
    Connection = 2,
    Expression = 3,
    Mapper = 4,
    MapperArg = 5,
    Prim = 6,
    PseudoRoot = 7,
    Relationship = 8,
    RelationshipTarget = 9,
    Variant = 10,
    VariantSet = 11,
};

// List-op header bits.
enum ListOpBits : std::uint8_t {
    LISTOP_EXPLICIT = 0x01,
    LISTOP_EXPLICIT_ITEMS = 0x02,
    LISTOP_ADDED = 0x04,
    LISTOP_DELETED = 0x08,
    LISTOP_ORDERED = 0x10,
    LISTOP_PREPENDED = 0x20,
    LISTOP_APPENDED = 0x40,
};

// A value representation: flags, a type code and a 48-bit payload.
struct ValueRep {
    std::uint64_t bits = 0;

    static constexpr std::uint64_t ARRAY = 1ull << 63;
    static constexpr std::uint64_t INLINED = 1ull << 62;
    static constexpr std::uint64_t COMPRESSED = 1ull << 61;
    static constexpr std::uint64_t PAYLOAD_MASK = (1ull << 48) - 1;

    static ValueRep make(Type type, std::uint64_t payload, bool array, bool inlined, bool compressed) {
        return {(array ? ARRAY : 0) | (inlined ? INLINED : 0) | (compressed ? COMPRESSED : 0) |
                (std::uint64_t(type) << 48) | (payload & PAYLOAD_MASK)};
    }
    Type type() const { return Type((bits >> 48) & 0xFF); }
    bool isArray() const { return (bits & ARRAY) != 0; }
    bool isInlined() const { return (bits & INLINED) != 0; }
    bool isCompressed() const { return (bits & COMPRESSED) != 0; }
    std::uint64_t payload() const { return bits & PAYLOAD_MASK; }
};

// std::runtime_error "USD crate file is corrupt: <what>".
[[noreturn]] void corrupt(const std::string& what);

// The decoded bytes a reader may make of one file: 64 times its size and 64 MiB more, for every
// decompressed buffer and every decoded array together.
class CrateLimits {
public:
    explicit CrateLimits(std::uint64_t fileSize) : mLeft(fileSize * 64 + (64ull << 20)) {}
    // Takes `bytes` from what is left, else the file is corrupt.
    void take(std::uint64_t bytes, const char* what) {
        if (bytes > mLeft)
            corrupt(std::string(what) + ": decoded size beyond the limit");
        mLeft -= bytes;
    }
    // `count` items of `size` bytes each, checked for overflow.
    void takeItems(std::uint64_t count, std::uint64_t size, const char* what) {
        if (size != 0 && count > mLeft / size)
            corrupt(std::string(what) + ": decoded size beyond the limit");
        take(count * size, what);
    }

private:
    std::uint64_t mLeft;
};

// Little-endian reads inside a window of bytes; every read past the window is corrupt.
class ByteReader {
public:
    ByteReader(std::string_view bytes, std::uint64_t pos, const char* what) : mBytes(bytes), mPos(pos), mWhat(what) {
        if (pos > bytes.size())
            corrupt(std::string(what) + " out of bounds");
    }
    std::uint64_t pos() const { return mPos; }
    std::uint64_t left() const { return mBytes.size() - mPos; }
    void seek(std::uint64_t pos) {
        if (pos > mBytes.size())
            corrupt(std::string(mWhat) + " out of bounds");
        mPos = pos;
    }
    template <class T> T read() {
        if (left() < sizeof(T))
            corrupt(std::string(mWhat) + " out of bounds");
        T value;
        std::memcpy(&value, mBytes.data() + mPos, sizeof(T));
        mPos += sizeof(T);
        return value;
    }
    std::string_view take(std::uint64_t size) {
        if (size > left())
            corrupt(std::string(mWhat) + " out of bounds");
        std::string_view result = mBytes.substr(mPos, size);
        mPos += size;
        return result;
    }
    // A count of items of `itemSize` bytes each that must all lie in what is left.
    std::uint64_t readCount(std::uint64_t itemSize) {
        const std::uint64_t count = read<std::uint64_t>();
        checkCount(count, itemSize);
        return count;
    }
    void checkCount(std::uint64_t count, std::uint64_t itemSize) const {
        if (itemSize != 0 && count > left() / itemSize)
            corrupt(std::string(mWhat) + ": count " + std::to_string(count) + " beyond the data");
    }
    const char* what() const { return mWhat; }

private:
    std::string_view mBytes;
    std::uint64_t mPos;
    const char* mWhat;
};

// LZ4 in the crate's framing: byte 0 the chunk count (0: one block follows), then the blocks.
// The result must be exactly `size` bytes long.
std::string decompressFramed(std::string_view framed, std::uint64_t size, CrateLimits& limits, const char* what);
// Like decompressFramed, when only an upper bound of the size is known.
std::string decompressFramedUpTo(std::string_view framed, std::uint64_t maxSize, CrateLimits& limits, const char* what);
void compressFramed(std::string_view input, std::string& out);

// Integer coding of a list of 32- or 64-bit integers: a compressed block is a uint64 byte
// length and the framed bytes. `count` comes from the context.
template <class Int> std::vector<Int> readCompressedInts(ByteReader& in, std::uint64_t count, CrateLimits& limits);
template <class Int> void writeCompressedInts(const Int* values, std::size_t count, std::string& out);

template <class T> void appendRaw(std::string& out, const T& value) {
    const std::size_t at = out.size();
    out.resize(at + sizeof(T));
    std::memcpy(out.data() + at, &value, sizeof(T));
}

} // namespace usdl::crate

#include "usdl/Value.h"

namespace usdl::crate {

// The C++ value type of each type code of plain values (numbers, vectors, matrices,
// quaternions, texts), and back.
template <class T> struct Tag { using type = T; };

template <class T> struct CrateTypeOf;
#define USDL_CRATE_TYPE(T, code)                                                                                       \
    template <> struct CrateTypeOf<T> { static constexpr Type value = Type::code; };
#define USDL_CRATE_TYPES(X)                                                                                            \
    X(bool, Bool)                                                                                                      \
    X(std::uint8_t, UChar)                                                                                             \
    X(std::int32_t, Int)                                                                                               \
    X(std::uint32_t, UInt)                                                                                             \
    X(std::int64_t, Int64)                                                                                             \
    X(std::uint64_t, UInt64)                                                                                           \
    X(GfHalf, Half)                                                                                                    \
    X(float, Float)                                                                                                    \
    X(double, Double)                                                                                                  \
    X(SdfTimeCode, TimeCode)                                                                                           \
    X(std::string, String)                                                                                             \
    X(TfToken, Token)                                                                                                  \
    X(SdfAssetPath, AssetPath)                                                                                         \
    X(GfMatrix2d, Matrix2d)                                                                                            \
    X(GfMatrix3d, Matrix3d)                                                                                            \
    X(GfMatrix4d, Matrix4d)                                                                                            \
    X(GfQuatd, Quatd)                                                                                                  \
    X(GfQuatf, Quatf)                                                                                                  \
    X(GfQuath, Quath)                                                                                                  \
    X(GfVec2d, Vec2d)                                                                                                  \
    X(GfVec2f, Vec2f)                                                                                                  \
    X(GfVec2h, Vec2h)                                                                                                  \
    X(GfVec2i, Vec2i)                                                                                                  \
    X(GfVec3d, Vec3d)                                                                                                  \
    X(GfVec3f, Vec3f)                                                                                                  \
    X(GfVec3h, Vec3h)                                                                                                  \
    X(GfVec3i, Vec3i)                                                                                                  \
    X(GfVec4d, Vec4d)                                                                                                  \
    X(GfVec4f, Vec4f)                                                                                                  \
    X(GfVec4h, Vec4h)                                                                                                  \
    X(GfVec4i, Vec4i)
USDL_CRATE_TYPES(USDL_CRATE_TYPE)
#undef USDL_CRATE_TYPE

// Calls f(Tag<T>{}) with the C++ type of a plain type code; false for the other codes.
template <class F> bool withPlainType(Type type, F&& f) {
    switch (type) {
#define USDL_CRATE_CASE(T, code)                                                                                       \
    case Type::code:                                                                                                   \
        f(Tag<T>{});                                                                                                   \
        return true;
        USDL_CRATE_TYPES(USDL_CRATE_CASE)
#undef USDL_CRATE_CASE
    default:
        return false;
    }
}

// Types whose in-memory form is their raw form in the file (numbers, half floats, vectors,
// matrices, time codes), so arrays of them are copied whole.
template <class T> struct IsRawCopy : std::bool_constant<std::is_arithmetic_v<T> && !std::is_same_v<T, bool>> {};
template <> struct IsRawCopy<GfHalf> : std::true_type {};
template <> struct IsRawCopy<SdfTimeCode> : std::true_type {};
template <class T, std::size_t N> struct IsRawCopy<GfVec<T, N>> : IsRawCopy<T> {};
template <std::size_t N> struct IsRawCopy<GfMatrixd<N>> : std::true_type {};
static_assert(sizeof(GfVec3f) == 12 && sizeof(GfVec3h) == 6 && sizeof(GfMatrix4d) == 128 && sizeof(GfHalf) == 2 &&
              sizeof(SdfTimeCode) == 8);

} // namespace usdl::crate
