// "/QN/addShapesToRenderer": visual aids around selected shapes (scope boxes and axes, pivot
// axes, active trim planes, the shapes' models, the origin axes, a local-edits highlight), each
// a small mesh with a material whose name the viewport recognises.
#include "apphooks/RenderRequests.h"

#include "derivation/DerivationContext.h"
#include "generate/ShapeTree.h"
#include "generate/ShapeVisitor.h"
#include "shape/Shape.h"

#include "qn/QNCodecs.h"
#include "util/BuiltinMaterialKeys.h"
#include "util/BuiltinMeshes.h"
#include "util/Geometry.h"
#include "util/GeometryPtr.h"
#include "util/MaterialRegistry.h"
#include "util/PolygonMath.h"
#include "util/TrimPlane.h"
#include "util/mesh/CutByField.h"
#include "util/mesh/FaceNormals.h"

#include <array>
#include <string>
#include <vector>

namespace core {

namespace {

using util::Vector3f;

// Goes in two steps: the slot gives a row, and the row gives the key in the built-in index.
std::uint64_t builtinKey(util::BuiltinMaterialKeys::Slot slot) {
    return util::detail::builtinShaderKeyIndex()[util::BuiltinMaterialKeys::rowOf(slot)];
}

// Starts from the empty shader and sets just the name, which is all the local-edits highlight
// uses.
util::Material decorationMaterial(const wchar_t* name) {
    util::Material material(util::Shader::getEmptyShader());
    material.setString(builtinKey(util::BuiltinMaterialKeys::NAME), name);
    return material;
}

util::Material decorationMaterial(const wchar_t* name, double r, double g, double b) {
    util::Material material = decorationMaterial(name);
    material.setFloatArray(builtinKey(util::BuiltinMaterialKeys::DIFFUSE_COLOR), {r, g, b});
    return material;
}

// The colours tell the axes apart, with red for x, green for y and blue for z. Pivot and origin
// use the same colours, so only the material name separates them.
struct DecorationMaterials {
    util::Material scope = decorationMaterial(L"/qn/decoration/scope", 1.0, 0.65, 0.0);
    util::Material pivotX = decorationMaterial(L"/qn/decoration/pivot", 1.0, 0.0, 0.0);
    util::Material pivotY = decorationMaterial(L"/qn/decoration/pivot", 0.0, 1.0, 0.0);
    util::Material pivotZ = decorationMaterial(L"/qn/decoration/pivot", 0.0, 0.0, 1.0);
    util::Material trimPlane = withOpacity(decorationMaterial(L"/qn/decoration/trimPlane", 0.0, 1.0, 0.0), 0.7);
    // The green is the float 0.7 widened to double (0.699999988...), not the double 0.7.
    util::Material trimPlaneBorder =
        decorationMaterial(L"/qn/decoration/trimPlaneBorder", 0.0, static_cast<double>(0.7f), 0.0);
    util::Material originX = decorationMaterial(L"/qn/decoration/origin", 1.0, 0.0, 0.0);
    util::Material originY = decorationMaterial(L"/qn/decoration/origin", 0.0, 1.0, 0.0);
    util::Material originZ = decorationMaterial(L"/qn/decoration/origin", 0.0, 0.0, 1.0);
    util::Material localEditsBorder = decorationMaterial(L"/qn/decoration/localEditsHighlightBorder");

    // Takes the material by value, so it changes and returns a copy and can be used inside a
    // member initializer.
    static util::Material withOpacity(util::Material material, double opacity) {
        material.setFloat(builtinKey(util::BuiltinMaterialKeys::OPACITY), opacity);
        return material;
    }
};

// The unit cube without UVs, every coordinate c made c * scale + offset.
util::Mesh scopeCube(const char* name, float scale, float offset) {
    util::CubeMeshNoTex cube(name);
    for (Vector3f& v : cube.vertices)
        v = Vector3f{v.x * scale + offset, v.y * scale + offset, v.z * scale + offset};
    // The vertices were changed in place, so whatever the mesh cached from the old ones must be
    // dropped.
    cube.resetCache();
    return cube;
}

// A line from the origin to the end, drawn as the degenerate face (0, 1, 0).
util::Mesh axisMesh(const char* name, const Vector3f& end) {
    const std::vector<Vector3f> vertices{Vector3f{0, 0, 0}, end};
    return util::Mesh(name, vertices, util::Mesh::Polygon({0, 1, 0}, Vector3f{1, 0, 0}));
}

// An arrow head: the apex on the axis at length, the base square 0.08 length wide at 0.85 length.
util::Mesh arrowMesh(const char* name, int axis, float length) {
    // For a length of 10 the half width h is 0.4 and the base lies at 8.5, with the apex at 10.
    const float h = length * 0.08f * 0.5f;
    const float at = 0.85f * length;
    // Base corners in the two other axes, in the order (+,+), (-,+), (-,-), (+,-).
    const float corners[4][2] = {{h, h}, {-h, h}, {-h, -h}, {h, -h}};
    // Puts the first value on the chosen axis and the other two on the remaining axes in x, y, z
    // order. Any axis other than 0 or 1 counts as z.
    const auto place = [axis](float along, float u, float v) {
        switch (axis) {
        case 0:
            return Vector3f{along, u, v};
        case 1:
            return Vector3f{u, along, v};
        default:
            return Vector3f{u, v, along};
        }
    };
    std::vector<Vector3f> vertices{place(length, 0, 0)};
    for (const auto& c : corners)
        vertices.push_back(place(at, c[0], c[1]));
    std::vector<util::Mesh::Polygon> faces;
    // The remainder closes the ring: k = 1 to 4 gives (1, 2, 0), (2, 3, 0), (3, 4, 0) and (4, 1,
    // 0), where 0 is the apex. No face covers the base.
    for (std::uint32_t k = 1; k <= 4; ++k)
        faces.emplace_back(std::vector<std::uint32_t>{k, k % 4 + 1, 0}, Vector3f{0, 0, 0});
    util::Mesh mesh(name, vertices, faces);
    // The faces were created with zero normals as placeholders, so the normals have to be computed
    // before the mesh is used.
    util::mesh::updateFaceNormals(mesh);
    return mesh;
}

// Returns the output argument of multiply by value, so that products can be nested.
util::Matrixf product(const util::Matrixf& a, const util::Matrixf& b) {
    util::Matrixf out;
    util::Matrixf::multiply(out, a, b);
    return out;
}

util::Matrixf pivotOf(const Shape& shape) {
    util::Matrixf m;
    shape.getPivotTrafo(m);
    return m;
}

// T(scope translation) R(scope rotation) S(scope size).
util::Matrixf scopeOf(const Shape& shape) {
    util::Matrixf m = util::Matrixf::identity();
    util::Matrixf::translate(m, shape.scopeTranslation);
    util::Matrixf::rotateEuler(m, shape.scopeRotation);
    util::Matrixf s = util::Matrixf::identity();
    s.m[0] = shape.scopeSize.x;
    s.m[5] = shape.scopeSize.y;
    s.m[10] = shape.scopeSize.z;
    // The size acts first: with a scope size of (2, 3, 4) the cube corner (1, 1, 1) becomes (2, 3,
    // 4), and only then is it rotated and moved. In another order the size would stretch along the
    // wrong axes.
    return product(m, s);
}

// Keeps the part of the mesh on the side the quad's normal points to.
void cutByQuad(util::Mesh& mesh, const std::array<Vector3f, 4>& quad) {
    const std::vector<Vector3f> corners(quad.begin(), quad.end());
    float plane[4];
    // The order of the corners sets the direction of the normal, so listing a quad backwards would
    // keep the other side.
    util::computePolygonPlane(corners, plane);
    util::mesh::trimByPlane(mesh, plane[0], plane[1], plane[2], plane[3]);
}

// Works on a copy and drops the length, leaving the caller's vector as it was.
Vector3f normalized(Vector3f v) {
    float length = 0;
    Vector3f::normalizeGetLength(v, length);
    return v;
}

// Collects the selected shapes once, then adds the meshes each mask bit asks for to the render
// data. It holds a reference to that data and raw pointers to the shapes, so both must outlive it.
class Decorator {
public:
    Decorator(const ShapeTree& tree, QNShapeRenderData& data)
        : mData(data), mWorld(renderFrameTrafo(*tree.derivationContext, data.origin)) {
        // Stands in for a null id list, which is thereby treated as an empty one.
        static const std::vector<std::int32_t> none;
        CollectSelectedShapesVisitor visitor;
        tree.visitSelectedShapes(data.shapeIds != nullptr ? *data.shapeIds : none, visitor, mSelected);
    }

    void run() {
        // The bits are independent: a mask of 11, which is 1 + 2 + 8, draws scopes, pivots and
        // trim planes. Meshes are added in the order of the tests, so trim planes (8) come before
        // models (4).
        const std::int32_t mask = mData.matBitMask;
        if ((mask & 1) != 0)
            scopes();
        if ((mask & 2) != 0)
            pivots();
        if ((mask & 8) != 0) {
            for (const Shape* shape : mSelected)
                trimPlanes(*shape);
        }
        if ((mask & 4) != 0)
            models();
        if ((mask & 16) != 0)
            origin();
        if ((mask & 32) != 0)
            highlights();
    }

private:
    void add(const util::Mesh& mesh, const util::Material& material, const util::Matrixf& m) {
        mData.addRenderMesh(mesh, material, m);
    }

    void scopes() {
        const util::Mesh sx = axisMesh("sxMesh", {1, 0, 0});
        const util::Mesh sy = axisMesh("syMesh", {0, 1, 0});
        const util::Mesh sz = axisMesh("szMesh", {0, 0, 1});
        for (const Shape* shape : mSelected) {
            // The scope matrix scales the unit axes too, so each line runs the full length of its
            // scope edge.
            const util::Matrixf m = product(product(mWorld, pivotOf(*shape)), scopeOf(*shape));
            add(mOuterCube, mMaterials.scope, m);
            add(mInnerCube, mMaterials.scope, m);
            add(sx, mMaterials.pivotX, m);
            add(sy, mMaterials.pivotY, m);
            add(sz, mMaterials.pivotZ, m);
        }
    }

    void makePivotAxes() {
        // Built on first use and shared by pivots and origin; if both bits are set, the second
        // call returns here.
        if (!mPivotAxes.empty())
            return;
        const float l = mData.pivotSize;
        mPivotAxes.push_back(axisMesh("pxMesh", {l, 0, 0}));
        mPivotAxes.push_back(axisMesh("pyMesh", {0, l, 0}));
        mPivotAxes.push_back(axisMesh("pzMesh", {0, 0, l}));
    }

    void pivots() {
        makePivotAxes();
        for (const Shape* shape : mSelected) {
            // The scope matrix is left out, so the axes keep the length pivotSize whatever the
            // size of the scope.
            const util::Matrixf m = product(mWorld, pivotOf(*shape));
            add(mPivotAxes[0], mMaterials.pivotX, m);
            add(mPivotAxes[1], mMaterials.pivotY, m);
            add(mPivotAxes[2], mMaterials.pivotZ, m);
        }
    }

    void trimPlanes(const Shape& shape) {
        const auto& planes = shape.trimPlanes;
        const std::size_t count = planes.size();
        std::size_t start = 0;
        // Finds the first unlimited plane to start from, because a limited plane follows the
        // decision made for the unlimited one before it. The list is treated as a ring, so limited
        // planes at its front belong to the last unlimited plane at its end.
        while (start < count && planes[start]->isLimited)
            ++start;
        bool flag = false;
        // When all planes are limited there is none to follow, so they are all drawn if both trim
        // directions are active, and otherwise none is.
        if (start == count && shape.trimHorizontal)
            flag = shape.trimVertical;
        for (std::size_t k = 0; k < count; ++k) {
            // With four planes and start 1 the order is 1, 2, 3, 0; with start 4, when all are
            // limited, it is 0, 1, 2, 3. An empty list never enters the loop, so the remainder is
            // not taken by zero.
            const util::TrimPlane& plane = *planes[(start + k) % count];
            if (plane.isLimited) {
                if (flag)
                    drawTrimPlane(shape, plane);
                continue;
            }
            // An unlimited plane is drawn if trimming is active for its direction, and the outcome
            // is kept for the limited planes that follow.
            if ((shape.trimHorizontal && plane.isHorizontal) || (shape.trimVertical && plane.isVertical)) {
                drawTrimPlane(shape, plane);
                flag = true;
            } else {
                flag = false;
            }
        }
    }

    // Works on a copy of the plane transformed by m, so the shape's own plane is not changed. The
    // copy is cut down to a rectangle around the edge from pointA to pointB and added with two
    // materials.
    void drawTrimPlane(const Shape& shape, const util::TrimPlane& plane) {
        const util::Matrixf m = product(mWorld, pivotOf(shape));
        util::TrimPlane t(plane, m);
        // Must run before the normal is read below, since the copy now lies in another frame.
        util::mesh::updateFaceNormals(t);
        const float w = mData.trimPlanesSize;
        const Vector3f e1 = t.pointA;
        const Vector3f e2 = t.pointB;
        const Vector3f d = normalized(e2 - e1);
        // A plane without faces has no normal to offer, so the y axis is used instead.
        const Vector3f n = t.faces.empty() ? Vector3f{0, 1, 0} : t.faces.front().normal;
        Vector3f b;
        // The cross product gives the direction at right angles to the edge within the plane, so b
        // and d together span it.
        Vector3f::cross(b, d, n);
        b = normalized(b);
        const Vector3f wb = b * w;
        const Vector3f wd = d * w;
        // The four cuts leave at most w on both sides of the edge and w beyond each end: an edge
        // of length 10 with w = 2 gives a rectangle of 14 by 4. Each quad stands upright on the
        // plane along n, and its corners are ordered so that its normal points inward. Swapping
        // two corners could discard the middle instead.
        cutByQuad(t, {e1 + wb + n, e2 + wb + n, e2 + wb, e1 + wb});
        cutByQuad(t, {e1 - wb, e2 - wb, e2 - wb + n, e1 - wb + n});
        cutByQuad(t, {e1 - wd + n, e1 - wd + b + n, e1 - wd + b, e1 - wd});
        cutByQuad(t, {e2 + wd, e2 + wd + b, e2 + wd + b + n, e2 + wd + n});
        // The mesh already has its final coordinates, so passing m here would apply the transform
        // twice.
        add(t, mMaterials.trimPlane, util::Matrixf::identity());
        add(t, mMaterials.trimPlaneBorder, util::Matrixf::identity());
    }

    void models() {
        // One cache serves all shapes of this run, so it is created outside the loop.
        RenderMaterialCache cache;
        for (const Shape* shape : mSelected) {
            const util::GeometryPtr geometry = shape->geometry;
            if (!geometry)
                continue;
            const util::Matrixf m = modelTrafo(*shape, *geometry);
            for (std::size_t i = 0; i < geometry->getMeshCount(); ++i) {
                const util::Mesh& mesh = geometry->getMesh(i);
                // Meshes without faces are left out, as there is nothing in them to draw.
                if (!mesh.faces.empty())
                    add(mesh, makeRenderMaterial(mesh, shape->material, cache, false), m);
            }
        }
    }

    // Does not look at the selection, so the axes and arrow heads are added once even when no
    // shape is selected. The lines use the pivot materials and the arrow heads the origin ones.
    void origin() {
        makePivotAxes();
        const float l = mData.pivotSize;
        add(mPivotAxes[0], mMaterials.pivotX, mWorld);
        add(mPivotAxes[1], mMaterials.pivotY, mWorld);
        add(mPivotAxes[2], mMaterials.pivotZ, mWorld);
        // The apex lies at the same length l as the end of the axis line, so the arrow head sits
        // on its tip.
        add(arrowMesh("oxMesh", 0, l), mMaterials.originX, mWorld);
        add(arrowMesh("oyMesh", 1, l), mMaterials.originY, mWorld);
        add(arrowMesh("ozMesh", 2, l), mMaterials.originZ, mWorld);
    }

    // Adds the same meshes with the same matrix as models, but with the highlight material in
    // place of the shape's own.
    void highlights() {
        for (const Shape* shape : mSelected) {
            const util::GeometryPtr geometry = shape->geometry;
            if (!geometry)
                continue;
            const util::Matrixf m = modelTrafo(*shape, *geometry);
            for (std::size_t i = 0; i < geometry->getMeshCount(); ++i) {
                const util::Mesh& mesh = geometry->getMesh(i);
                if (!mesh.faces.empty())
                    add(mesh, mMaterials.localEditsBorder, m);
            }
        }
    }

    // W x P x Sc x F.
    util::Matrixf modelTrafo(const Shape& shape, const util::Geometry& geometry) const {
        // The factors act from right to left: the geometry's fit transform first, then scope,
        // pivot and world.
        return product(product(product(mWorld, pivotOf(shape)), scopeOf(shape)), geometry.getFitTrafo());
    }

    QNShapeRenderData& mData;
    const util::Matrixf mWorld;
    std::vector<Shape*> mSelected;
    const DecorationMaterials mMaterials;
    // Coordinate 0 moves to -0.00005 and 1 to 1.00005, while the inner cube goes to 0.00005 and
    // 0.99995. The two thus lie just outside and just inside the scope, and neither coincides with
    // faces on its boundary.
    const util::Mesh mOuterCube = scopeCube("outerscopemesh", 1.0001f, -0.00005f);
    const util::Mesh mInnerCube = scopeCube("innerscopemesh", 0.9999f, 0.00005f);
    // Stays empty until makePivotAxes runs, which takes an empty list to mean not yet built; the
    // order is x, y, z.
    std::vector<util::Mesh> mPivotAxes;
};

} // namespace

// The decorator lives only for this call, so its shape pointers are gone before the tree can be.
void addShapesToRenderer(const ShapeTree& tree, QNShapeRenderData& data) {
    Decorator decorator(tree, data);
    decorator.run();
}

} // namespace core
