/*
 * Drives an encoder run from generated shapes to FBX files. init builds a fresh context, encode
 * hands the leaf shapes of one initial shape to the context's preparator, and finish deals with
 * whatever is left and drops the context. Shapes wait in the preparator until a scene is built
 * from them; that scene is either exported at once or kept for later shapes. nothingPending
 * connects the steps: encode clears it when shapes arrive, and finish builds only while it is
 * false.
 */
#include "fbx/FBXEncoder.h"

#include "common/EncoderOptions.h"
#include "common/EncoderUtils.h"
#include "common/LeafShapes.h"

#include "gnr/InitialShape.h"
#include "gnrx/GenerateContext.h"
#include "gnrx/InitialShape.h"
#include "gnrx/StatusException.h"
#include "gnrx/Texture.h"

#include "util/base/StringConversion.h"

#include <filesystem>
#include <system_error>

namespace {

constexpr std::uint64_t MEGABYTE = 1048576u;

bool lessTexture(const std::shared_ptr<gnrx::Texture>& a, const std::shared_ptr<gnrx::Texture>& b) {
    return common::ContentLess()(a, b);
}

// The path names an existing file-system entry (asked without throwing).
bool exists(const std::wstring& path) {
    // With the error_code overload a failed query is reported instead of thrown, so an entry whose
    // status cannot be read counts as absent.
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(util::toUTF8FromUTF16(path), error);
    return !error && status.type() != std::filesystem::file_type::not_found;
}

} // namespace

// Textures that are less in neither direction count as equal, and only then do the UV set and
// transform decide. With equal textures, uvSet 0 sorts before uvSet 1 whatever the transforms are.
bool TextureKey::operator<(const TextureKey& other) const {
    if (lessTexture(texture, other.texture))
        return true;
    if (lessTexture(other.texture, texture))
        return false;
    return std::tie(uvSet, tu, tv, su, sv, rw) <
           std::tie(other.uvSet, other.tu, other.tv, other.su, other.sv, other.rw);
}

void FBXEncoderContext::readOptions(const gnr::AttributeMap* encoderOptions) {
    options = fbx::FBXOptions::read(encoderOptions);
    applicationName = util::toUTF8FromUTF16(options.applicationName);
    applicationVersion = util::toUTF8FromUTF16(options.applicationVersion);
    applicationString = util::toUTF8FromUTF16(options.applicationString);
    applicationVendor = util::toUTF8FromUTF16(options.applicationVendor);
    author = util::toUTF8FromUTF16(options.author);
    skipExisting = options.existingFiles == fbx::SKIP;
    if (options.fileType == fbx::TEXT)
        options.embedTextures = false;

    namePreparator.setDelimiter(options.shapeNameDelimiter);
    namePreparator.setAsciiMode(options.fileType == fbx::TEXT);
    preparatorSecondNames = namePreparator.newNamespace();
    preparatorFirstNames = namePreparator.newNamespace();
    groupNames = namePreparator.newNamespace();
    nodeNames = namePreparator.newNamespace();
    textureFileNames = namePreparator.newNamespace();
    outputFileNames = namePreparator.newNamespace();
    preparator =
        gnrx::EncodePreparator::create(true, namePreparator, preparatorFirstNames, preparatorSecondNames, nullptr);
    nothingPending = true;
    fileCounter = 0;

    if (!exists(options.tempPath))
        options.tempPath = options.outputPath;
}

// Destroying a joinable std::thread ends the process, so a release still under way is waited for.
FBXEncoderContext::~FBXEncoderContext() {
    if (managerRelease.joinable())
        managerRelease.join();
}

void FBXEncoderContext::clearStatistics() {
    statMeshNames.clear();
    statFaceCounts.clear();
    statMeshMaterials.clear();
    statOccurrences.clear();
    statMaterialNames.clear();
    statTextureFiles.clear();
}

void FBXEncoderContext::resetFile() {
    materials.clear();
    textures.clear();
    initialShapeIndices.clear();
    groupNames->clear();
    nodeNames->clear();
    ++fileCounter;
    scene = nullptr;
    // Freeing a file's meshes takes a while: another thread does it.
    if (managerRelease.joinable())
        managerRelease.join();
    // The join above has to come first, because assigning to a thread that is still joinable
    // terminates the program. The closure owns the manager, and it is mutable so that it can reset
    // its captured pointer.
    try {
        managerRelease = std::thread([released = std::move(manager)]() mutable { released.reset(); });
    } catch (const std::system_error&) {
        // When no thread can be started, the closure already holds the manager and frees it on
        // this thread as it unwinds; this reset then finds an empty pointer.
        manager.reset();
    }
    meshes.clear();
    geometryMeshes.clear();
}

// Unlike resetFile, this frees the manager on the calling thread and also empties the preparator
// and the unfinished mesh fills. textureFiles and the texture and output file names survive both.
void FBXEncoderContext::rollBack() {
    preparator->clear();
    materials.clear();
    textures.clear();
    initialShapeIndices.clear();
    groupNames->clear();
    nodeNames->clear();
    scene = nullptr;
    manager.reset();
    meshFills.clear();
    // The meshes died with the manager: a later instance of the same asset must not find them.
    meshes.clear();
    geometryMeshes.clear();
    clearStatistics();
    nothingPending = true;
}

const std::wstring FBXEncoder::ID = L"com.velk.gnr.codecs.FBXEncoder";

FBXEncoder::FBXEncoder(const std::wstring& id, const gnr::AttributeMap* options, gnr::Callbacks* callbacks)
    : EncoderBase<FBXEncoder>(id, options, callbacks) {}

FBXEncoder::~FBXEncoder() = default;

void FBXEncoder::init(gnrx::GenerateContext& generateContext) {
    gnr::SimpleOutputCallbacks* callbacks = common::toSimpleOutputCallbacks(getCallbacks());
    auto context = std::make_unique<FBXEncoderContext>();
    const fbx::FBXOptions options = fbx::FBXOptions::read(getOptions());
    // Checked before the old context is dropped, so this refusal leaves an earlier run's state
    // untouched. Text output passes without seeking.
    if (!callbacks->canSeek() && options.fileType == fbx::BINARY)
        throw gnrx::StatusException(gnr::STATUS_ILLEGAL_CALLBACK_OBJECT);
    mContext.reset();
    context->readOptions(getOptions());
    context->workerThreads = common::workerThreadsOf(generateContext);
    context->preparator->prepareAhead(generateContext, context->preparationFlags());
    // Stored last: if a step after the reset throws, mContext stays null and encode reports that
    // init is missing.
    mContext = std::move(context);
}

void FBXEncoder::encode(gnrx::GenerateContext& context, std::size_t initialShapeIndex) {
    if (!mContext)
        throw gnrx::StatusException(gnr::STATUS_NOT_INITIALIZED, "FBXEncoder::encode before init");
    FBXEncoderContext& c = *mContext;
    const gnrx::InitialShape& initialShape = common::requireInitialShape(context, initialShapeIndex);
    const bool added =
        common::addLeafShapes(context, initialShapeIndex, *c.preparator, false, "FBXEncoder::encode", getCallbacks(),
                              [this] { return fbx::FBXOptions::read(getOptions()).errorFallback; });
    // A shape that added nothing is not listed for the file and does not make a build necessary.
    if (!added)
        return;
    c.initialShapeIndices.push_back(initialShapeIndex);
    c.nothingPending = false;
    common::computeOffset(&context, initialShapeIndex, c.options.localOffset, c.preparator, c.localOffset.data());

    const int budget = c.options.memoryBudget;
    // The product is formed in 64 bits: a budget of 2048 gives 2147483648, more than a 32-bit int
    // holds. A budget of 0 or less never splits.
    const bool split = c.options.fileGranularity == fbx::START_SHAPE ||
                       (c.options.fileGranularity == fbx::MEMORY_BUDGET && budget > 0 &&
                        c.preparator->getTotal(false) >= static_cast<std::uint64_t>(budget) * MEGABYTE);
    // Without a split or shape groups, shapes pile up in the preparator for a later build. With
    // groups alone, the scene is built now, while the initial shape is known, but not exported.
    if (!split && !c.options.createShapeGroups)
        return;
    try {
        buildScene(c, context, &initialShape, &initialShapeIndex);
        if (split) {
            const wchar_t* name = initialShape.getName();
            exportScene(c, name != nullptr ? name : L"", &initialShapeIndex);
        }
    } catch (...) {
        // The context itself survives, so a later encode call starts on an empty file state.
        c.rollBack();
        throw;
    }
}

void FBXEncoder::finish(gnrx::GenerateContext& context) {
    if (!mContext)
        return;
    // Drops the context on every way out, exceptions included, which is why no rollBack is needed
    // here.
    struct Release {
        std::unique_ptr<FBXEncoderContext>& context;
        ~Release() { context.reset(); }
    } release{mContext};
    FBXEncoderContext& c = *mContext;
    if (!c.nothingPending)
        buildScene(c, context, nullptr, nullptr);
    // A scene can exist with nothing pending, for instance when shape groups were built during
    // encode. It gets no name or index, as it may hold several initial shapes.
    if (c.scene != nullptr)
        exportScene(c, nullptr, nullptr);
}
