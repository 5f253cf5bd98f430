/*
 * Writes the shapes generated from an initial shape as shape buffer records through the output
 * callbacks. init reads the options and creates the preparator, and must run before encode. encode
 * picks the settings of the layer, optionally writes the initial shape itself, then feeds the leaf
 * shapes to the preparator and calls writeFeature per leaf or once for all of them. Both write
 * paths collect the prepared geometry through fetch, build complete records and pass each
 * non-empty one to writeBlock. The preparator is shared by all these steps, so the order of adding
 * and fetching decides what ends up in which record.
 */
#include "shapebuffer/ShapeBufferEncoder.h"

#include "common/EncoderOptions.h"
#include "common/EncoderUtils.h"
#include "common/OutputCallbacksCast.h"
#include "shapebuffer/ShapeBufferEncoderInfo.h"
#include "shapebuffer/ShapeBufferOptions.h"

#include "gnr/InitialShape.h"
#include "gnrx/GenerateContext.h"
#include "gnrx/Geometry.h"
#include "gnrx/InitialShape.h"
#include "gnrx/LogFormatter.h"
#include "gnrx/ReportingStrategy.h"
#include "gnrx/ReportsAccumulator.h"
#include "gnrx/Shape.h"
#include "gnrx/ShapeIterator.h"
#include "gnrx/StatusException.h"

#include <string>

namespace {

constexpr int EMIT_NONE = 0;
constexpr int EMIT_SUM_ONLY = 1;
constexpr int FEATURE_PER_SHAPE = 0;
constexpr int FEATURE_PER_LEAF = 1;
constexpr int RECORD_POLYGON = 51;
constexpr int RECORD_MULTIPATCH = 54;

// Gives one id per value, in the same order, so that a layer number can index the result. A value
// the enumeration does not know becomes 0 instead of being dropped, which means no initial shape
// output in one list and one feature per shape in the other.
std::vector<int> enumIds(const std::vector<std::wstring>& values, const gnrx::StringEnum& enumeration) {
    std::vector<int> ids;
    ids.reserve(values.size());
    for (const std::wstring& v : values) {
        const int id = enumeration.getIdByValue(v);
        ids.push_back(id < 0 ? 0 : id);
    }
    return ids;
}

} // namespace

ShapeBufferEncoder::ShapeBufferEncoder(const std::wstring& id, const gnr::AttributeMap* options,
                                       gnr::Callbacks* callbacks)
    : EncoderBase<ShapeBufferEncoder>(id, options, callbacks), mNamePreparator(L"_", L"_") {
    const shapebuffer::ShapeBufferOptions o = shapebuffer::ShapeBufferOptions::read(options);
    // Set once here and passed by fetch with each request for finalized instances. Only
    // triangulation and the handling of holes depend on the options.
    mFlags.instancing(false)
        .meshMerging(gnrx::MeshMerging::MERGE_BY_MATERIAL)
        .triangulate(o.triangulateMeshes)
        .processHoles(static_cast<gnrx::HoleProcessor::Action>(common::getFacesWithHolesOption(options)))
        .mergeVertices(true)
        .processVertexNormals(gnrx::VertexNormalProcessor::SET_MISSING)
        .cleanupVertexNormals(true)
        .cleanupUVs(true)
        .cutoutTextures(true)
        .atlasAddWrapBorder(false);
    mTextures = std::make_unique<shapebuffer::JPEGEncoderCache>(options);
}

ShapeBufferEncoder::~ShapeBufferEncoder() = default;

void ShapeBufferEncoder::init(gnrx::GenerateContext&) {
    const shapebuffer::ShapeBufferOptions o = shapebuffer::ShapeBufferOptions::read(getOptions());
    mLayerUIDs = o.layerUID;
    mGenerateModels = o.generateModels;
    mEncodeInitialShapes = enumIds(o.encodeInitialShapes, shapebuffer::getEncodeInitialShapesEnum());
    mFeatureGranularity = enumIds(o.featureGranularity, shapebuffer::getFeatureGranularityEnum());
    mEmitReports = o.emitReports;
    mWriteLog = o.writeLog;
    mScale = o.globalScalingFactor;
    // The delimiter is set before the namespaces and the preparator are created from
    // mNamePreparator.
    mNamePreparator.setDelimiter(o.shapeNameDelimiter);
    mNamespace1 = mNamePreparator.newNamespace();
    mNamespace2 = mNamePreparator.newNamespace();
    mPreparator = gnrx::EncodePreparator::create(true, mNamePreparator, mNamespace2, mNamespace1, nullptr);
}

void ShapeBufferEncoder::finish(gnrx::GenerateContext&) {}

// The option lists may differ in length. A list too short for the layer leaves the default of
// LayerSettings in place: with two entries in a list, layer 2 keeps the default for that setting.
ShapeBufferEncoder::LayerSettings ShapeBufferEncoder::layerSettings(std::size_t layer) const {
    LayerSettings s;
    if (layer < mGenerateModels.size())
        s.generateModels = mGenerateModels[layer];
    if (layer < mEncodeInitialShapes.size())
        s.encodeInitialShapes = mEncodeInitialShapes[layer];
    if (layer < mFeatureGranularity.size())
        s.featureGranularity = mFeatureGranularity[layer];
    return s;
}

void ShapeBufferEncoder::encode(gnrx::GenerateContext& context, std::size_t initialShapeIndex) {
    common::toSimpleOutputCallbacks(getCallbacks());
    if (!mPreparator)
        throw gnrx::StatusException(gnr::STATUS_NOT_INITIALIZED, "ShapeBufferEncoder::encode before init");
    const gnrx::InitialShape* initialShape = context.getInitialShape(initialShapeIndex);
    if (initialShape == nullptr)
        throw gnrx::StatusException(gnr::STATUS_ILLEGAL_VALUE, "no initial shape at this index");
    gnr::Cache* cache = const_cast<gnr::Cache*>(context.getCache());

    std::wstring layerUID;
    // A missing or unreadable attribute is no error; layerUID then keeps its initial value and
    // goes through the same search.
    if (const gnr::AttributeMap* attributes = initialShape->getAttributeMap()) {
        const std::wstring& key = common::getLayerUIDAttributeKey();
        gnr::Status status = gnr::STATUS_OK;
        const wchar_t* value = attributes->getString(key.c_str(), &status);
        if (status == gnr::STATUS_OK && value != nullptr)
            layerUID = value;
    }
    // The first match wins if a UID is listed twice. Without a match, layer ends up equal to the
    // list size and is set back to 0, which also covers an empty list; layerSettings copes with
    // lists that have no entry 0.
    std::size_t layer = 0;
    while (layer < mLayerUIDs.size() && mLayerUIDs[layer] != layerUID)
        ++layer;
    if (layer == mLayerUIDs.size()) {
        gnrx::LogFormatter(gnr::LOG_DEBUG,
                           "layer of initial shape %d cannot be determined, trying to use settings of first layer") %
            initialShapeIndex;
        layer = 0;
    }
    const LayerSettings settings = layerSettings(layer);

    // Done before any leaf shape is added, so the record of the initial shape holds no generated
    // geometry. It does not depend on generateModels, which is tested only afterwards.
    if (settings.encodeInitialShapes != 0) {
        mPreparator->addInitialShape(cache, *initialShape, initialShapeIndex);
        writeInitialShape(initialShapeIndex, settings.encodeInitialShapes);
    }
    if (!settings.generateModels)
        return;

    const int g = settings.featureGranularity;
    std::shared_ptr<gnrx::ReportingStrategy> strategy;
    // The accumulator follows the granularity: per leaf the one that keeps the first write, per
    // shape either plain sums or the summarizing one, depending on mEmitReports. With any other
    // granularity strategy stays null, and no reports are forwarded.
    if (mEmitReports != EMIT_NONE) {
        if (g == FEATURE_PER_LEAF)
            strategy = gnrx::LeafShapeReportingStrategy::create(context, initialShapeIndex,
                                                                gnrx::WriteFirstReportsAccumulator::create());
        else if (g == FEATURE_PER_SHAPE)
            strategy = gnrx::AllShapesReportingStrategy::create(context, initialShapeIndex,
                                                                mEmitReports == EMIT_SUM_ONLY
                                                                    ? gnrx::SumReportsAccumulator::create()
                                                                    : gnrx::SummarizingReportsAccumulator::create());
    }
    const gnr::AttributeMap* attributes = initialShape->getAttributeMap();
    const std::shared_ptr<gnrx::LeafIterator> leaves = gnrx::LeafIterator::create(context, initialShapeIndex);
    // With one feature per leaf, each shape is fetched and written before the next is added, so a
    // record covers a single leaf. Otherwise the shapes gather in the preparator until the loop
    // ends.
    for (auto shape = leaves->getNext(); shape; shape = leaves->getNext()) {
        mPreparator->addShape(cache, shape, attributes, nullptr);
        if (g == FEATURE_PER_LEAF)
            writeFeature(context, initialShapeIndex, shape->getID(),
                         strategy ? strategy->getReports(shape->getID()) : std::shared_ptr<gnrx::Reports>());
    }
    // The feature id -1 stands for the whole initial shape. It is written even when there were no
    // leaves, in which case writeFeature decides what to do. An unknown granularity writes
    // nothing, but the gathered shapes are cleared so that they do not leak into the next initial
    // shape.
    if (g == FEATURE_PER_SHAPE)
        writeFeature(context, initialShapeIndex, -1,
                     strategy ? strategy->getReports() : std::shared_ptr<gnrx::Reports>());
    else if (g != FEATURE_PER_LEAF)
        mPreparator->clear();
}

// Fills geometries with raw pointers taken from instances, entry by entry. The caller must keep
// instances alive and unchanged for as long as it uses geometries, which is why both callers hold
// the two vectors side by side. Returns false when nothing was prepared.
bool ShapeBufferEncoder::fetch(std::vector<gnrx::EncodePreparator::FinalizedInstance>& instances,
                               std::vector<shapebuffer::InstanceGeometry>& geometries) {
    gnr::SimpleOutputCallbacks* out = common::toSimpleOutputCallbacks(getCallbacks());
    mPreparator->fetchFinalizedInstances(instances, mFlags, mWriteLog ? out : nullptr);
    geometries.reserve(instances.size());
    for (const auto& instance : instances)
        geometries.push_back({instance.getGeometry().get(), &instance.getMaterials()});
    return !instances.empty();
}

void ShapeBufferEncoder::writeFeature(gnrx::GenerateContext& context, std::size_t initialShapeIndex,
                                      std::int64_t featureId, const std::shared_ptr<gnrx::Reports>& reports) {
    std::vector<gnrx::EncodePreparator::FinalizedInstance> instances;
    std::vector<shapebuffer::InstanceGeometry> geometries;
    // Returns before the report section is opened, so a feature without geometry loses its reports
    // as well.
    if (!fetch(instances, geometries)) {
        gnrx::LogFormatter(gnr::LOG_WARNING, "No geometries have been generated, encoding is aborted.");
        return;
    }
    gnr::SimpleOutputCallbacks* out = common::toSimpleOutputCallbacks(getCallbacks());
    if (reports) {
        const gnrx::InitialShape* initialShape = context.getInitialShape(initialShapeIndex);
        const wchar_t* name = initialShape != nullptr ? initialShape->getName() : nullptr;
        out->openSRLReport(name != nullptr ? name : L"");
        common::forwardReports(*out, reports, initialShapeIndex, static_cast<int>(featureId));
        out->closeSRLReport();
    }
    // The settings only point to the texture cache, which belongs to the encoder and is shared by
    // the records of all features.
    const shapebuffer::WriterSettings settings{mScale, mWriteLog, mTextures.get()};
    // Every record is built before the first is written: a failing record leaves none of the
    // feature's blocks half done.
    const shapebuffer::WrittenRecord records[] = {shapebuffer::writeMultiPatch(geometries, settings),
                                                  shapebuffer::writePolyline(geometries, settings),
                                                  shapebuffer::writePoints(geometries, settings)};
    // Feature 42 is named "42_model" and a whole initial shape "-1_model". The records of one
    // feature share this name, so up to three blocks are opened under it.
    const std::wstring name = std::to_wstring(featureId) + L"_model";
    for (const shapebuffer::WrittenRecord& record : records)
        if (!record.bytes.empty())
            writeBlock(name, initialShapeIndex, record);
}

// Handles only the two record types below; with any other value the record stays empty and no
// block is opened. Unlike writeFeature, it returns without a warning when there is no geometry.
void ShapeBufferEncoder::writeInitialShape(std::size_t initialShapeIndex, int recordType) {
    std::vector<gnrx::EncodePreparator::FinalizedInstance> instances;
    std::vector<shapebuffer::InstanceGeometry> geometries;
    if (!fetch(instances, geometries))
        return;
    const shapebuffer::WriterSettings settings{mScale, mWriteLog, mTextures.get()};
    shapebuffer::WrittenRecord record;
    if (recordType == RECORD_POLYGON)
        record = shapebuffer::writePolygon(geometries, settings);
    else if (recordType == RECORD_MULTIPATCH)
        record = shapebuffer::writeMultiPatch(geometries, settings);
    if (!record.bytes.empty())
        writeBlock(L"-1_initialshape", initialShapeIndex, record);
}

void ShapeBufferEncoder::writeBlock(const std::wstring& name, std::size_t initialShapeIndex,
                                    const shapebuffer::WrittenRecord& record) {
    gnr::SimpleOutputCallbacks* out = common::toSimpleOutputCallbacks(getCallbacks());
    // A local copy of the index, because logStats and close take it as a pointer to an array, here
    // with one element.
    const std::uint64_t index = initialShapeIndex;
    gnr::Status status = gnr::STATUS_OK;
    const std::uint64_t handle =
        out->open(shapebuffer::ENCODER_ID.c_str(), gnr::CT_GEOMETRY, name.c_str(),
                  gnr::SimpleOutputCallbacks::SE_NATIVE, gnr::SimpleOutputCallbacks::ALWAYS, &status);
    if (status != gnr::STATUS_OK)
        throw gnrx::StatusException(status);
    status = out->write(handle, record.bytes.data(), record.bytes.size());
    // Statistics need the open handle, so they are logged before close, and only when the bytes
    // were written.
    if (status == gnr::STATUS_OK && mWriteLog)
        for (const shapebuffer::StatisticsEntry& entry : record.statistics)
            out->logStats(handle, &index, 1, entry.type, entry.map.get());
    // The block is closed even after a failed write, so the handle is not left open. The write
    // error is then thrown first, and the result of close counts only if writing succeeded.
    const gnr::Status closed = out->close(handle, &index, 1);
    if (status != gnr::STATUS_OK)
        throw gnrx::StatusException(status);
    if (closed != gnr::STATUS_OK)
        throw gnrx::StatusException(closed);
}

namespace shapebuffer {

gnrx::ExtensionFactory* makeEncoderFactory() {
    // The function that creates the encoder info is a template argument, so it is bound to the
    // factory at compile time.
    return ShapeBufferEncoderFactory::make<&common::createShapeBufferEncoderInfo>();
}

} // namespace shapebuffer
