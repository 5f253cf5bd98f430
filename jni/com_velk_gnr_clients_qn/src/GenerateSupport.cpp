#include "src/GenerateSupport.h"

#include "src/Bridge.h"

#include "gnr/AttributeMap.h"
#include "gnr/AttributeMapBuilder.h"

#include <cwchar>
#include <memory>
#include <set>
#include <stdexcept>

namespace qnbridge {

std::vector<std::uint32_t> reverseHoleFaces(const std::uint32_t* indices, std::size_t indexCount,
                                            const std::uint32_t* faceCounts, std::size_t faceCount,
                                            const std::uint32_t* holes, std::size_t holeCount, unsigned shift) {
    constexpr std::uint32_t TERMINATOR = 0xFFFFFFFFu;
    std::set<std::uint32_t> holeFaces;
    bool outer = true;
    for (std::size_t i = 0; i < holeCount; ++i) {
        if (holes[i] == TERMINATOR) {
            outer = true;
            continue;
        }
        if (holes[i] >= faceCount) {
            throw std::out_of_range("hole face index outside the faces");
        }
        if (!outer) {
            holeFaces.insert(holes[i]);
        }
        outer = false;
    }
    std::vector<std::uint32_t> out(indices, indices + indexCount);
    if (holeFaces.empty()) {
        return out;
    }
    std::vector<std::uint64_t> starts(faceCount + 1, 0);
    for (std::size_t f = 0; f < faceCount; ++f) {
        starts[f + 1] = starts[f] + faceCounts[f];
    }
    if (starts[faceCount] > indexCount) {
        throw std::out_of_range("face counts beyond the indices");
    }
    for (const std::uint32_t f : holeFaces) {
        const std::uint64_t n = faceCounts[f];
        const std::uint32_t* old = indices + starts[f];
        for (std::uint64_t k = 0; k < n; ++k) {
            out[static_cast<std::size_t>(starts[f] + k)] = old[(shift + n - k) % n];
        }
    }
    return out;
}

std::vector<std::uint32_t> perFaceTextureIndices(const std::int32_t* startFaces, std::size_t textureCount,
                                                 std::size_t faceCount, std::optional<std::int32_t>& illegal) {
    illegal.reset();
    std::vector<std::uint32_t> perFace(faceCount, 0);
    for (std::size_t t = 1; t < textureCount; ++t) {
        if (startFaces[t] < 0 || static_cast<std::size_t>(startFaces[t]) > faceCount) {
            illegal = startFaces[t];
            return {};
        }
    }
    for (std::size_t t = 0; t < textureCount; ++t) {
        const std::size_t begin = t == 0 ? 0 : static_cast<std::size_t>(startFaces[t]);
        const std::size_t end = t + 1 < textureCount ? static_cast<std::size_t>(startFaces[t + 1]) : faceCount;
        for (std::size_t f = begin; f < end; ++f) {
            perFace[f] = static_cast<std::uint32_t>(t);
        }
    }
    return perFace;
}

const gnr::AttributeMap* removeStateKeys(const gnr::AttributeMap* map) {
    struct Destroy {
        void operator()(const gnr::Object* o) const { o->destroy(); }
    };
    const std::unique_ptr<const gnr::AttributeMap, Destroy> given(map);
    const std::unique_ptr<gnr::AttributeMapBuilder, Destroy> b(gnr::AttributeMapBuilder::create());
    if (b == nullptr) {
        throw std::runtime_error("no attribute builder");
    }
    const std::size_t suffix = std::wcslen(STATE_SUFFIX);
    std::size_t count = 0;
    const wchar_t* const* keys = map != nullptr ? map->getKeys(&count) : nullptr;
    for (std::size_t i = 0; keys != nullptr && i < count; ++i) {
        const wchar_t* key = keys[i];
        const std::size_t length = std::wcslen(key);
        if (length >= suffix && std::wcscmp(key + length - suffix, STATE_SUFFIX) == 0) {
            continue;
        }
        std::size_t n = 0;
        switch (map->getType(key)) {
        case gnr::Attributable::PT_STRING:
            b->setString(key, map->getString(key));
            break;
        case gnr::Attributable::PT_FLOAT:
            b->setFloat(key, map->getFloat(key));
            break;
        case gnr::Attributable::PT_BOOL:
            b->setBool(key, map->getBool(key));
            break;
        case gnr::Attributable::PT_INT:
            b->setInt(key, map->getInt(key));
            break;
        case gnr::Attributable::PT_STRING_ARRAY: {
            const wchar_t* const* v = map->getStringArray(key, &n);
            b->setStringArray(key, v, n);
            break;
        }
        case gnr::Attributable::PT_FLOAT_ARRAY: {
            const double* v = map->getFloatArray(key, &n);
            b->setFloatArray(key, v, n);
            break;
        }
        case gnr::Attributable::PT_BOOL_ARRAY: {
            const bool* v = map->getBoolArray(key, &n);
            b->setBoolArray(key, v, n);
            break;
        }
        case gnr::Attributable::PT_INT_ARRAY: {
            const std::int32_t* v = map->getIntArray(key, &n);
            b->setIntArray(key, v, n);
            break;
        }
        default:
            break;
        }
    }
    return b->createAttributeMap();
}

} // namespace qnbridge
