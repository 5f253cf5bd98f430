#pragma once

// Writes generated models, and on request the initial shapes, as shape-buffer records: one
// output block per record. Per initial shape its layer (the "/enc/layerUID" attribute among
// "layerUID") selects whether the initial shape is written (polygon or multipatch, block
// "-1_initialshape"), whether the model is written, and whether the model is one feature
// ("-1_model") or one feature per leaf ("<leaf id>_model"). A feature's multipatch, polyline and
// point records share its block name; the multipatch embeds the diffuse textures as
// JPEG-with-alpha data (JPEGEncoderCache).

#include "EncoderFactorySingleton.h"
#include "common/EncoderBase.h"
#include "shapebuffer/ShapeBufferOptionsValidator.h"
#include "shapebuffer/ShapeBufferWriters.h"
#include "shapebuffer/TextureEncoderCache.h"

#include "gnrx/EncodePreparator.h"
#include "gnrx/NamePreparator.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace gnrx {
class Reports;
}

class ShapeBufferEncoder : public EncoderBase<ShapeBufferEncoder> {
public:
    // Status 20 when the JPEG-with-alpha encoder has no info.
    ShapeBufferEncoder(const std::wstring& id, const gnr::AttributeMap* options, gnr::Callbacks* callbacks);
    ~ShapeBufferEncoder() override;

    void init(gnrx::GenerateContext& context) override;
    void encode(gnrx::GenerateContext& context, std::size_t initialShapeIndex) override;
    void finish(gnrx::GenerateContext& context) override;

    // The layer's settings; an index beyond a list takes the layer default (models on, no
    // initial shape, one feature per shape).
    struct LayerSettings {
        bool generateModels = true;
        int encodeInitialShapes = 0; // 0, 51 polygon, 54 multipatch
        int featureGranularity = 0;  // 0 per shape, 1 per leaf
    };
    LayerSettings layerSettings(std::size_t layer) const;

private:
    void writeFeature(gnrx::GenerateContext& context, std::size_t initialShapeIndex, std::int64_t featureId,
                      const std::shared_ptr<gnrx::Reports>& reports);
    void writeInitialShape(std::size_t initialShapeIndex, int recordType);
    bool fetch(std::vector<gnrx::EncodePreparator::FinalizedInstance>& instances,
               std::vector<shapebuffer::InstanceGeometry>& geometries);
    void writeBlock(const std::wstring& name, std::size_t initialShapeIndex, const shapebuffer::WrittenRecord& record);

    gnrx::EncodePreparator::PreparationFlags mFlags;
    gnrx::DefaultNamePreparator mNamePreparator;
    gnrx::NamePreparator::NamespaceInfoPtr mNamespace1;
    gnrx::NamePreparator::NamespaceInfoPtr mNamespace2;
    std::shared_ptr<gnrx::EncodePreparator> mPreparator;
    std::unique_ptr<shapebuffer::JPEGEncoderCache> mTextures;
    double mScale = 1.0;
    std::vector<std::wstring> mLayerUIDs;
    std::vector<bool> mGenerateModels;
    std::vector<int> mEncodeInitialShapes;
    std::vector<int> mFeatureGranularity;
    int mEmitReports = 2;
    bool mWriteLog = false;
};

class ShapeBufferEncoderFactory
    : public EncoderFactorySingleton<ShapeBufferEncoderFactory, ShapeBufferEncoder, ShapeBufferOptionsValidator> {
public:
    using EncoderFactorySingleton::EncoderFactorySingleton;
};

namespace shapebuffer {
// Registration row 22: a new factory on every call.
gnrx::ExtensionFactory* makeEncoderFactory();
} // namespace shapebuffer
