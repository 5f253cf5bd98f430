/*
 * Copies the options into the state and sets up what the run needs before its first shape: the
 * name scopes, a new encode preparator and the file counter. The order matters in the second half,
 * since the preparator is created from the name preparator and two of the scopes.
 */
#include "VOBWriterSettings.h"

#include "VOBOptions.h"

namespace {

// The id of existingFiles that skips existing files.
constexpr int EXISTING_FILES_SKIP = 1;

} // namespace

void prepareVOBWriter(const gnr::AttributeMap* options, VOBEncoderState& state) {
    const vob::VOBOptions o = vob::VOBOptions::read(options);
    state.outputPath = o.outputPath;
    state.baseName = o.baseName;
    state.fileGranularity = o.fileGranularity;
    state.memoryBudget = o.memoryBudget;
    // Any other id becomes 0, and the writer then writes without looking for an existing entry.
    state.skipExistingFiles = o.existingFiles == EXISTING_FILES_SKIP ? 1 : 0;
    state.meshGranularity = o.meshGranularity;
    state.writeLog = o.writeLog;
    state.vertexNormals = o.vertexNormals;
    state.textureCoordinates = o.textureCoordinates;
    state.localOffset = o.localOffset;
    state.globalOffset = o.globalOffset;
    state.mergeVertices = o.mergeVertices;
    state.mergeNormals = o.mergeNormals;
    state.mergeTexcoords = o.mergeTexcoords;
    state.vertexPrecision = o.vertexPrecision;
    state.normalPrecision = o.normalPrecision;
    state.texcoordPrecision = o.texcoordPrecision;
    state.includeMaterials = o.includeMaterials;
    state.collectTextures = o.collectTextures;
    state.createTextureAtlases = o.createTextureAtlases;
    state.maxAtlasDim = o.maxAtlasDim;
    state.atlasAddWrapBorder = o.atlasAddWrapBorder;
    state.shapeNameDelimiter = o.shapeNameDelimiter;

    // Set before the name preparator makes scopes or is passed on, so that no name is formed with
    // an earlier delimiter.
    state.namePreparator.setDelimiter(state.shapeNameDelimiter);
    state.preparatorNamespace1 = state.namePreparator.newNamespace();
    state.preparatorNamespace2 = state.namePreparator.newNamespace();
    state.textureNamespace = state.namePreparator.newNamespace();
    state.fileNamespace = state.namePreparator.newNamespace();

    // Destroys the old preparator before its successor is made; the assignment alone would destroy
    // it only afterwards.
    state.encodePreparator.reset();
    state.encodePreparator = gnrx::EncodePreparator::create(true, state.namePreparator, state.preparatorNamespace2,
                                                            state.preparatorNamespace1, nullptr);
    state.fileCount = 0;
    // The new preparator holds no shapes yet, so there is nothing to write.
    state.flushed = true;
}
