#include "scenelayer/FeatureData.h"

#include "scenelayer/BinaryTexture.h"
#include "scenelayer/I3sMesh.h"
#include "scenelayer/MaterialDefinition.h"
#include "scenelayer/Store.h"
#include "scenelayer/TreeNode.h"

#include "common/JsonWriter.h"

namespace i3s {

FeatureData::~FeatureData() = default;

std::wstring FeatureData::getFolder() const {
    return owner->getFolder() + L"features/";
}

void FeatureData::serialize(JsonWriter& json, Writer& writer, StatisticsList&) {
    Store& store = *owner->store;
    json.StartObject();
    json.String("featureData").StartArray();
    const std::vector<std::uint64_t> ids = mesh->getFeatureIds();
    const auto faceRanges = mesh->getFeatureFaceRanges();
    for (std::size_t i = 0; i < ids.size(); ++i) {
        const std::uint64_t id = ids[i];
        const gnrx::BoundingBox scene = mesh->getFeatureSceneBox(id);
        const gnrx::BoundingBox layer = mesh->getFeatureLayerBox(id);
        const double mbb[6] = {layer.getMin()[0], layer.getMin()[1], scene.getMin()[1],
                               layer.getMax()[0], layer.getMax()[1], scene.getMax()[1]};
        json.StartObject();
        json.String("id").Uint64(id);
        json.String("position").StartArray();
        for (int k = 0; k < 3; ++k)
            json.Double((mbb[k] + mbb[k + 3]) / 2.0);
        json.EndArray();
        json.String("pivotOffset").StartArray().Double(0.0).Double(0.0).Double(0.0).EndArray();
        json.String("mbb").StartArray();
        for (const double v : mbb)
            json.Double(v);
        json.EndArray();
        json.String("layer").String(store.getLayerName().c_str(),
                                    static_cast<std::uint32_t>(store.getLayerName().size()));
        if (owner->attributes)
            store.getAttributeManager().writeFeatureAttributes(*owner->attributes, id, json);
        const auto [first, last] = faceRanges[i];
        json.String("geometries").StartArray().StartObject();
        json.String("id").Uint64(store.takeGeometryId());
        json.String("type").String("GeometryReference");
        json.String("params").StartObject();
        json.String("$ref").String("/geometryData/1");
        json.String("faceRange").StartArray().Uint(first).Uint(last).EndArray();
        json.EndObject();
        json.EndObject().EndArray();
        json.EndObject();
    }
    json.EndArray();
    json.String("geometryData").StartArray().StartObject();
    json.String("id").Uint(1);
    json.String("type").String("ArrayBufferView");
    json.String("params").StartObject();
    mesh->writeGeometryParams(json);
    json.EndObject();
    json.EndObject();

    // The buffer needs the atlas regions of the node's material.
    static const RegionMap NO_REGIONS;
    const RegionMap* regions = &NO_REGIONS;
    if (owner->sharedResource && owner->sharedResource->material) {
        MaterialDefinition& material = *owner->sharedResource->material;
        material.ensureTexture();
        regions = &material.texture->getRegionMap();
    }
    mesh->writeGeometryBuffer(writer, *regions);

    json.EndArray();
    json.EndObject();
}

} // namespace i3s
