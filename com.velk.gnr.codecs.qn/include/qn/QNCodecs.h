#pragma once

// The objects that the application codecs own and whose addresses they send to the runtime in
// command keys of a shape view ("/QN/addShapeTreeToRenderer", "/QN/addShapesToRenderer",
// "/QN/extractShapeTree"). The runtime reads their fields in place and calls their operations;
// it never creates or destroys them. Both sides must be built from these declarations and from
// the same geometry library and standard containers.

#include "util/Material.h"
#include "util/Matrix.h"
#include "util/Mesh.h"
#include "util/Triangulator.h"

#include <cstdint>
#include <vector>

namespace gnrx {
class GenerateContext;
}

// What the render codec hands over for one initial shape: every leaf mesh goes to the renderer
// (and the intersector), every pickable leaf to the picker, the box of the whole model to the
// intersector. addRenderMesh and addPickerEntry are called from several worker threads at once:
// implementations guard themselves.
class QNRenderData {
public:
    QNRenderData() = default;
    QNRenderData(const QNRenderData&) = delete;
    QNRenderData& operator=(const QNRenderData&) = delete;

    // The mesh with its render material and mesh-to-render-frame matrix (column-major); the
    // triangulator belongs to the calling worker.
    virtual void addRenderMesh(const util::Mesh& mesh, const util::Material& material,
                               const util::Matrixf& transformation, util::Triangulator& triangulator) = 0;
    // The meshes with faces of one shape under its id; nothing for an empty list.
    virtual void addPickerEntry(std::uint32_t shapeId, const std::vector<const util::Mesh*>& meshes,
                                const util::Matrixf& transformation) = 0;
    // The oriented box (eight corners, already in the render frame) of everything drawn.
    virtual void setIntersectorBox(const util::Mesh& box) = 0;

    const double* origin = nullptr; // x, y, z of the render frame's origin
    float edgesSize = 0.0f;         // cross-section of the boxes that draw edges
    float verticesSize = 0.0f;      // size of the markers that draw vertex points
    bool editModel = false;         // the initial shape is edited: picker entries, special alpha
    gnrx::GenerateContext* context = nullptr;

protected:
    // Owned by the codec, never destroyed through this type.
    ~QNRenderData() = default;
};

// What the shape-render codec hands over: the decorations of the selected shapes (by id) that
// the mask asks for. Called on the requesting thread only.
class QNShapeRenderData {
public:
    QNShapeRenderData() = default;
    QNShapeRenderData(const QNShapeRenderData&) = delete;
    QNShapeRenderData& operator=(const QNShapeRenderData&) = delete;

    virtual void addRenderMesh(const util::Mesh& mesh, const util::Material& material,
                               const util::Matrixf& transformation) = 0;

    const double* origin = nullptr;
    std::int32_t matBitMask = 0;
    float pivotSize = 0.0f;
    float trimPlanesSize = 0.0f;
    const std::vector<std::int32_t>* shapeIds = nullptr;

protected:
    ~QNShapeRenderData() = default;
};

// The flattened shape tree: the attribute schema, one record per shape, the value slots of all
// shapes and four value pools. The runtime sizes and appends to the arrays, which come empty.
struct QNShapeTreeData {
    std::vector<std::int32_t> attrDef;        // count, then five ints per attribute
    std::vector<std::int32_t> offsets;        // per node number: its record's position in shapeData
    std::vector<std::int32_t> shapeData;      // the records, children before their parent
    std::vector<std::int32_t> indices;        // value slots, two ints per attribute and block
    std::vector<std::int32_t> stringArrays;   // (length, position) per string-array element
    std::vector<double> doubleAttributes;     // number pool; 0.0 and 1.0 first
    std::vector<char16_t> stringAttributes;   // character pool, UTF-16 code units
    std::vector<std::uint8_t> boolAttributes; // bool-array elements, 0 or 1
    const double* origin = nullptr;           // boxes are given relative to it
};
