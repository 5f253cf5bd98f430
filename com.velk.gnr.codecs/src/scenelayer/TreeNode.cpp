#include "scenelayer/TreeNode.h"

#include "scenelayer/BinaryTexture.h"
#include "scenelayer/FeatureData.h"
#include "scenelayer/I3sMesh.h"
#include "scenelayer/MaterialDefinition.h"
#include "scenelayer/Store.h"

#include "util/OrientedBoundingBox.h"

#include <algorithm>
#include <vector>

namespace i3s {

util::OBB<double> fitOBB(const double* points, std::int32_t count) {
    const util::OrientedBoundingBox box = util::computeOrientedBoundingBox(points, count);
    std::array<double, 16> m{};
    std::array<double, 3> corner = box.center;
    for (int i = 0; i < 3; ++i)
        for (int a = 0; a < 3; ++a) {
            m[4 * i + a] = 2.0 * box.halfExtents[i] * box.axes[i][a];
            corner[a] -= box.halfExtents[i] * box.axes[i][a];
        }
    m[12] = corner[0];
    m[13] = corner[1];
    m[14] = corner[2];
    m[15] = 1.0;
    return util::OBB<double>(m);
}

TreeNode::TreeNode(Store* owningStore) : store(owningStore), obb(std::array<double, 16>{}) {}

TreeNode::~TreeNode() = default;

std::wstring TreeNode::getFolder() const {
    return store->getLayerFolder() + L"nodes/" + std::to_wstring(id) + L"/";
}

void TreeNode::serialize(JsonWriter&, Writer& writer, StatisticsList&) {
    if (featureData)
        featureData->write(writer);
    if (sharedResource && sharedResource->material)
        sharedResource->write(writer);
}

void TreeNode::setContent(const NodeMeshEntry& entry) {
    I3sMesh& mesh = *entry.mesh;
    mesh.owner = this;
    if (entry.material)
        entry.material->node = this;
    if (!mesh.boundsComputed) {
        std::vector<double> coords;
        mesh.appendVertexCoords(coords);
        mesh.bounds.reset();
        for (std::size_t i = 0; i + 2 < coords.size(); i += 3)
            mesh.bounds.add(coords[i], coords[i + 1], coords[i + 2]);
        mesh.boundsComputed = true;
    }
    box.add(mesh.bounds);
    attributes = entry.attributes;
    featureData = std::make_shared<FeatureData>(this, entry.mesh);
    if (!sharedResource)
        sharedResource = std::make_shared<SharedResource>(this);
    sharedResource->material = entry.material;
}

const util::OBB<double>& TreeNode::getOBB() {
    if (!obbValid) {
        std::vector<double> points;
        if (featureData)
            featureData->mesh->appendVertexCoords(points);
        obb = fitOBB(points.data(), static_cast<std::int32_t>(points.size() / 3));
        obbValid = true;
    }
    return obb;
}

double TreeNode::getGeometricError() const {
    const double own = featureData ? featureData->error / 45.0 : 0.0;
    return std::max(own, minError);
}

double TreeNode::getTextureError() {
    if (textureError != -1.0)
        return textureError;
    textureError = 0.0;
    if (!sharedResource || !sharedResource->material)
        return textureError;
    MaterialDefinition& material = *sharedResource->material;
    material.ensureTexture();
    std::uint32_t w = 0;
    std::uint32_t h = 0;
    for (int type = 0; type < 4; ++type) {
        const auto size = material.texture->getChannelSize(type);
        w = std::max(w, size.first);
        h = std::max(h, size.second);
    }
    if ((w != 0 || h != 0) && featureData)
        textureError = featureData->mesh->meanTextureScale(material.texture->getRegionMap(), {w, h});
    return textureError;
}

} // namespace i3s
