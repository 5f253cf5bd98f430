// The box geometry of gnrx::DebugUtils: it needs the core-to-extension conversion, so it lives
// with the runtime's geometry rather than with the text forms.
#include "extgeometry/GeometryImpl.h"

#include "gnrx/BoundingBox.h"
#include "gnrx/DebugUtils.h"

#include "util/BuiltinMeshes.h"
#include "util/Geometry.h"
#include "util/base/StringConversion.h"

#include <memory>

namespace gnrx::DebugUtils {

std::shared_ptr<Geometry> toGeometry(const BoundingBox& box, const std::wstring& name) {
    const std::vector<double>& min = box.getMin();
    const std::vector<double>& max = box.getMax();
    double offset[3] = {0, 0, 0};
    float size[3] = {0, 0, 0};
    for (std::size_t axis = 0; axis < 3 && axis < min.size() && axis < max.size(); ++axis) {
        offset[axis] = min[axis];
        size[axis] = static_cast<float>(max[axis] - min[axis]);
    }

    auto mesh = std::make_unique<util::CubeMeshNoTex>("BoundingBoxMesh");
    for (util::Vector3f& v : mesh->vertices) {
        v.x *= size[0];
        v.y *= size[1];
        v.z *= size[2];
    }
    mesh->resetCache();

    const std::string geometryName = name.empty() ? std::string("BoundingBoxAsset") : util::toUTF8FromUTF16(name);
    const util::GeometryPtr core(new util::Geometry(geometryName, std::move(mesh)));
    return core::GeometryImpl::createFromCoreGeometry(core, core::TextureRegions(1), offset, nullptr);
}

} // namespace gnrx::DebugUtils
