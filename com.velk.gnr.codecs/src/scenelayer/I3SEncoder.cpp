/*
 * Encodes each initial shape into a node content, collects the contents in the stores of their
 * layers and writes the layers at the end. init reads the options and creates the layers, encode
 * picks a layer and fills one content from the leaf shapes, and finish writes the layers marked as
 * having content. The context carries the shared state between these calls, so init has to come
 * first. Layers leave through a package or folder writer, wrapped in a gzip writer when
 * compression is on.
 */
#include "scenelayer/I3SEncoder.h"

#include "scenelayer/FileSystemWriter.h"
#include "scenelayer/GZipWriter.h"
#include "scenelayer/GeometryFillers.h"
#include "scenelayer/I3SEncoderContext.h"
#include "scenelayer/I3SEncoderInfo.h"
#include "scenelayer/I3SOptions.h"
#include "scenelayer/Layer.h"
#include "scenelayer/MergeableNodeContent.h"
#include "scenelayer/PackageWriter.h"
#include "scenelayer/Store.h"
#include "scenelayer/StoreTree.h"

#include "common/EncodeFailure.h"
#include "common/LeafShapes.h"
#include "common/OutputCallbacksCast.h"

#include "gnrx/GenerateContext.h"
#include "gnrx/InitialShape.h"
#include "gnrx/ShapeIterator.h"
#include "gnrx/StatusException.h"

#include "util/base/StringConversion.h"

#include <filesystem>
#include <string>
#include <system_error>

namespace {

constexpr std::uint32_t FILE_NAME_ENTITY = 5;

// Whether the file system reports any kind of entry at the path (a dangling link too).
bool targetExists(const std::filesystem::path& path) {
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::symlink_status(path, error);
    return !error && status.type() != std::filesystem::file_type::not_found &&
           status.type() != std::filesystem::file_type::none;
}

// Takes over the writer. close is part of the writing: a gzip writer with threads may still hold
// members then, hands them over in that call and lets failures of the wrapped writer out of it.
void writeLayer(i3s::Layer& layer, std::unique_ptr<i3s::Writer> writer, bool compress) {
    // Members are gzipped (and textures encoded) on worker threads and written in order here.
    if (compress)
        writer = std::make_unique<i3s::GZipWriter>(std::move(writer), i3s::gzipWriterThreads());
    writer->open();
    layer.write(*writer);
    writer->close();
}

} // namespace

I3SEncoder::I3SEncoder(const std::wstring& id, const gnr::AttributeMap* options, gnr::Callbacks* callbacks)
    : EncoderBase<I3SEncoder>(id, options, callbacks), mContext(std::make_unique<I3SEncoderContext>()) {}

I3SEncoder::~I3SEncoder() {
    mContext.reset();
}

void I3SEncoder::init(gnrx::GenerateContext&) {
    I3SEncoderContext& c = *mContext;
    c.callbacks = common::toSimpleOutputCallbacks(getCallbacks());
    // The options come before the coordinate system, because creating that also creates the layers
    // from the names, UIDs and depth read here.
    c.readOptions(getOptions());
    mErrorFallback = i3s::I3SOptions::read(getOptions()).errorFallback;
    c.createCoordinateSystem(getOptions(), c.callbacks);
    c.preparationFlags.cleanupVertexNormals(true)
        .cleanupUVs(true)
        .instancing(true)
        .triangulate(true)
        .meshMerging(gnrx::MeshMerging::NONE)
        .mergeVertices(true)
        .processVertexNormals(gnrx::VertexNormalProcessor::SET_MISSING);
}

void I3SEncoder::encode(gnrx::GenerateContext& context, std::size_t initialShapeIndex) {
    I3SEncoderContext& c = *mContext;
    // init leaves at least one layer, with or without layers in the options, so an empty list
    // means that it has not run.
    if (c.layers.empty())
        throw gnrx::StatusException(gnr::STATUS_NOT_INITIALIZED, "I3SEncoder::encode before init");
    const gnrx::InitialShape& initialShape = common::requireInitialShape(context, initialShapeIndex);
    const LayerSelection selection = c.resolveLayer(initialShape);
    InitialShapeRecord record;
    record.index = initialShapeIndex;
    if (const wchar_t* name = initialShape.getName())
        record.name = name;
    record.attributes = initialShape.getAttributeMap();
    i3s::Layer& layer = *c.layers[selection.layerIndex];

    gnr::Cache* cache = const_cast<gnr::Cache*>(context.getCache());
    const auto content = std::make_shared<MergeableNodeContent>(cache, c, selection.backfaceCulling, layer);
    std::unique_ptr<GeometryFiller> filler;
    // FEATURE_PER_SHAPE alone selects one feature per initial shape; other values give one per
    // leaf. Either branch moves the record away, so code below must use initialShape instead.
    if (selection.featureGranularity != i3s::FEATURE_PER_SHAPE)
        filler =
            std::make_unique<PerLeafShapeGeometryFiller>(content, std::move(record), context, selection.emitReports);
    else
        filler =
            std::make_unique<PerInitialShapeGeometryFiller>(content, std::move(record), context, selection.emitReports);

    // The iterator is created inside the try block, so a failure to generate the model is handled
    // like a failure in a leaf or in the reports.
    try {
        const std::shared_ptr<gnrx::LeafIterator> leaves = gnrx::LeafIterator::create(context, initialShapeIndex);
        for (auto shape = leaves->getNext(); shape; shape = leaves->getNext())
            filler->addShape(shape);
        filler->finishInitialShape(initialShapeIndex);
    } catch (...) {
        if (!mErrorFallback)
            throw;
        // Runs before the exception is reported. If the fallback throws too, that exception leaves
        // encode and the content does not reach the store.
        filler->addFallback(initialShape);
        common::reportEncodeException("I3SEncoder::encode", initialShapeIndex, getCallbacks());
    }

    // A content without features is dropped here and leaves the layer's flag as it was, so a layer
    // that receives nothing else is skipped by finish.
    if (content->hasFeatures()) {
        i3s::Store& store = *layer.getStore();
        content->setStore(&store);
        store.getTree().addContent(content);
        c.layerHasContent[selection.layerIndex] = true;
        store.getAttributeManager().addAttributes(content->getReportTypes());
    }
}

void I3SEncoder::finish(gnrx::GenerateContext&) {
    I3SEncoderContext& c = *mContext;
    for (std::size_t i = 0; i < c.layers.size(); ++i) {
        // A layer without content, also one whose feature ids were taken by a shape that failed
        // before its content reached the store, writes nothing.
        if (!c.layerHasContent[i])
            continue;
        if (c.writePackage)
            writeLayerPackage(*c.layers[i], i);
        else
            writeLayerFolder(*c.layers[i], i);
    }
}

// With the base name "city", layer 1 named "Trees" becomes "city_1_Trees.slpk" before
// legalisation; with layers ignored it is "city.slpk".
void I3SEncoder::writeLayerPackage(i3s::Layer& layer, std::size_t layerIndex) {
    I3SEncoderContext& c = *mContext;
    std::wstring name = c.baseName;
    if (!c.ignoreLayers)
        name += L"_" + std::to_wstring(layerIndex) + L"_" + util::toUTF16FromUTF8(layer.getName());
    name += L".slpk";
    // The extension is already attached, so the complete file name is legalised and made unique.
    // The shared file namespace keeps two layers of this encoder from getting the same name.
    name = c.namePreparator.legalizedAndUniquified(name, FILE_NAME_ENTITY, c.fileNamespace);
    // Tested with the final name, since an earlier form might differ from the file that would be
    // written. The output path serves this test only; the writer gets the bare name and the
    // callbacks.
    if (c.skipExisting && targetExists(std::filesystem::path(util::toOSNarrow(c.outputPath)) / util::toOSNarrow(name)))
        return;
    writeLayer(layer, std::make_unique<i3s::PackageWriter>(name, c.callbacks, c.writeLog), c.compress);
}

// For the base name "city" and layer 0 the folder is "city/layers/0/". The index keeps layers with
// equal names apart, and the option to skip existing files is not consulted.
void I3SEncoder::writeLayerFolder(i3s::Layer& layer, std::size_t layerIndex) {
    I3SEncoderContext& c = *mContext;
    const std::wstring folder = c.baseName + L"/layers/" + std::to_wstring(layerIndex) + L"/";
    writeLayer(layer, std::make_unique<i3s::FileSystemWriter>(folder, c.callbacks, c.writeLog), c.compress);
}

namespace i3s {

gnrx::ExtensionFactory* makeEncoderFactory() {
    return I3SEncoderFactory::make<&common::createI3SEncoderInfo>();
}

} // namespace i3s
