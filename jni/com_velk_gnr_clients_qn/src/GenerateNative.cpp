// _generate: the application's batch, flattened into 53 Java arguments, becomes initial shapes,
// attribute maps, resolve maps and encoder options, and one runtime call.
//
// Every count, running position, table index and hole face index from Java is checked in 64-bit
// arithmetic before use: a violation throws std::out_of_range naming the argument, which the
// frame logs; the call then answers 1 with everything released.
#include "src/Frame.h"
#include "src/GenerateSupport.h"
#include "src/PreferenceStore.h"
#include "src/QNCallbacks.h"
#include "src/ResolveMapStore.h"

#include "qnjni/AttributeArrays.h"

#include "org_tarnwick_util/Log.h"

#include "gnr/AttributeMap.h"
#include "gnr/AttributeMapBuilder.h"
#include "gnr/Generate.h"
#include "gnr/InitialShape.h"
#include "gnr/OcclusionSet.h"

#include <jni.h>

#include <cstdio>
#include <cwchar>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

using namespace qnbridge;

namespace {

const char* const SYMBOL = "Java_com_velk_gnr_clients_qn_QNClient__1generate";

[[noreturn]] void badArgument(int argument) {
    throw std::out_of_range("_generate: argument " + std::to_string(argument) + " is out of range");
}

template <class T> using JArray = qnjni::Array<T>;

template <class T> std::size_t sizeOf(const JArray<T>& a) {
    return static_cast<std::size_t>(a.size());
}

// count elements from pos, inside the array.
template <class T>
const typename JArray<T>::Java* slice(const JArray<T>& a, std::uint64_t pos, std::uint64_t count, int argument) {
    if (pos + count > sizeOf(a)) {
        badArgument(argument);
    }
    return a.data() != nullptr ? a.data() + pos : nullptr;
}

// Entry j of a per-shape (or per-group) count array, not negative.
std::uint64_t countAt(const JArray<int>& a, std::size_t j, int argument) {
    if (j >= sizeOf(a) || a.data()[j] < 0) {
        badArgument(argument);
    }
    return static_cast<std::uint64_t>(a.data()[j]);
}

const std::uint32_t* unsignedOf(const jint* p) {
    return reinterpret_cast<const std::uint32_t*>(p);
}

struct Destroy {
    void operator()(const gnr::Object* o) const {
        if (o != nullptr) {
            o->destroy();
        }
    }
};
template <class T> using Owned = std::unique_ptr<T, Destroy>;

// The attribute arrays of arguments 33 to 48: one group per shape, per encoder, then the
// generate options; keys and ranges run on from group to group.
class Groups {
public:
    Groups(const JArray<unsigned short>& chars, const JArray<int>& offsets, const JArray<int>* keys,
           const void* const* values, const std::size_t* valueSizes, const JArray<int>* counts,
           const JArray<int>* ranges, std::size_t groupCount)
        : mChars(chars), mOffsets(offsets), mKeys(keys), mValues(values), mValueSizes(valueSizes), mCounts(counts),
          mRanges(ranges) {
        for (int t = 0; t < 4; ++t) {
            if (sizeOf(counts[t]) < groupCount) {
                badArgument(35 + 4 * t);
            }
        }
    }

    // Reads group g (groups are read in order) into the setter.
    void read(std::size_t g, gnr::AttributableSetter& setter) {
        qnjni::AttributeArrays a;
        a.chars = {reinterpret_cast<const std::uint16_t*>(mChars.data()), sizeOf(mChars)};
        a.offsets = {reinterpret_cast<const std::int32_t*>(mOffsets.data()), sizeOf(mOffsets)};
        for (int t = 0; t < 4; ++t) {
            const std::uint64_t count = countAt(mCounts[t], g, 35 + 4 * t);
            if (mPosition[t] + count > sizeOf(mKeys[t])) {
                badArgument(33 + 4 * t);
            }
            if (count > 0 && mPosition[t] + count + 1 > sizeOf(mRanges[t])) {
                badArgument(36 + 4 * t);
            }
            qnjni::AttributeGroup& group = a.groups[t];
            group.keys = {reinterpret_cast<const std::int32_t*>(mKeys[t].data()) + mPosition[t],
                          static_cast<std::size_t>(count)};
            group.values = {mValues[t], mValueSizes[t]};
            group.ranges = {reinterpret_cast<const std::int32_t*>(mRanges[t].data()) + mPosition[t],
                            count > 0 ? static_cast<std::size_t>(count + 1) : 0};
            group.count = static_cast<std::size_t>(count);
            mPosition[t] += count;
        }
        qnjni::readAttributes(a, setter);
    }

private:
    const JArray<unsigned short>& mChars;
    const JArray<int>& mOffsets;
    const JArray<int>* mKeys;
    const void* const* mValues;
    const std::size_t* mValueSizes;
    const JArray<int>* mCounts;
    const JArray<int>* mRanges;
    std::uint64_t mPosition[4] = {};
};

// A shape's group: the four rule keys become the shape's rule settings, "/edgeattr/" arrays
// follow the hole-face reversal; everything else goes to the builder.
class ShapeSetter : public gnr::AttributableSetter {
public:
    struct Rule {
        std::wstring ruleFile;
        std::wstring startRule;
        std::wstring name;
        std::int32_t seed = 0;
    };

    ShapeSetter(gnr::AttributableSetter& target, Rule& rule, std::size_t indexCount, const std::uint32_t* faceCounts,
                std::size_t faceCount, const std::uint32_t* holes, std::size_t holeCount)
        : mTarget(target), mRule(rule), mIndexCount(indexCount), mFaceCounts(faceCounts), mFaceCount(faceCount),
          mHoles(holes), mHoleCount(holeCount) {}

    gnr::Status setBool(const wchar_t* key, bool value) override { return mTarget.setBool(key, value); }
    gnr::Status setInt(const wchar_t* key, std::int32_t value) override {
        if (std::wcscmp(key, L"/qn/rule/randomSeed") == 0) {
            mRule.seed = value;
            return gnr::STATUS_OK;
        }
        return mTarget.setInt(key, value);
    }
    gnr::Status setFloat(const wchar_t* key, double value) override { return mTarget.setFloat(key, value); }
    gnr::Status setString(const wchar_t* key, const wchar_t* value) override {
        if (std::wcscmp(key, L"/qn/rule/ruleFile") == 0) {
            mRule.ruleFile = value;
        } else if (std::wcscmp(key, L"/qn/rule/startRule") == 0) {
            mRule.startRule = value;
        } else if (std::wcscmp(key, L"/qn/rule/name") == 0) {
            mRule.name = value;
        } else {
            return mTarget.setString(key, value);
        }
        return gnr::STATUS_OK;
    }
    gnr::Status setBoolArray(const wchar_t* key, const bool* values, std::size_t count) override {
        if (!isEdge(key)) {
            return mTarget.setBoolArray(key, values, count);
        }
        const std::vector<char> bytes(values, values + count);
        const std::vector<char> permuted = permuteEdgeValues(bytes.data(), bytes.size(), permutation());
        std::unique_ptr<bool[]> out(new bool[permuted.size() + 1]);
        for (std::size_t i = 0; i < permuted.size(); ++i) {
            out[i] = permuted[i] != 0;
        }
        return mTarget.setBoolArray(key, out.get(), permuted.size());
    }
    gnr::Status setIntArray(const wchar_t* key, const std::int32_t* values, std::size_t count) override {
        return mTarget.setIntArray(key, values, count); // never reordered
    }
    gnr::Status setFloatArray(const wchar_t* key, const double* values, std::size_t count) override {
        if (!isEdge(key)) {
            return mTarget.setFloatArray(key, values, count);
        }
        const std::vector<double> permuted = permuteEdgeValues(values, count, permutation());
        return mTarget.setFloatArray(key, permuted.data(), permuted.size());
    }
    gnr::Status setStringArray(const wchar_t* key, const wchar_t* const* values, std::size_t count) override {
        if (!isEdge(key)) {
            return mTarget.setStringArray(key, values, count);
        }
        const std::vector<std::wstring> texts(values, values + count);
        const std::vector<std::wstring> permuted = permuteEdgeValues(texts.data(), texts.size(), permutation());
        std::vector<const wchar_t*> pointers;
        for (const std::wstring& s : permuted) {
            pointers.push_back(s.c_str());
        }
        return mTarget.setStringArray(key, pointers.data(), pointers.size());
    }

private:
    bool isEdge(const wchar_t* key) const {
        return mHoleCount > 0 && std::wcsncmp(key, EDGE_ATTR_PREFIX, std::wcslen(EDGE_ATTR_PREFIX)) == 0;
    }
    const std::vector<std::uint32_t>& permutation() {
        if (!mPermutation) {
            std::vector<std::uint32_t> identity(mIndexCount);
            for (std::size_t i = 0; i < identity.size(); ++i) {
                identity[i] = static_cast<std::uint32_t>(i);
            }
            mPermutation =
                reverseHoleFaces(identity.data(), identity.size(), mFaceCounts, mFaceCount, mHoles, mHoleCount, 0);
        }
        return *mPermutation;
    }

    gnr::AttributableSetter& mTarget;
    Rule& mRule;
    std::size_t mIndexCount;
    const std::uint32_t* mFaceCounts;
    std::size_t mFaceCount;
    const std::uint32_t* mHoles;
    std::size_t mHoleCount;
    std::optional<std::vector<std::uint32_t>> mPermutation;
};

void addPreferenceOptions(const std::wstring& id, gnr::AttributeMapBuilder& b) {
    PreferenceStore& store = preferenceStore();
    const auto vertices =
        static_cast<std::int32_t>(static_cast<std::uint32_t>(store.getLong("max_number_vertices_pretransform")));
    if (id == L"com.velk.gnr.codecs.qn.ShapeRenderEncoder") {
        b.setFloat(L"pivotSize", store.getDouble("pivot_size"));
        b.setFloat(L"trimPlanesSize", store.getDouble("trimplanessize"));
        b.setInt(L"maxNumberVerticesPreTransform", vertices);
    } else if (id == L"com.velk.gnr.codecs.qn.RenderEncoder") {
        b.setInt(L"maxNumberVerticesPreTransform", vertices);
        b.setFloat(L"edgesSize", store.getDouble("comp_edges_size"));
        b.setFloat(L"verticesSize", store.getDouble("comp_vertices_size"));
    }
}

} // namespace

extern "C" {

JNIEXPORT jint JNICALL Java_com_velk_gnr_clients_qn_QNClient__1generate(
    JNIEnv* env, jclass, jlong callbacksHandle, jlong cacheHandle, jcharArray a2, jintArray a3, jcharArray a4,
    jintArray a5, jdoubleArray a6, jintArray a7, jintArray a8, jintArray a9, jintArray a10, jdoubleArray a11,
    jdoubleArray a12, jdoubleArray a13, jintArray a14, jintArray a15, jintArray a16, jintArray a17, jintArray a18,
    jintArray a19, jintArray a20, jintArray a21, jintArray a22, jintArray a23, jintArray a24, jintArray a25,
    jintArray a26, jintArray a27, jintArray a28, jlong occlusionSetHandle, jlongArray a30, jlongArray a31,
    jlongArray a32, jintArray a33, jbyteArray a34, jintArray a35, jintArray a36, jintArray a37, jintArray a38,
    jintArray a39, jintArray a40, jintArray a41, jdoubleArray a42, jintArray a43, jintArray a44, jintArray a45,
    jintArray a46, jintArray a47, jintArray a48, jintArray a49, jintArray a50, jintArray a51, jintArray a52) {
    return framed<FrameKind::A>(env, SYMBOL, jint(1), [&]() -> jint {
        auto* callbacks = reinterpret_cast<QNCallbacks*>(callbacksHandle);
        if (callbacks != nullptr && callbacks->hasGeometry()) {
            std::fprintf(stderr, "error! output handler still contains data collected by last generate!\n");
        }
        constexpr auto READ = qnjni::FREE_WITHOUT_COPY;
        constexpr auto KIND = qnjni::NOT_OWNED;
        const JArray<unsigned short> mainChars(a2, READ, KIND), resChars(a4, READ, KIND);
        const JArray<int> mainOffsets(a3, READ, KIND), resOffsets(a5, READ, KIND);
        const JArray<double> coords(a6, READ, KIND),
            uvCoords[3] = {{a11, READ, KIND}, {a12, READ, KIND}, {a13, READ, KIND}};
        const JArray<int> indices(a7, READ, KIND), faceCounts(a8, READ, KIND), holes(a9, READ, KIND),
            holeCounts(a10, READ, KIND),
            uvIndices[3] = {{a14, READ, KIND}, {a15, READ, KIND}, {a16, READ, KIND}}, startFaces(a17, READ, KIND),
            texturePairs(a18, READ, KIND), textureCounts(a19, READ, KIND), coordCounts(a20, READ, KIND),
            indexCounts(a21, READ, KIND), uvCoordCounts[3] = {{a22, READ, KIND}, {a23, READ, KIND}, {a24, READ, KIND}},
            uvIndexCounts[3] = {{a25, READ, KIND}, {a26, READ, KIND}, {a27, READ, KIND}},
            faceCountCounts(a28, READ, KIND);
        const JArray<int> keys[4] = {{a33, READ, KIND}, {a37, READ, KIND}, {a41, READ, KIND}, {a45, READ, KIND}};
        const JArray<unsigned char> boolValues(a34, READ, KIND);
        const JArray<int> intValues(a38, READ, KIND), stringValues(a46, READ, KIND);
        const JArray<double> floatValues(a42, READ, KIND);
        const JArray<int> groupCounts[4] = {{a35, READ, KIND}, {a39, READ, KIND}, {a43, READ, KIND}, {a47, READ, KIND}};
        const JArray<int> ranges[4] = {{a36, READ, KIND}, {a40, READ, KIND}, {a44, READ, KIND}, {a48, READ, KIND}};
        const JArray<int> mapEntries(a49, READ, KIND), mapDescriptors(a50, READ, KIND), mapIndices(a51, READ, KIND),
            encoderIds(a52, READ, KIND);

        ResolveMapArguments maps;
        maps.chars = {reinterpret_cast<const std::uint16_t*>(resChars.data()), sizeOf(resChars)};
        maps.offsets = {reinterpret_cast<const std::int32_t*>(resOffsets.data()), sizeOf(resOffsets)};
        maps.entries = {reinterpret_cast<const std::int32_t*>(mapEntries.data()), sizeOf(mapEntries)};
        maps.descriptors = {reinterpret_cast<const std::int32_t*>(mapDescriptors.data()), sizeOf(mapDescriptors)};
        maps.entriesName = "argument 49";
        maps.descriptorsName = "argument 50";
        flushResolveMaps(resolveMapStore(), maps);

        const std::size_t shapeCount = sizeOf(faceCountCounts);
        const std::size_t encoderCount = sizeOf(encoderIds);
        std::vector<Owned<const gnr::InitialShape>> shapes(shapeCount);
        std::vector<Owned<const gnr::AttributeMap>> attributeMaps(shapeCount);
        const Owned<gnr::AttributeMapBuilder> builder(gnr::AttributeMapBuilder::create());
        const Owned<gnr::InitialShapeBuilder> shapeBuilder(gnr::InitialShapeBuilder::create());
        if (builder == nullptr || shapeBuilder == nullptr) {
            throw std::runtime_error("no builders");
        }
        preferenceStore().buildPreferenceAttributes(*builder);
        const Owned<const gnr::AttributeMap> preferences(builder->createAttributeMapAndReset());
        std::size_t preferenceKeys = 0;
        if (preferences != nullptr) {
            preferences->getKeys(&preferenceKeys);
        }
        std::vector<std::uint32_t> holeList(sizeOf(holes));
        for (std::size_t i = 0; i < holeList.size(); ++i) {
            holeList[i] = static_cast<std::uint32_t>(holes.data()[i]);
        }

        const void* values[4] = {boolValues.data(), intValues.data(), floatValues.data(), stringValues.data()};
        const std::size_t valueSizes[4] = {sizeOf(boolValues), sizeOf(intValues), sizeOf(floatValues),
                                           sizeOf(stringValues)};
        Groups groups(mainChars, mainOffsets, keys, values, valueSizes, groupCounts, ranges,
                      shapeCount + encoderCount + 1);
        std::vector<SharedResolveMap> heldMaps;
        ShapeSetter::Rule rule;
        gnr::Cache* cache = reinterpret_cast<gnr::Cache*>(cacheHandle);
        // Running positions in the per-shape data arrays.
        std::uint64_t pos[12] = {};
        enum { P_COORDS, P_INDICES, P_FACES, P_HOLES, P_UV0, P_UV1, P_UV2, P_UVI0, P_UVI1, P_UVI2, P_STARTS, P_PAIRS };

        for (std::size_t j = 0; j < shapeCount; ++j) {
            const std::uint64_t nCoords = countAt(coordCounts, j, 20), nIndices = countAt(indexCounts, j, 21),
                                nFaces = countAt(faceCountCounts, j, 28), nHoles = countAt(holeCounts, j, 10),
                                nTextures = countAt(textureCounts, j, 19);
            const double* shapeCoords = slice(coords, pos[P_COORDS], nCoords, 6);
            const std::uint32_t* shapeIndices = unsignedOf(slice(indices, pos[P_INDICES], nIndices, 7));
            const std::uint32_t* shapeFaces = unsignedOf(slice(faceCounts, pos[P_FACES], nFaces, 8));
            if (pos[P_HOLES] + nHoles > holeList.size()) {
                badArgument(9);
            }
            const std::uint32_t* shapeHoles = nHoles > 0 ? holeList.data() + pos[P_HOLES] : nullptr;
            std::uint64_t faceIndexSum = 0;
            for (std::uint64_t f = 0; f < nFaces; ++f) {
                faceIndexSum += shapeFaces[f];
            }
            if (faceIndexSum > nIndices) {
                badArgument(8);
            }
            for (std::uint64_t h = 0; h < nHoles; ++h) {
                if (shapeHoles[h] != 0xFFFFFFFFu && shapeHoles[h] >= nFaces) {
                    badArgument(9);
                }
            }

            if (preferenceKeys > 0) {
                builder->resetFromAttributeMap(preferences.get());
            }
            ShapeSetter setter(*builder, rule, nIndices, shapeFaces, nFaces, shapeHoles, nHoles);
            groups.read(j, setter);
            attributeMaps[j].reset(builder->createAttributeMapAndReset());

            if (j >= sizeOf(mapIndices)) {
                badArgument(51);
            }
            const std::vector<SharedResolveMap> found =
                lookupResolveMaps(resolveMapStore(), maps, mapIndices.data()[j]);
            heldMaps.insert(heldMaps.end(), found.begin(), found.end());
            const gnr::ResolveMap* resolveMap = !found.empty() && found[0] != nullptr ? found[0]->get() : nullptr;

            gnr::Status status = shapeBuilder->setAttributes(rule.ruleFile.c_str(), rule.startRule.c_str(), rule.seed,
                                                             rule.name.c_str(), attributeMaps[j].get(), resolveMap);
            if (status == gnr::STATUS_OK) {
                if (nHoles > 0) {
                    const std::vector<std::uint32_t> reversed =
                        reverseHoleFaces(shapeIndices, nIndices, shapeFaces, nFaces, shapeHoles, nHoles, 1);
                    status = shapeBuilder->setGeometry(shapeCoords, nCoords, reversed.data(), reversed.size(),
                                                       shapeFaces, nFaces, shapeHoles, nHoles);
                } else {
                    status = shapeBuilder->setGeometry(shapeCoords, nCoords, shapeIndices, nIndices, shapeFaces, nFaces,
                                                       nullptr, 0);
                }
            }
            for (std::uint32_t u = 0; u < 3; ++u) {
                const std::uint64_t nUV = countAt(uvCoordCounts[u], j, 22 + static_cast<int>(u));
                const std::uint64_t nUVI = countAt(uvIndexCounts[u], j, 25 + static_cast<int>(u));
                const double* uv = slice(uvCoords[u], pos[P_UV0 + u], nUV, 11 + static_cast<int>(u));
                const std::uint32_t* uvi =
                    unsignedOf(slice(uvIndices[u], pos[P_UVI0 + u], nUVI, 14 + static_cast<int>(u)));
                pos[P_UV0 + u] += nUV;
                pos[P_UVI0 + u] += nUVI;
                if (status != gnr::STATUS_OK || nUV == 0) {
                    continue;
                }
                if (nHoles > 0) {
                    const std::vector<std::uint32_t> reversed =
                        reverseHoleFaces(uvi, nUVI, shapeFaces, nFaces, shapeHoles, nHoles, 1);
                    status = shapeBuilder->setUVs(uv, nUV, reversed.data(), reversed.size(), shapeFaces, nFaces, u);
                } else {
                    status = shapeBuilder->setUVs(uv, nUV, uvi, nUVI, shapeFaces, nFaces, u);
                }
            }
            if (nTextures > 0) {
                std::vector<std::wstring> uris;
                bool legal = true;
                for (std::uint64_t t = 0; t < nTextures; ++t) {
                    if (pos[P_PAIRS] + 2 * t + 2 > sizeOf(texturePairs)) {
                        bridgeLog().error(false, "%s: textures structures illegal, ignoring textures!", SYMBOL);
                        legal = false;
                        break;
                    }
                    const jint* pair = texturePairs.data() + pos[P_PAIRS] + 2 * t;
                    const std::wstring a = qnjni::tableString(maps.chars, maps.offsets, pair[0], "argument 18");
                    const std::wstring b = qnjni::tableString(maps.chars, maps.offsets, pair[1], "argument 18");
                    uris.push_back(a.empty() ? b : a + L"/" + b);
                }
                std::vector<std::uint32_t> perFace;
                if (legal) {
                    if (pos[P_STARTS] + nTextures > sizeOf(startFaces)) {
                        bridgeLog().error(false, "%s: textures structures illegal, ignoring textures!", SYMBOL);
                        legal = false;
                    } else {
                        std::optional<std::int32_t> illegal;
                        perFace = perFaceTextureIndices(startFaces.data() + pos[P_STARTS], nTextures, nFaces, illegal);
                        if (illegal) {
                            bridgeLog().error(false,
                                              "%s: illegal textureStartFace index encountered (%d), ignoring textures!",
                                              SYMBOL, *illegal);
                            legal = false;
                        }
                    }
                }
                if (legal && status == gnr::STATUS_OK) {
                    std::vector<const wchar_t*> pointers;
                    for (const std::wstring& u : uris) {
                        pointers.push_back(u.c_str());
                    }
                    const gnr::Status textures = shapeBuilder->resolveTextures(
                        pointers.data(), pointers.size(), perFace.data(), perFace.size(), resolveMap, cache);
                    if (textures != gnr::STATUS_OK && textures != gnr::STATUS_UNABLE_TO_RESOLVE) {
                        status = textures;
                    }
                }
            }
            gnr::Status created = gnr::STATUS_OK;
            const gnr::InitialShape* shape = shapeBuilder->createInitialShapeAndReset(&created);
            if (status == gnr::STATUS_OK && created == gnr::STATUS_OK) {
                shapes[j].reset(shape);
            } else if (shape != nullptr) {
                shape->destroy(); // a failed shape still empties the builder for the next one
            }
            pos[P_COORDS] += nCoords;
            pos[P_INDICES] += nIndices;
            pos[P_FACES] += nFaces;
            pos[P_HOLES] += nHoles;
            pos[P_STARTS] += nTextures;
            pos[P_PAIRS] += 2 * nTextures;
        }

        if (occlusionSetHandle == 0 && encoderCount == 0) {
            bridgeLog().error(false, "QNClient::_generate() : no encoder specified!");
            return 1;
        }

        std::vector<std::wstring> ids;
        std::vector<Owned<const gnr::AttributeMap>> encoderOptions;
        for (std::size_t k = 0; k < encoderCount; ++k) {
            ids.push_back(
                qnjni::tableString({reinterpret_cast<const std::uint16_t*>(mainChars.data()), sizeOf(mainChars)},
                                   {reinterpret_cast<const std::int32_t*>(mainOffsets.data()), sizeOf(mainOffsets)},
                                   encoderIds.data()[k], "argument 52"));
            groups.read(shapeCount + k, *builder);
            addPreferenceOptions(ids.back(), *builder);
            encoderOptions.emplace_back(removeStateKeys(builder->createAttributeMapAndReset()));
        }
        groups.read(shapeCount + encoderCount, *builder);
        const Owned<const gnr::AttributeMap> generateOptions(builder->createAttributeMapAndReset());

        std::vector<const gnr::InitialShape*> shapePointers;
        for (const auto& s : shapes) {
            shapePointers.push_back(s.get());
        }
        std::vector<const wchar_t*> idPointers;
        std::vector<const gnr::AttributeMap*> optionPointers;
        for (std::size_t k = 0; k < encoderCount; ++k) {
            idPointers.push_back(ids[k].c_str());
            optionPointers.push_back(encoderOptions[k].get());
        }
        const wchar_t* const* encoders = encoderCount > 0 ? idPointers.data() : nullptr;
        const gnr::AttributeMap* const* options = encoderCount > 0 ? optionPointers.data() : nullptr;

        if (occlusionSetHandle != 0) {
            JArray<long long> handles(a32, qnjni::COPY_BACK_AND_FREE, KIND);
            if (sizeOf(handles) < shapeCount) {
                badArgument(32);
            }
            static_assert(sizeof(gnr::OcclusionSet::Handle) == sizeof(jlong));
            return gnr::generateOccluders(
                shapePointers.data(), shapeCount, reinterpret_cast<gnr::OcclusionSet::Handle*>(handles.data()),
                encoders, encoderCount, options, callbacks, cache,
                reinterpret_cast<gnr::OcclusionSet*>(occlusionSetHandle), generateOptions.get());
        }
        if (a30 != nullptr) {
            const JArray<long long> sets(a30, READ, KIND), setCounts(a31, READ, KIND), handles(a32, READ, KIND);
            if (sizeOf(setCounts) < shapeCount) {
                badArgument(31);
            }
            if (sizeOf(handles) < shapeCount) {
                badArgument(32);
            }
            std::vector<std::size_t> counts(shapeCount);
            std::uint64_t total = 0;
            for (std::size_t j = 0; j < shapeCount; ++j) {
                if (setCounts.data()[j] < 0) {
                    badArgument(31);
                }
                counts[j] = static_cast<std::size_t>(setCounts.data()[j]);
                total += counts[j];
            }
            if (total > sizeOf(sets)) {
                badArgument(30);
            }
            return gnr::generate(
                shapePointers.data(), shapeCount, reinterpret_cast<const gnr::OcclusionSet::Handle*>(handles.data()),
                encoders, encoderCount, options, callbacks, cache,
                reinterpret_cast<const gnr::OcclusionSet* const*>(sets.data()), counts.data(), generateOptions.get());
        }
        return gnr::generate(shapePointers.data(), shapeCount, nullptr, encoders, encoderCount, options, callbacks,
                             cache, static_cast<const gnr::OcclusionSet*>(nullptr), generateOptions.get());
    });
}

} // extern "C"
