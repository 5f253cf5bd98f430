/*
 * Holds the closing half of one encoder generation: naming materials, reporting statistics and
 * finishing the archive. The mesh writers fill meshNames, meshPolygonCounts and the bounds
 * beforehand; writeStatistics and closeArchive then read them together with encodedIndices and the
 * output handle. closeArchive releases the root, grid, archive and spool, so nothing can be
 * written to the archive after it.
 */
#include "AlembicEncoderState.h"

#include "AbcGrid.h"

#include "gnr/AttributeMapBuilder.h"
#include "gnr/Status.h"
#include "gnrx/LogFormatter.h"
#include "gnrx/StatusException.h"

#include <numeric>

AlembicEncoderState::AlembicEncoderState(gnr::SimpleOutputCallbacks* callbacks) : callbacks(callbacks) {}

// Defined here because the header only forward-declares AbcGrid, and destroying the unique_ptr to
// it needs the complete type.
AlembicEncoderState::~AlembicEncoderState() = default;

std::wstring AlembicEncoderState::makeMaterialName(const std::shared_ptr<gnrx::Material>& material) {
    return namePreparator.legalizedAndUniquified(material ? material->name() : std::wstring(), 0, materialsNamespace);
}

void AlembicEncoderState::writeStatistics() {
    if (!writeLog)
        return;
    gnrx::GNRUtils::ObjectPtr<gnr::AttributeMapBuilder> builder(gnr::AttributeMapBuilder::create());
    // Both vectors run in parallel, one entry per mesh: counts of 12 and 6 give 18 total polygons
    // and 2 total meshes.
    builder->setInt(L"Total Polygons", std::accumulate(meshPolygonCounts.begin(), meshPolygonCounts.end(), 0));
    builder->setInt(L"Total Meshes", static_cast<std::int32_t>(meshNames.size()));
    std::vector<const wchar_t*> names;
    names.reserve(meshNames.size());
    for (const std::wstring& name : meshNames)
        names.push_back(name.c_str());
    builder->setStringArray(L"Name", names.data(), names.size());
    builder->setIntArray(L"Polygons", meshPolygonCounts.data(), meshPolygonCounts.size());
    const gnrx::GNRUtils::ObjectPtr<const gnr::AttributeMap> map(builder->createAttributeMap());
    callbacks->logStats(handle, encodedIndices.empty() ? nullptr : encodedIndices.data(), encodedIndices.size(),
                        gnr::CT_GEOMETRY, map.get());
}

void AlembicEncoderState::closeArchive(const std::wstring& encoderId) {
    if (!skip && root)
        root->setChildBounds(alembic::toBox(totalBoundingBox));
    root.reset();
    grid.reset();
    // Every byte, the header patch included, must have reached the output.
    bool written = archive == nullptr || archive->close();
    archive.reset();
    if (skip)
        return;
    // The spool is copied only once the archive has closed successfully, so an incomplete archive
    // is not passed on.
    if (written && spool)
        written = spool->copyTo(*callbacks, handle);
    spool.reset();
    // The output is closed even after a failed write; the exceptions come afterwards, with the
    // write failure reported first.
    const gnr::Status status =
        callbacks->close(handle, encodedIndices.empty() ? nullptr : encodedIndices.data(), encodedIndices.size());
    if (!written) {
        gnrx::LogFormatter(gnr::LOG_ERROR, "Encoder '%s' : failed to write file/block '%s'.") % encoderId % fileName;
        throw gnrx::StatusException(gnr::STATUS_ENCODE_FAILED);
    }
    if (status != gnr::STATUS_OK) {
        gnrx::LogFormatter(gnr::LOG_ERROR, "Encoder '%s' : failed to close file/block '%s'.") % encoderId % fileName;
        throw gnrx::StatusException(gnr::STATUS_ENCODE_FAILED);
    }
}
