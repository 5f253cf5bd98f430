#pragma once

#include "util/MaterialMap.h"
#include "util/Shader.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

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
    // The key the intern table files the container under: the hash with the textures' identity
    // mixed in, so that many distinct textures of one name do not share one bucket.
    std::uint64_t getInternKey() const { return internKey; }
    bool operator==(const MaterialContainer& other) const;
    bool operator<(const MaterialContainer& other) const;

    // Folds the other's set values in: a key this container lacks comes whole with its flags;
    // of a key both hold only the elements flagged in the other are copied (and flagged here).
    // Blind data is copied whole; the other's shader only when it was set explicitly.
    void merge(const MaterialContainer& other);

    // Writes n values of a key on a private copy of its map (widening a shorter range) and n
    // mask bytes of the given value. std::invalid_argument "invalid shader key index" for a key
    // the shader lacks; the container is unchanged then.
    void setValues(std::uint64_t key, const double* values, std::size_t n, std::uint8_t mask);
    void setValues(std::uint64_t key, const std::int32_t* values, std::size_t n, std::uint8_t mask);
    void setValues(std::uint64_t key, const std::uint8_t* values, std::size_t n, std::uint8_t mask);
    void setValues(std::uint64_t key, const std::wstring* values, std::size_t n, std::uint8_t mask);
    void setValues(std::uint64_t key, const std::shared_ptr<const Texture>* values, std::size_t n, std::uint8_t mask);
    // One-element string write, flagged as set.
    void setString(std::uint64_t key, const std::wstring& value);

    // Writes and flags one element. A key without an entry first gets the shader's declared
    // number of fill values; an element below the declared count but beyond the key's entry
    // first widens the entry to the declared count, the new elements unflagged and taken from
    // the given defaults (n values), else fill values. std::invalid_argument "invalid shader key
    // index" for a key the shader lacks, std::out_of_range for an element at or beyond the
    // declared count; the container is unchanged on failure.
    void setValueAt(std::uint64_t key, std::size_t element, double value, const double* defaults = nullptr,
                    std::size_t n = 0);
    void setValueAt(std::uint64_t key, std::size_t element, const std::wstring& value,
                    const std::wstring* defaults = nullptr, std::size_t n = 0);
    void setValueAt(std::uint64_t key, std::size_t element, const std::shared_ptr<const Texture>& value,
                    const std::shared_ptr<const Texture>* defaults = nullptr, std::size_t n = 0);
    void setString(std::uint64_t key, std::size_t element, const std::wstring& value) {
        setValueAt(key, element, value);
    }
    void setTexture(std::uint64_t key, std::size_t element, const std::shared_ptr<const Texture>& value) {
        setValueAt(key, element, value);
    }

    // Element writes of the setting by name, on a working container: each replaces the typed map
    // and the set flags by copies (their own hashes recomputed, not the container's).
    // addDefaultItems: for each key its count values from the run, flagged unset (a key without
    // an entry first gets one of count fill values). setItems: for each key the value at its
    // element, flagged set (a key without an entry first gets the declared count of fill
    // values). A range too short for a write is widened; std::invalid_argument "invalid shader
    // key index" for a key the shader lacks, std::out_of_range at or beyond the declared count.
    // Keys written before the failing one stay written.
    void addDefaultItems(const std::vector<std::uint64_t>& keys, const std::vector<const double*>& runs,
                         const std::vector<std::size_t>& counts);
    void addDefaultItems(const std::vector<std::uint64_t>& keys, const std::vector<const std::wstring*>& runs,
                         const std::vector<std::size_t>& counts);
    void addDefaultItems(const std::vector<std::uint64_t>& keys,
                         const std::vector<const std::shared_ptr<const Texture>*>& runs,
                         const std::vector<std::size_t>& counts);
    void setItems(const std::vector<std::uint64_t>& keys, const std::vector<std::size_t>& elements,
                  const std::vector<double>& values);
    void setItems(const std::vector<std::uint64_t>& keys, const std::vector<std::size_t>& elements,
                  const std::vector<std::wstring>& values);
    void setItems(const std::vector<std::uint64_t>& keys, const std::vector<std::size_t>& elements,
                  const std::vector<std::shared_ptr<const Texture>>& values);

    // Writes a list sized to the key's declared count D, every element flagged as set: of a
    // longer list the first D values; a shorter list of n values is followed by the key's current
    // elements n to D-1 when it holds more than n (positions its entry lacks count as fill
    // values), else by the fill value. std::invalid_argument "invalid shader key index" for a
    // key the shader lacks.
    void writeSizedList(std::uint64_t key, const double* values, std::size_t n, double fill);
    void writeSizedList(std::uint64_t key, const std::int32_t* values, std::size_t n, std::int32_t fill);
    void writeSizedList(std::uint64_t key, const std::uint8_t* values, std::size_t n, std::uint8_t fill);
    void writeSizedList(std::uint64_t key, const std::wstring* values, std::size_t n, const std::wstring& fill);
    void writeSizedList(std::uint64_t key, const std::shared_ptr<const Texture>* values, std::size_t n,
                        const std::shared_ptr<const Texture>& fill);
    void setBoolArray(std::uint64_t key, const std::vector<std::uint8_t>& values, std::uint8_t fill) {
        writeSizedList(key, values.data(), values.size(), fill);
    }
    void setIntArray(std::uint64_t key, const std::vector<std::int32_t>& values, std::int32_t fill) {
        writeSizedList(key, values.data(), values.size(), fill);
    }
    // Stores exactly these values, all flagged as set.
    void storeBools(std::uint64_t key, const std::uint8_t* values, std::size_t n) { setValues(key, values, n, 1); }
    void storeInts(std::uint64_t key, const std::int32_t* values, std::size_t n) { setValues(key, values, n, 1); }
    // The pointer stored under a blind-data name, null when absent.
    void* findBlindData(const std::wstring& name) const {
        const auto* p = blindData->find(name);
        return p ? *p : nullptr;
    }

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
    std::uint64_t internKey = 0;

private:
    template <class M, class T>
    void writeValues(std::shared_ptr<const M>& map, std::uint64_t key, const T* values, std::size_t n,
                     std::uint8_t mask);
    template <class M, class T>
    void writeValueAt(std::shared_ptr<const M>& map, std::uint64_t key, std::size_t element, const T& value,
                      const T* defaults, std::size_t n);
    template <class M, class T>
    void writeSized(std::shared_ptr<const M>& map, std::uint64_t key, const T* values, std::size_t n, const T& fill);
    void writeMask(std::uint64_t key, std::size_t n, std::uint8_t mask);
    template <class M>
    void publishMaps(std::shared_ptr<const M>& map, std::shared_ptr<M>& copy, std::shared_ptr<BoolMap>& flags);
    template <class M, class T>
    void addDefaults(std::shared_ptr<const M>& map, const std::vector<std::uint64_t>& keys,
                     const std::vector<const T*>& runs, const std::vector<std::size_t>& counts);
    template <class M, class T>
    void writeItems(std::shared_ptr<const M>& map, const std::vector<std::uint64_t>& keys,
                    const std::vector<std::size_t>& elements, const std::vector<T>& values);
};

} // namespace util::detail
