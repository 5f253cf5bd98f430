#pragma once

#include "gnr/AttributeMap.h"
#include "gnr/Export.h"
#include "gnr/Object.h"
#include "gnr/ResolveMap.h"
#include "gnr/Status.h"

#include <cstddef>
#include <cstdint>

namespace gnr {

class Cache;

// The start of a generation: geometry, the rule file to run on it, start rule, seed, name, the
// attribute values that override rule defaults and the resolve map of the rule package. Made by
// an InitialShapeBuilder, immutable, read by any number of threads, released with destroy().
class GNR_API InitialShape : public Object {
public:
    // Never null; empty when not set.
    virtual const wchar_t* getRuleFile() const = 0;
    virtual const wchar_t* getStartRule() const = 0;
    virtual const wchar_t* getName() const = 0;
    virtual int32_t getRandomSeed() const = 0;
    // Borrowed from the builder's caller, or owned by the shape; null when none.
    virtual const AttributeMap* getAttributeMap() const = 0;
    virtual const ResolveMap* getResolveMap() const = 0;
    // The cache key of the shape: the string "/cache/key" of its attributes when there is one,
    // else a text unique for the life of the process. Never changes.
    virtual const wchar_t* getKey() const = 0;

protected:
    InitialShape() = default;
    InitialShape(const InitialShape&) = default;
    InitialShape& operator=(const InitialShape&) = default;
    ~InitialShape() override = default;
};

// Collects the parts of initial shapes. Geometry, textures and each of the ten UV sets may be
// given once and describe the same faces; resetGeometry frees them. A builder is used by one
// thread at a time and released with destroy().
//
// Index arrays are read as far as the face counts say: a sum of face counts above the length
// passed, or a null array with a count, gives 30. Null string arguments give 30.
class GNR_API InitialShapeBuilder : public Object {
public:
    static InitialShapeBuilder* create(Status* status = nullptr);

    // Hands out the shape and empties the builder.
    virtual const InitialShape* createInitialShapeAndReset(Status* status = nullptr) = 0;
    // Hands out a copy of the shape; the builder keeps everything.
    virtual const InitialShape* createInitialShape(Status* status = nullptr) = 0;

    // Vertex triples, per-face vertex indices, face vertex counts and the hole list (groups of a
    // face index, the indices of its hole faces and 0xFFFFFFFF).
    virtual Status setGeometry(const double* vertexCoords, size_t vertexCoordsCount, const uint32_t* indices,
                               size_t indicesCount, const uint32_t* faceCounts, size_t faceCountsCount,
                               const uint32_t* holes = nullptr, size_t holesCount = 0) = 0;
    // UV pairs and per-face UV indices of UV set 0 to 9.
    virtual Status setUVs(const double* uvCoords, size_t uvCoordsCount, const uint32_t* uvIndices,
                          size_t uvIndicesCount, const uint32_t* faceCounts, size_t faceCountsCount,
                          uint32_t uvSet) = 0;
    virtual Status resolveTextures(const wchar_t* const* textures, size_t texturesCount,
                                   const uint32_t* faceTextureIndices, size_t faceTextureIndicesCount,
                                   const ResolveMap* resolveMap = nullptr, Cache* cache = nullptr) = 0;
    // Frees the geometry, texture and UV parts; warnings and a resolved geometry stay.
    virtual void resetGeometry() = 0;
    virtual Status resolveGeometry(const wchar_t* key, const ResolveMap* resolveMap = nullptr,
                                   Cache* cache = nullptr) = 0;
    // The maps are borrowed: they must outlive every shape made from this state.
    virtual Status setAttributes(const wchar_t* ruleFile, const wchar_t* startRule, int32_t randomSeed,
                                 const wchar_t* name, const AttributeMap* attributes,
                                 const ResolveMap* resolveMap = nullptr) = 0;
    // The attributes of the geometry the key resolves to, as a map the shape owns.
    virtual Status resolveAttributes(const wchar_t* key, const ResolveMap* resolveMap = nullptr,
                                     Cache* cache = nullptr) = 0;

protected:
    InitialShapeBuilder() = default;
    InitialShapeBuilder(const InitialShapeBuilder&) = default;
    InitialShapeBuilder& operator=(const InitialShapeBuilder&) = default;
    ~InitialShapeBuilder() override = default;
};

} // namespace gnr
