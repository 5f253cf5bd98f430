#pragma once

#include "util/MaterialMap.h"
#include "util/Shader.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace util::detail {

// The immutable values of a material once interned: its shader, seven typed maps shared between
// containers and copied on write, the flag of an explicitly set shader and a cached hash. Value
// keys are the shader's key indices; setFlags holds, per key and element, 1 for an element that
// was set explicitly.
class MaterialContainer : public Shader {
public:
    template <class K, class T> using Map = MaterialMap<K, T>;

    // Every map the shared empty one of its type, shaderSet 0.
    explicit MaterialContainer(const Shader& shader);
    MaterialContainer(const MaterialContainer&) = default;
    MaterialContainer& operator=(const MaterialContainer&) = default;

    void updateHash();
    std::uint64_t getHash() const { return hash; }
    bool operator==(const MaterialContainer& other) const;
    bool operator<(const MaterialContainer& other) const;

    // Folds the other's set values in: a key this container lacks comes whole with its flags;
    // of a key both hold only the elements flagged in the other are copied (and flagged here).
    // Blind data is copied whole; the other's shader only when it was set explicitly.
    void merge(const MaterialContainer& other);

    // Writes n values of a key on a private copy of its map and n mask bytes of the given value.
    void setValues(std::uint64_t key, const double* values, std::size_t n, std::uint8_t mask);
    void setValues(std::uint64_t key, const std::int32_t* values, std::size_t n, std::uint8_t mask);
    void setValues(std::uint64_t key, const std::uint8_t* values, std::size_t n, std::uint8_t mask);
    void setValues(std::uint64_t key, const std::wstring* values, std::size_t n, std::uint8_t mask);
    void setValues(std::uint64_t key, const std::shared_ptr<const Texture>* values, std::size_t n, std::uint8_t mask);

    // Writes and flags one element; a key without an entry first gets the shader's declared
    // number of fill values. std::invalid_argument "invalid shader key index" for a key the
    // shader lacks, std::out_of_range for an element beyond the key's entry.
    void setValueAt(std::uint64_t key, std::size_t element, double value);
    void setValueAt(std::uint64_t key, std::size_t element, const std::wstring& value);
    void setValueAt(std::uint64_t key, std::size_t element, const std::shared_ptr<const Texture>& value);

    // The shader's declared element count of a key; std::invalid_argument "invalid shader key
    // index" for a key the shader lacks.
    std::uint64_t declaredCount(std::uint64_t key) const;
    // Whether any of the six value maps has entries.
    bool hasValues() const;
    // 1 when the element of the key is flagged as set.
    bool isSet(std::uint64_t key, std::size_t element) const;

    // A copy whose non-empty maps are fresh allocations of the calling library (the shared empty
    // ones stay shared), so that it depends on no other library's code.
    MaterialContainer deepCopy() const;

    std::shared_ptr<const BoolMap> boolValues;
    std::shared_ptr<const IntMap> intValues;
    std::shared_ptr<const FloatMap> floatValues;
    std::shared_ptr<const StringMap> stringValues;
    std::shared_ptr<const TextureMap> textureValues;
    std::shared_ptr<const BlindDataMap> blindData;
    std::shared_ptr<const BoolMap> setFlags;
    std::uint8_t shaderSet = 0;
    std::uint64_t hash = 0;

private:
    template <class M, class T>
    void writeValues(std::shared_ptr<const M>& map, std::uint64_t key, const T* values, std::size_t n,
                     std::uint8_t mask);
    template <class M, class T>
    void writeValueAt(std::shared_ptr<const M>& map, std::uint64_t key, std::size_t element, const T& value);
    void writeMask(std::uint64_t key, std::size_t n, std::uint8_t mask);
};

} // namespace util::detail
