#pragma once

#include "util/base/UTF16.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace util {

// Value type of a shader key. Keys of size 2 or more are fixed-length arrays.
enum ShaderKeyType : std::int32_t {
    SKT_INT = 0,
    SKT_BOOL = 1,
    SKT_FLOAT = 2,
    SKT_STRING = 3,
    SKT_TEXTURE = 4,
};

namespace detail {

// Key name to key id, ordered by UTF-16 code units.
using ShaderKeyMap = std::map<std::wstring, std::uint64_t, UTF16Less>;
// (type, size) per key id.
using ShaderKeyTypes = std::vector<std::pair<ShaderKeyType, std::uint64_t>>;

// The immutable value behind a util::Shader: a name and a typed key set. Copies share the key
// map and key types; addKey replaces both by private copies first (copy on write).
class ShaderContainer {
public:
    // An empty key set sharing the process-wide empty key map and key types.
    explicit ShaderContainer(std::wstring name);
    ShaderContainer(const ShaderContainer&) = default;
    ShaderContainer& operator=(const ShaderContainer&) = default;
    virtual ~ShaderContainer();

    // The id of the key, adding it when new. std::invalid_argument for size 0 (dynamic arrays),
    // std::runtime_error for an existing key of another type or size.
    std::uint64_t addKey(const std::wstring& name, ShaderKeyType type, std::uint64_t size);
    // std::invalid_argument "unknown shader key: <name>" for a name that was never added.
    std::uint64_t getKey(const std::wstring& name) const;

    void setName(std::wstring name);

    // Recomputes, stores and returns the hash of all fields.
    std::uint64_t computeHash();

    bool operator==(const ShaderContainer& other) const;
    // A strict order: by hash, then name, key types and key map.
    bool less(const ShaderContainer& other) const;

    const std::wstring& getName() const { return mName; }
    const std::shared_ptr<const ShaderKeyMap>& getKeyMap() const { return mKeyMap; }
    const std::shared_ptr<const ShaderKeyTypes>& getKeyTypes() const { return mKeyTypes; }
    std::uint64_t getKeyCount() const { return mKeyCount; }
    std::uint64_t getHash() const { return mHash; }

    // A copy whose key map and key types are fresh allocations of the calling library (the
    // process-wide empty ones stay shared), so that it depends on no other library's code.
    ShaderContainer deepCopy() const;

private:
    std::wstring mName;
    std::shared_ptr<const ShaderKeyMap> mKeyMap;
    std::shared_ptr<const ShaderKeyTypes> mKeyTypes;
    std::uint64_t mKeyCount = 0;
    std::uint64_t mHash = 0;
};

} // namespace detail
} // namespace util
