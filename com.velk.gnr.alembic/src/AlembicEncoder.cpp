/*
 * Writes the shapes of a generation into one Alembic archive that is streamed to the output
 * callbacks. init builds the state and opens the output, encode adds a transform for an initial
 * shape below a grid cell, and finish writes the statistics and closes the archive. The three
 * share mState, so they must run in that order. The state's skip flag turns encode into a no-op
 * and keeps finish from writing statistics. A std::exception thrown while a shape is written
 * becomes STATUS_ENCODE_FAILED.
 */
#include "AlembicEncoder.h"

#include "AbcGrid.h"
#include "AlembicEncoderFactory.h"
#include "AlembicEncoderState.h"
#include "AlembicInstanceGroups.h"
#include "AlembicOptions.h"
#include "AlembicProperties.h"

#include "common/EncoderUtils.h"
#include "common/LeafShapes.h"
#include "common/OutputCallbacksCast.h"

#include "gnr/Status.h"
#include "gnrx/Geometry.h"
#include "gnrx/InitialShape.h"
#include "gnrx/LogFormatter.h"
#include "gnrx/StatusException.h"
#include "util/base/ProcessMemory.h"
#include "util/base/StringConversion.h"

#include <array>
#include <exception>
#include <map>
#include <set>
#include <vector>

const std::wstring AlembicEncoder::ID = L"com.velk.gnr.codecs.AlembicEncoder";

namespace alembic {

double memoryUsageMiB() {
    return static_cast<double>(util::residentSetBytes()) / 1024.0 / 1024.0;
}

// The archive's bytes reach the callbacks in blocks of 16 MiB: a larger put area fills with the
// archive and stays resident.
constexpr std::size_t PUT_AREA_SIZE = (std::size_t{1} << 24) - 1;

} // namespace alembic

AlembicEncoder::AlembicEncoder(const std::wstring& id, const gnr::AttributeMap* options, gnr::Callbacks* callbacks)
    : EncoderBase(id, options, callbacks) {}

// Defined here because the header only declares AlembicEncoderState, and unique_ptr needs the
// complete type to delete it.
AlembicEncoder::~AlembicEncoder() = default;

void AlembicEncoder::init(gnrx::GenerateContext& context) {
    gnrx::LogFormatter(gnr::LOG_INFO, "AlembicEncoder::init: #initial shapes = %d") % context.getInitialShapeCount();
    gnrx::LogFormatter(gnr::LOG_INFO, "                       mem usage = %f MiB") % alembic::memoryUsageMiB();
    gnr::SimpleOutputCallbacks* callbacks = common::toSimpleOutputCallbacks(getCallbacks());
    // Destroys an earlier state before the next is built; the assignment alone would build the new
    // one first and have both alive at once. The callbacks are converted above, so a refusal there
    // leaves the earlier state in place.
    mState.reset();
    mState = std::make_unique<AlembicEncoderState>(callbacks);
    setupArchive();
}

// Copies the options into the state, opens the output and writes the top of the archive. When the
// output is skipped, it returns before archive, root and grid are made, so code that uses them has
// to check skip first.
void AlembicEncoder::setupArchive() {
    AlembicEncoderState& s = *mState;
    const gnr::AttributeMap* options = getOptions();
    const alembic::AlembicOptions o = alembic::AlembicOptions::read(options);
    // Passes the value on only when the option is set as a string; with no options or another type
    // the result is empty, whatever default AlembicOptions has read.
    const auto stringOr = [options](const wchar_t* key, const std::wstring& value) {
        return options != nullptr && options->getType(key) == gnr::Attributable::PT_STRING ? value : std::wstring();
    };
    s.applicationString = stringOr(L"applicationString", o.applicationString);
    s.author = stringOr(L"author", o.author);
    s.baseName = o.baseName;
    s.localOffset = o.localOffset;
    s.globalOffset = {o.globalOffset[0], o.globalOffset[1], o.globalOffset[2]};
    s.triangulateMeshes = o.triangulateMeshes;
    s.facesWithHoles = o.facesWithHoles;
    s.createTextureAtlases = o.createTextureAtlases;
    s.maxAtlasDim = o.maxAtlasDim;
    s.atlasAddWrapBorder = o.atlasAddWrapBorder;
    s.shapeNameDelimiter = o.shapeNameDelimiter;
    s.existingFiles = o.existingFiles;
    // Mode 1 makes open ask for IF_NOT_EXISTING; any other value asks for ALWAYS.
    s.skipExisting = o.existingFiles == 1;
    s.writeLog = o.writeLog;

    s.namePreparator.setDelimiter(s.shapeNameDelimiter);
    s.shapesNamespace = s.namePreparator.newNamespace();
    s.initialShapesNamespace = s.namePreparator.newNamespace();
    s.materialsNamespace = s.namePreparator.newNamespace();
    s.texturesNamespace = s.namePreparator.newNamespace();
    s.meshesNamespace = s.namePreparator.newNamespace();
    s.filesNamespace = s.namePreparator.newNamespace();

    // The merge, clean-up and tolerance settings are not read from the options here: they keep the
    // values the state was built with.
    s.preparationFlags.instancing(true)
        .meshMerging(gnrx::MeshMerging::NONE)
        .triangulate(s.triangulateMeshes)
        .processHoles(static_cast<gnrx::HoleProcessor::Action>(s.facesWithHoles))
        .processVertexNormals(gnrx::VertexNormalProcessor::SET_MISSING)
        .mergeVertices(s.mergeVertices)
        .mergeToleranceVertices(static_cast<float>(s.vertexMergeTolerance))
        .cleanupVertexNormals(s.cleanupVertexNormals)
        .mergeToleranceNormals(static_cast<float>(s.normalMergeTolerance))
        .cleanupUVs(s.cleanupUVs)
        .mergeToleranceUVs(static_cast<float>(s.uvMergeTolerance))
        .indexSharing(gnrx::EncodePreparator::PreparationFlags::INDICES_SAME_FOR_ALL_VERTEX_ATTRIBUTES)
        .createTextureAtlases(s.createTextureAtlases)
        .maxAtlasDim(s.maxAtlasDim)
        .atlasAddWrapBorder(s.atlasAddWrapBorder);
    // Takes the mesh and material namespaces, so it must come after they are created above.
    s.encodePreparator =
        gnrx::EncodePreparator::create(true, s.namePreparator, s.meshesNamespace, s.materialsNamespace);

    const std::wstring fileName =
        s.namePreparator.legalizedAndUniquified(s.baseName + alembic::FILE_EXTENSION, 5, s.filesNamespace);
    gnr::Status status = gnr::STATUS_OK;
    s.handle = s.callbacks->open(
        ID.c_str(), gnr::CT_GEOMETRY, fileName.c_str(), gnr::SimpleOutputCallbacks::SE_NATIVE,
        s.skipExisting ? gnr::SimpleOutputCallbacks::IF_NOT_EXISTING : gnr::SimpleOutputCallbacks::ALWAYS, &status);
    if (status == gnr::STATUS_FILE_ALREADY_EXISTS && s.skipExisting) {
        s.skip = true;
        return;
    }
    s.fileName = fileName;
    // Any other failure shows at the close: the writes to the handle fail. An output that cannot
    // seek gets the archive at the close, whole, from a temporary file where its header was patched.
    if (s.callbacks->canSeek()) {
        // Made before the archive, which is constructed on a reference to it; the state owns both.
        s.output = std::make_unique<common::ByteOutputStream>(s.callbacks, s.handle, alembic::PUT_AREA_SIZE);
        s.archive = std::make_shared<abcw::Archive>(*s.output);
    } else {
        try {
            s.spool = std::make_unique<AlembicSpool>();
        } catch (const std::exception& e) {
            s.callbacks->close(s.handle, nullptr, 0);
            s.skip = true; // closed: a finish after this closes nothing again
            gnrx::LogFormatter(gnr::LOG_ERROR, "Encoder '%s' : file/block '%s' cannot seek and cannot be spooled: %s") %
                ID % fileName % e.what();
            // Carries no text because the reason has just been logged.
            throw gnrx::StatusException(gnr::STATUS_ENCODE_FAILED);
        }
        s.archive = std::make_shared<abcw::Archive>(s.spool->stream());
    }

    abcw::Compound& top = s.archive->top().properties().addCompound("Quarnel");
    alembic::writeProperty("source", [&] { top.addString("source", util::toUTF8FromUTF16(s.applicationString)); });
    alembic::writeProperty("author", [&] { top.addString("author", util::toUTF8FromUTF16(s.author)); });
    s.root = std::make_shared<abcw::Xform>(abcw::Xform::create(s.archive->top(), "QuarnelRoot"));
    // The grid's destructor sets the child bounds of its cells and swallows the refusal of a
    // closed archive. It must therefore be destroyed while the archive is still open, or the
    // bounds are lost without a message.
    s.grid = std::make_unique<AbcGrid>(static_cast<double>(o.cellSize));
}

void AlembicEncoder::encode(gnrx::GenerateContext& context, std::size_t initialShapeIndex) {
    // Also reached after finish, which moves the state out.
    if (!mState)
        throw gnrx::StatusException(gnr::STATUS_NOT_INITIALIZED, "AlembicEncoder::encode before init");
    AlembicEncoderState& s = *mState;
    if (s.skip)
        return;
    const gnrx::InitialShape& initialShape = common::requireInitialShape(context, initialShapeIndex);
    const wchar_t* name = initialShape.getName();
    gnrx::LogFormatter(gnr::LOG_INFO, "AlembicEncoder::encode begin: initial shape '%s', index = %d") %
        (name != nullptr ? name : L"") % initialShapeIndex;
    gnrx::LogFormatter(gnr::LOG_INFO, "                              mem usage = %f MiB") % alembic::memoryUsageMiB();

    // The fallback is silent here: the initial shape's own geometry is written instead.
    const bool added =
        common::addLeafShapes(context, initialShapeIndex, *s.encodePreparator, true, nullptr, getCallbacks(),
                              [this] { return alembic::AlembicOptions::read(getOptions()).errorFallback; });
    if (!added)
        return;
    // Recorded before writing, so an initial shape that yields no instances is listed too.
    s.encodedIndices.push_back(initialShapeIndex);
    encodeInitialShape(s, context, initialShapeIndex, initialShape);
    gnrx::LogFormatter(gnr::LOG_INFO, "AlembicEncoder::encode done: mem usage = %f MiB") % alembic::memoryUsageMiB();
}

void AlembicEncoder::encodeInitialShape(AlembicEncoderState& s, gnrx::GenerateContext& context,
                                        std::size_t initialShapeIndex, const gnrx::InitialShape& initialShape) {
    double local[3] = {0.0, 0.0, 0.0};
    common::computeOffset(&context, initialShapeIndex, s.localOffset, s.encodePreparator, local);
    // The transform's translation is the global offset minus the local one: global 100, 0, 0 and
    // local 40, 0, 5 give 60, 0, -5.
    const std::vector<double> actual{s.globalOffset[0] - local[0], s.globalOffset[1] - local[1],
                                     s.globalOffset[2] - local[2]};
    gnrx::LogFormatter(gnr::LOG_DEBUG, "global offset = [%1%, %2%, %3%]") % s.globalOffset[0] % s.globalOffset[1] %
        s.globalOffset[2];
    gnrx::LogFormatter(gnr::LOG_DEBUG, "actual offset = [%1%, %2%, %3%]") % actual[0] % actual[1] % actual[2];

    gnrx::BoundingBox localBox;
    s.encodePreparator->getBoundingBox(localBox);
    // A copy, because translate changes the box in place. The placed box picks the cell and grows
    // the total; the untranslated one becomes the transform's child bounds, which are in its own
    // space, before the translation.
    gnrx::BoundingBox placedBox(localBox);
    placedBox.translate(actual);
    s.totalBoundingBox.add(placedBox);

    std::vector<gnrx::EncodePreparator::FinalizedInstance> instances;
    s.encodePreparator->fetchFinalizedInstances(instances, s.preparationFlags, s.writeLog ? s.callbacks : nullptr);
    // Leaves before a cell is requested or a name is used up, so no empty transform is written.
    // The box already counts in the total.
    if (instances.empty())
        return;

    try {
        abcw::Xform cell = s.grid->getCell(s.root->object(), placedBox);
        const wchar_t* name = initialShape.getName();
        // A null name is treated as empty. All initial shapes share one namespace, so names stay
        // distinct across cells as well as within one.
        const std::wstring shapeName =
            s.namePreparator.legalizedAndUniquified(name != nullptr ? name : L"", 6, s.initialShapesNamespace);
        abcw::Xform transform = abcw::Xform::create(cell.object(), util::toUTF8FromUTF16(shapeName));
        transform.setChildBounds(alembic::toBox(localBox));
        alembic::writeInitialShapeProperties(transform.object().properties(), initialShape);
        transform.setTranslation({actual[0], actual[1], actual[2]});

        alembic::writeInstanceGroups(s, transform, instances);
        // Complete: its groups go to the output now, the cell keeps only their position.
        transform.object().finish();
    } catch (const std::exception& e) {
        gnrx::LogFormatter(gnr::LOG_ERROR, "got alembic exception: %s") % e.what();
        throw gnrx::StatusException(gnr::STATUS_ENCODE_FAILED, e.what());
    }
}

void AlembicEncoder::finish(gnrx::GenerateContext& /*context*/) {
    gnrx::LogFormatter(gnr::LOG_DEBUG, "AlembicEncoder::finish");
    // A finish without init, or a second one, finds no state and only logs.
    if (mState) {
        // Destroyed on every way out, also when the close fails.
        const std::unique_ptr<AlembicEncoderState> state = std::move(mState);
        // A skipped output may have no archive to take statistics. They come before closeArchive,
        // while the archive can still be written.
        if (!state->skip)
            state->writeStatistics();
        state->closeArchive(ID);
    }
    gnrx::LogFormatter(gnr::LOG_INFO, "AlembicEncoder::finish done: mem usage = %f MiB") % alembic::memoryUsageMiB();
}
