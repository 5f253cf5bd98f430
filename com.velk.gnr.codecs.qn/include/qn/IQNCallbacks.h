#pragma once

// The callbacks through which the application codecs deliver to the application: meshes, render
// models with their handles, read attributes, shape trees and shape attributes, and the
// application's renderer, intersector and picker. The application implements it and passes the
// object as the callbacks of a generate call; each encoder finds it by dynamic_cast. Members are
// inline so that the plug-in, the bridge and tests compile the same standalone declaration.
// Every operation may be entered from several threads at once (for different initial shapes).

#include "gnr/SimpleOutputCallbacks.h"
#include "gnr/Status.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class Renderer;
class Intersector;
class Picker;

class __attribute__((visibility("default"))) IQNCallbacks : public gnr::SimpleOutputCallbacks {
public:
    IQNCallbacks() = default;
    IQNCallbacks(const IQNCallbacks&) = default;
    IQNCallbacks& operator=(const IQNCallbacks&) = default;
    ~IQNCallbacks() override {}

    // The initial shape was encoded without a mesh.
    virtual gnr::Status startGeometry(std::size_t initialShapeIndex) = 0;
    // One mesh of the initial shape; arrays are valid during the call only, null when counted 0.
    virtual gnr::Status addMesh(std::size_t initialShapeIndex, const char* name, const double* vertexCoords,
                                std::uint32_t vertexCount, const std::uint32_t* faceVertexIndices,
                                std::uint32_t faceVertexIndexCount, const double* uvCoords, std::uint32_t uvCount,
                                const std::uint32_t* uvIndices, std::uint32_t uvIndexCount,
                                const std::uint32_t* faceVertexCounts, std::uint32_t faceCount,
                                const char* const* textureNames, std::uint32_t textureNameCount,
                                const std::uint32_t* textureStartFaces, std::uint32_t textureStartFaceCount,
                                const std::uint32_t* holes, std::uint32_t holeCount) = 0;
    // The render model and its box: minimum x, y, z, then maximum x, y, z.
    virtual gnr::Status addModel(std::size_t initialShapeIndex, std::uint64_t renderHandle,
                                 std::uint64_t intersectorHandle, const float* bounds) = 0;
    // The names of the attributes the rules read, as UTF-16 units one after another.
    virtual gnr::Status addReadAttributes(std::size_t initialShapeIndex, const std::vector<char16_t>& chars,
                                          const std::vector<std::int32_t>& lengths) = 0;
    virtual gnr::Status
    addShapeTree(std::size_t initialShapeIndex, const std::vector<std::int32_t>& attrDef,
                 const std::vector<std::int32_t>& offsets, const std::vector<std::int32_t>& shapeData,
                 const std::vector<std::int32_t>& indices, const std::vector<std::int32_t>& stringArrays,
                 const std::vector<double>& doubleAttributes, const std::vector<char16_t>& stringAttributes,
                 const std::vector<std::uint8_t>& boolAttributes) = 0;
    virtual gnr::Status setPickerHandle(std::size_t initialShapeIndex, std::uint64_t pickerHandle) = 0;
    // The bool, float and string attributes of one shape (UTF-8 keys and strings).
    virtual gnr::Status addShapeAttributes(std::size_t initialShapeIndex, std::int32_t shapeId,
                                           const std::vector<std::string>& boolKeys,
                                           const std::vector<std::uint8_t>& bools,
                                           const std::vector<std::string>& floatKeys, const std::vector<double>& floats,
                                           const std::vector<std::string>& stringKeys,
                                           const std::vector<std::string>& strings) = 0;
    virtual gnr::Status setShapeRenderHandle(std::size_t initialShapeIndex, std::uint64_t renderHandle) = 0;
    // May be null.
    virtual Renderer* getRenderer() = 0;
    virtual Intersector* getIntersector() = 0;
    virtual Picker* getPicker() = 0;
};
