#pragma once

#include "util/HashCombine.h"
#include "util/Shader.h"
#include "util/Texture.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace util::detail {

// The immutable values of a material: its shader and typed value maps. Holds the texture
// values and the shader flag; the other typed maps and the process-wide interning come with
// the material model.
class MaterialContainer : public Shader {
public:
    // Key to a slice (offset, element count) of one flat item list, with a cached hash.
    template <class K, class T> class Map {
    public:
        // The key's elements and their count, or null when the key is absent.
        const T* find(const K& key, std::size_t* count) const {
            const auto it = mSlices.find(key);
            if (it == mSlices.end())
                return nullptr;
            *count = it->second.second;
            return mItems.data() + it->second.first;
        }

        // A new key gets a slice at the end; an existing key keeps its element count and has
        // at most that many elements overwritten.
        void set(const K& key, const T* values, std::size_t count) {
            auto it = mSlices.find(key);
            if (it == mSlices.end()) {
                it = mSlices.emplace(key, std::make_pair(mItems.size(), count)).first;
                mItems.resize(mItems.size() + count);
            }
            const std::size_t n = std::min(count, it->second.second);
            for (std::size_t i = 0; i < n; ++i)
                mItems[it->second.first + i] = values[i];
            updateHash();
        }

        std::size_t size() const { return mSlices.size(); }
        std::uint64_t getHash() const { return mHash; }

        bool operator==(const Map& other) const {
            if (this == &other)
                return true;
            if (mHash != other.mHash || mSlices.size() != other.mSlices.size())
                return false;
            auto a = mSlices.begin();
            auto b = other.mSlices.begin();
            for (; a != mSlices.end(); ++a, ++b) {
                if (a->first != b->first || a->second.second != b->second.second)
                    return false;
                for (std::size_t i = 0; i < a->second.second; ++i) {
                    if (!(mItems[a->second.first + i] == other.mItems[b->second.first + i]))
                        return false;
                }
            }
            return true;
        }

    private:
        static std::uint64_t hashItem(const std::shared_ptr<const Texture>& t) {
            return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(t.get()));
        }

        void updateHash() {
            std::uint64_t h = 0;
            for (const auto& [key, slice] : mSlices) {
                hashCombine(h, static_cast<std::uint64_t>(key));
                hashCombine(h, slice.second);
                for (std::size_t i = 0; i < slice.second; ++i)
                    hashCombine(h, hashItem(mItems[slice.first + i]));
            }
            mHash = h;
        }

        std::map<K, std::pair<std::size_t, std::size_t>> mSlices;
        std::vector<T> mItems;
        std::uint64_t mHash = 0;
    };

    using TextureMap = Map<std::uint64_t, std::shared_ptr<const Texture>>;

    explicit MaterialContainer(const Shader& shader);
    MaterialContainer(const MaterialContainer&) = default;
    MaterialContainer& operator=(const MaterialContainer&) = default;

    void updateHash();
    bool operator==(const MaterialContainer& other) const;

    // Sets elements of a texture key on a private copy of the texture map.
    void setTextures(std::uint64_t key, const std::shared_ptr<const Texture>* textures, std::size_t count);

    std::shared_ptr<const TextureMap> textureValues;
    std::uint8_t shaderSet = 0;
    std::uint64_t hash = 0;
};

} // namespace util::detail
