/*
 * Selects faces of the current shape by component selector, to measure them, detect them or cut
 * the geometry down to them. Both queries go through collectComponents, which copies the meshes in
 * scope units, extracts components and sets their normals before matches is asked. keepFaces tests
 * the border and inside flags instead and writes the result back into the shape. Components point
 * into the mesh list, so the two lists must live side by side.
 */
#include "operations/component/FaceFilters.h"

#include "operations/OperationSupport.h"

#include "util/Geometry.h"
#include "util/PolygonMath.h"
#include "util/base/StringConversion.h"

#include <memory>
#include <string>

namespace core::ops {

namespace {

std::wstring ruleMessage(OperationContext& context, const char* before, const char* after) {
    return util::fromOSNarrow(std::string(before) + context.ruleName() + after);
}

// Face areas less their holes, with the hole map of the last mesh asked for kept.
class FaceAreas {
public:
    // A face with under three corners counts as zero; a component with its own polygon keeps its
    // full area, since holes are looked up by the mesh's face index.
    double of(const SingleComponent& component) {
        const util::Mesh& mesh = component.mesh();
        const util::Mesh::Polygon& face = component.getPolygon();
        if (face.indices.size() < 3)
            return 0.0;
        double area = util::computePolygonArea(mesh.vertices, face.indices, face.normal);
        if (mesh.holes.empty() || component.hasOwnPolygon())
            return area;
        // The map is rebuilt only when the mesh address changes, so components that follow each
        // other by mesh share one build.
        if (mMesh != &mesh) {
            mHoleMap = std::make_unique<util::Mesh::HoleMap>(mesh.holes);
            mMesh = &mesh;
        }
        if (const std::vector<std::uint32_t>* holes = mHoleMap->getHoles(component.index())) {
            for (std::uint32_t h : *holes) {
                if (h < mesh.faces.size())
                    area -= util::computePolygonArea(mesh.vertices, mesh.faces[h].indices, mesh.faces[h].normal);
            }
        }
        return area;
    }

private:
    const util::Mesh* mMesh = nullptr;
    std::unique_ptr<util::Mesh::HoleMap> mHoleMap;
};

} // namespace

void collectComponents(OperationContext& context, std::int32_t selector, ComponentList& components, MeshList& meshes,
                       bool withPrimitives) {
    // Old components may point into the meshes replaced below, so they go first.
    components.clear();
    const Shape& shape = currentShape(context, "collectComponents");
    getScopeMetricMeshes(shape, meshes);
    for (const auto& mesh : meshes)
        extractFaceComponents(*mesh, components, false, withPrimitives);
    setComponentNormals(components, shape, context.objectRotation(), comp::usesObjectNormal(selector),
                        comp::usesWorldNormal(selector));
}

double getSelectedArea(OperationContext& context, std::int32_t selector) {
    ComponentList components;
    MeshList meshes;
    collectComponents(context, selector, components, meshes, false);
    double sum = 0.0;
    FaceAreas areas;
    for (const auto& component : components) {
        if (component->matches(context, selector))
            sum += areas.of(static_cast<const SingleComponent&>(*component));
    }
    return sum;
}

bool hasSelectedComponent(OperationContext& context, std::int32_t selector) {
    ComponentList components;
    MeshList meshes;
    // Primitives are included here, unlike in getSelectedArea, so a selected line or point is
    // enough for true.
    collectComponents(context, selector, components, meshes, true);
    for (const auto& component : components) {
        if (component->matches(context, selector))
            return true;
    }
    return false;
}

bool keepFaces(OperationContext& context, std::int32_t selector) {
    Shape& shape = currentShape(context, "keepFaces");
    // Tested before the selector, so even ALL gives false for an empty geometry.
    if (!hasPrimitives(shape.geometry.get()))
        return false;
    if (selector == comp::ALL)
        return true;
    if (selector != comp::BORDER && selector != comp::INSIDE) {
        context.addSRLError(ruleMessage(context, "Rule '", "' : internal error in keepFaces, unknown selector."));
        return false;
    }
    MeshList meshes;
    getScopeMetricMeshes(shape, meshes);
    ComponentList components;
    for (const auto& mesh : meshes)
        extractFaceComponents(*mesh, components, true, false);
    const std::uint32_t flag = selector == comp::BORDER ? COMPONENT_BORDER : COMPONENT_INSIDE;
    ComponentList kept;
    for (auto& component : components) {
        if ((component->flags & flag) != 0)
            kept.push_back(std::move(component));
    }
    // The shape has not been written to yet, so returning here leaves it as it was.
    if (kept.empty()) {
        context.addSRLWarning(ruleMessage(context, "Rule '", "' : no face selected, ignoring operation."));
        return false;
    }
    MeshList merged;
    mergeComponentsToMeshes(merged, kept);
    util::GeometryPtr geometry(new util::Geometry("from comp split", std::move(merged)));
    const std::array<float, 6> box = geometry->getBoundingBox();
    shape.setGeometry(std::move(geometry));
    // The merged vertices are in scope units, so their box becomes the new scope: x from 2 to 5
    // gives width 3 and an origin moved by 2. An inverted box leaves the scope alone.
    if (box[0] <= box[3]) {
        shape.scopeSize = util::Vector3f{box[3] - box[0], box[4] - box[1], box[5] - box[2]};
        shape.translateScope(util::Vector3f{box[0], box[1], box[2]});
    }
    return true;
}

} // namespace core::ops
