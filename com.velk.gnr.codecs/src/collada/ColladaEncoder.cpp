/*
 * Collects the leaf shapes of initial shapes and writes them as COLLADA documents, with the
 * options validator and the text helpers for ids and attributes beside it. init builds the run's
 * context; encode adds one initial shape to the preparator and writes a file when the granularity
 * or the memory budget asks for it; finish writes what is left. Between the two stand the batches:
 * fetchInstances moves finished instances from the preparator into a batch, and writeFile turns
 * the batches into one document and clears them. The context's fetched flag tells whether the
 * preparator still holds shapes that are in no batch.
 */
#include "collada/ColladaEncoder.h"

#include "collada/ColladaDocumentFile.h"
#include "common/EncodeFailure.h"
#include "common/EncoderOptions.h"
#include "common/EncoderUtils.h"
#include "common/LeafShapes.h"
#include "common/MaterialTextureHelpers.h"

#include "gnr/AttributeMapBuilder.h"
#include "gnr/InitialShape.h"
#include "gnr/SimpleOutputCallbacks.h"
#include "gnrx/GenerateContext.h"
#include "gnrx/InitialShape.h"
#include "gnrx/LogFormatter.h"
#include "gnrx/Material.h"
#include "gnrx/OptionStates.h"
#include "gnrx/Reports.h"
#include "gnrx/StatusException.h"
#include "gnrx/Texture.h"

#include "util/base/StringConversion.h"

#include <COLLADASWAsset.h>
#include <COLLADASWStreamWriter.h>

#include <cmath>
#include <exception>
#include <mutex>

namespace {

using collada::ColladaOptions;

// Element and attribute names: the stream writer keeps a pointer to each open element's name.
const COLLADABU::String& reportsElement() {
    static const COLLADABU::String name = "reports";
    return name;
}
const COLLADABU::String& repElement() {
    static const COLLADABU::String name = "rep";
    return name;
}
const COLLADABU::String& groupElement(int group) {
    // Indexed by the group numbers writeReports passes: 0, 1 and 2 are the valid ones.
    static const COLLADABU::String names[] = {"bools", "floats", "strings"};
    return names[group];
}
const COLLADABU::String& keyAttribute() {
    static const COLLADABU::String name = "key";
    return name;
}
const COLLADABU::String& valAttribute() {
    static const COLLADABU::String name = "val";
    return name;
}

void openGroup(COLLADASW::StreamWriter& writer, int group) {
    writer.openElement(groupElement(group));
}

// Leaves the element open: the caller appends the value attribute and closes it. A null key is
// written as an empty string.
void writeRep(COLLADASW::StreamWriter& writer, const gnrx::Reports::Key& key) {
    writer.openElement(repElement());
    writer.appendAttribute(keyAttribute(), escapeColladaAttribute(key ? util::toUTF8FromUTF16(*key) : std::string()));
}

} // namespace

const std::wstring ColladaEncoder::ID = L"com.velk.gnr.codecs.ColladaEncoder";

ColladaEncoder::ColladaEncoder(const std::wstring& id, const gnr::AttributeMap* options, gnr::Callbacks* callbacks)
    : EncoderBase<ColladaEncoder>(id, options, callbacks) {}

ColladaEncoder::~ColladaEncoder() = default;

namespace {

// The flags of every fetch of the run's preparator (with the offset of the last file).
gnrx::EncodePreparator::PreparationFlags fetchFlags(const ColladaEncoder::Context& c) {
    // Copies offsetVector as it stands now, so flags for a fetch must be built after the offset is
    // computed. Meshes are merged by material for both PER_MATERIAL and INSTANCED, but instancing
    // is set for the latter alone. The casts need the option ids to equal the values of the gnrx
    // enumerations.
    gnrx::EncodePreparator::PreparationFlags flags;
    flags.instancing(c.meshGranularity == collada::INSTANCED)
        .meshMerging(c.meshGranularity == collada::PER_MATERIAL || c.meshGranularity == collada::INSTANCED
                         ? gnrx::MeshMerging::MERGE_BY_MATERIAL
                         : gnrx::MeshMerging::NONE)
        .createTextureAtlases(c.createTextureAtlases)
        .maxAtlasDim(c.maxAtlasDim)
        .atlasAddWrapBorder(c.atlasAddWrapBorder)
        .triangulate(c.triangulateMeshes)
        .offset(c.offsetVector[0], c.offsetVector[1], c.offsetVector[2])
        .processVertexNormals(static_cast<gnrx::VertexNormalProcessor::Action>(c.vertexNormals))
        .mergeVertices(c.mergeVertices)
        .mergeToleranceVertices(static_cast<float>(c.vertexPrecision))
        .cleanupVertexNormals(c.mergeNormals)
        .mergeToleranceNormals(static_cast<float>(c.normalPrecision))
        .cleanupUVs(c.mergeTexcoords)
        .mergeToleranceUVs(static_cast<float>(c.texcoordPrecision))
        .processHoles(static_cast<gnrx::HoleProcessor::Action>(c.facesWithHoles))
        .workerThreads(c.workerThreads);
    return flags;
}

} // namespace

void ColladaEncoder::init(gnrx::GenerateContext& generateContext) {
    const gnr::AttributeMap* options = getOptions();
    // Built in a local pointer and moved to the member at the end, so an exception on the way
    // leaves mContext as it was.
    auto context = std::make_unique<Context>();
    Context& c = *context;
    static_cast<ColladaOptions&>(c) = ColladaOptions::read(options);
    c.workerThreads = common::workerThreadsOf(generateContext);
    c.applicationStringUTF8 = util::toUTF8FromUTF16(c.applicationString);
    c.authorUTF8 = util::toUTF8FromUTF16(c.author);
    c.skipExistingFiles = c.existingFiles == 1;

    c.namePreparator.setDelimiter(c.shapeNameDelimiter);
    c.materialNamespace = std::make_shared<ColladaNamePreparator::NamespaceInfo>();
    c.meshNamespace = std::make_shared<ColladaNamePreparator::NamespaceInfo>();
    c.textureFileNamespace = c.namePreparator.newNamespace();
    c.documentFileNamespace = c.namePreparator.newNamespace();
    c.encodePreparator =
        gnrx::EncodePreparator::create(true, c.namePreparator, c.meshNamespace, c.materialNamespace, nullptr);
    if (c.reportMode != collada::PROPAGATE_TO_LEAF)
        c.encodePreparator->prepareAhead(generateContext, fetchFlags(c));
    // Nothing is pending yet: a finish with no shape encoded fetches no batch and so writes no
    // file.
    c.fetched = true;
    c.fileIndex = 0;
    c.totalSize = 0;
    mContext = std::move(context);
}

void ColladaEncoder::encode(gnrx::GenerateContext& context, std::size_t initialShapeIndex) {
    if (!mContext)
        throw gnrx::StatusException(gnr::STATUS_NOT_INITIALIZED, "ColladaEncoder::encode before init");
    Context& c = *mContext;
    const gnrx::InitialShape* initialShape = &common::requireInitialShape(context, initialShapeIndex);
    const bool added = common::addLeafShapes(
        context, initialShapeIndex, *c.encodePreparator, c.reportMode == collada::PROPAGATE_TO_LEAF,
        "ColladaEncoder::encode", getCallbacks(), [this] { return ColladaOptions::read(getOptions()).errorFallback; });
    // A shape that added nothing gets no index in the list and triggers no file, even with one
    // file per start shape.
    if (!added)
        return;

    c.initialShapeIndices.push_back(initialShapeIndex);
    // Marks the preparator as holding shapes that no batch has yet; encode or finish must fetch
    // them before a file is written.
    c.fetched = false;
    // Replaces the offset of the shape before; fetchInstances subtracts the latest one.
    common::computeOffset(&context, initialShapeIndex, c.localOffset, c.encodePreparator, c.localOffsetVector.data());

    // Fetching after each shape gives it a batch of its own that carries its name. Otherwise
    // shapes gather in the preparator and share one unnamed batch.
    if (c.createShapeGroups || c.fileGranularity == collada::START_SHAPE)
        fetchInstances(c, initialShape);

    bool complete = false;
    // The budget counts what the preparator still holds plus the batches already fetched. It is in
    // units of 1048576 and widened before the product: 4096 gives 4294967296, which 32 bits cannot
    // hold. The shape that reaches the limit still goes into this file, so the total may pass the
    // budget. A budget of 0 or less never completes a file here.
    if (c.fileGranularity == collada::START_SHAPE)
        complete = true;
    else if (c.fileGranularity == collada::MEMORY_BUDGET && c.memoryBudget > 0)
        complete =
            c.encodePreparator->getTotal(false) + c.totalSize >= static_cast<std::uint64_t>(c.memoryBudget) * 1048576u;
    if (!complete)
        return;
    try {
        // Already done above when shapes are fetched one by one; a second fetch would add another
        // batch.
        if (!c.fetched)
            fetchInstances(c, nullptr);
        const wchar_t* name = initialShape->getName();
        writeFile(c, name != nullptr ? name : L"");
    } catch (...) {
        // Drops the batches and indices of the failed file, so that a later encode or finish does
        // not write them again under another name.
        c.totalSize = 0;
        c.batches.clear();
        c.initialShapeIndices.clear();
        throw;
    }
}

void ColladaEncoder::finish(gnrx::GenerateContext&) {
    if (!mContext)
        return;
    // Taken out of the member first: the context is freed even when writing throws, a second
    // finish does nothing, and an encode after this one fails as not initialised.
    const std::unique_ptr<Context> context = std::move(mContext);
    if (!context->fetched)
        fetchInstances(*context, nullptr);
    // Empty when the last shape encoded already completed a file, or when no shape was added.
    if (!context->batches.empty())
        writeFile(*context, nullptr);
}

void ColladaEncoder::fetchInstances(Context& c, const gnrx::InitialShape* initialShape) {
    gnr::SimpleOutputCallbacks* statistics = c.writeLog ? common::toSimpleOutputCallbacks(getCallbacks()) : nullptr;
    // Taken before the fetch, so that the sum in encode goes on counting these shapes once they
    // are in a batch.
    c.totalSize += static_cast<std::size_t>(c.encodePreparator->getTotal(false));
    InstanceBatch& batch = c.batches.emplace_back();
    if (initialShape != nullptr && initialShape->getName() != nullptr)
        batch.name = util::toUTF8FromUTF16(initialShape->getName());
    // The preparator gets the global offset less the local one: with 10 and 4 on an axis, 6.
    for (int a = 0; a < 3; ++a)
        c.offsetVector[a] = c.globalOffset[a] - c.localOffsetVector[a];

    const gnrx::EncodePreparator::PreparationFlags flags = fetchFlags(c);
    c.encodePreparator->fetchFinalizedInstances(batch.instances, flags, statistics);
    c.fetched = true;
}

void ColladaEncoder::writeFile(Context& c, const wchar_t* initialShapeName) {
    gnr::SimpleOutputCallbacks* callbacks = common::toSimpleOutputCallbacks(getCallbacks());
    const std::wstring blockName = common::makeOutputFileName(
        c.baseName, L".dae", c.fileGranularity, static_cast<std::uint32_t>(c.fileIndex),
        initialShapeName != nullptr ? initialShapeName : L"", c.namePreparator, c.documentFileNamespace);

    // Three outcomes: an existing file that must be kept is skipped with a warning, any other
    // failure throws, and success writes the document. The skipped file still reaches the clean-up
    // at the end, so its batches are dropped and the file index moves on.
    gnr::Status status = gnr::STATUS_OK;
    c.outputHandle = callbacks->open(
        ID.c_str(), gnr::CT_GEOMETRY, blockName.c_str(), gnr::SimpleOutputCallbacks::SE_UTF8,
        c.skipExistingFiles ? gnr::SimpleOutputCallbacks::IF_NOT_EXISTING : gnr::SimpleOutputCallbacks::ALWAYS,
        &status);
    if (status == gnr::STATUS_FILE_ALREADY_EXISTS) {
        gnrx::LogFormatter(gnr::LOG_WARNING, "Encoder '%s' : must not override, skipping write operation of '%s'.") %
            ID % blockName;
    } else if (status != gnr::STATUS_OK) {
        gnrx::LogFormatter(gnr::LOG_ERROR, "Encoder '%s' : failed to open file/block '%s'.") % ID % blockName;
        throw gnrx::StatusException(gnr::STATUS_ENCODE_FAILED);
    } else {
        // Declared before the file or pipe, so it outlives them; if the writing throws, its
        // destructor closes the handle.
        collada::DocumentBlock block(*callbacks, c.outputHandle, ID, blockName);
        // Runs one writer from open to close on the given path. The writer is local to the lambda,
        // so its last bytes are out when the call returns, which copyFrom and finish both rely on.
        const auto writeTo = [&](const std::string& path, collada::DocumentPipe* pipe) {
            COLLADASW::StreamWriter writer(COLLADABU::NativeString(path), true,
                                           c.colladaVersion == collada::COLLADA_1_5_0
                                               ? COLLADASW::StreamWriter::COLLADA_1_5_0
                                               : COLLADASW::StreamWriter::COLLADA_1_4_1);
            // Must follow the writer's construction: the path leads to the pipe's own writing end,
            // which has to be open until the writer has one. Closing it then lets the reader see
            // the end of the pipe once the writer closes too.
            if (pipe != nullptr)
                pipe->writerOpened();
            // These point at locals of this call, so they are reset on the normal path and on an
            // exception alike; none may stay in the context afterwards. The block is set for the
            // pipe route alone, since on the file route the bytes reach it later through copyFrom.
            c.streamWriter = &writer;
            c.documentPipe = pipe;
            c.documentBlock = pipe != nullptr ? &block : nullptr;
            try {
                writeDocument(c);
            } catch (...) {
                c.streamWriter = nullptr;
                c.documentPipe = nullptr;
                c.documentBlock = nullptr;
                throw;
            }
            c.streamWriter = nullptr;
            c.documentPipe = nullptr;
            c.documentBlock = nullptr;
        }; // the writer flushes and closes here
        if (c.writeLog || c.workerThreads == 0) {
            // The statistics go to the block before any of the document's bytes; without
            // workers an array is formatted in one piece, which the file holds instead of memory.
            collada::DocumentFile file;
            writeTo(file.path(), nullptr);
            block.copyFrom(file);
        } else {
            // The document's bytes go to the block while the rest is written.
            collada::DocumentPipe pipe;
            // The pipe outlives the writer, so its thread is still draining when the writer
            // flushes at its end; without a reader, a full pipe would block that flush.
            writeTo(pipe.path(), &pipe);
            pipe.finish(block);
        }
        const std::uint64_t* indices = c.initialShapeIndices.empty() ? nullptr : c.initialShapeIndices.data();
        // An explicit close hands over the shape indices and gives back a status; the destructor
        // does neither.
        if (block.close(indices, c.initialShapeIndices.size()) != gnr::STATUS_OK) {
            gnrx::LogFormatter(gnr::LOG_ERROR, "Encoder '%s' : failed to close file/block '%s'.") % ID % blockName;
            throw gnrx::StatusException(gnr::STATUS_ENCODE_FAILED);
        }
    }
    // Makes room for the next file. The index goes up even for a skipped file, so the next name is
    // made with a new number.
    c.totalSize = 0;
    c.batches.clear();
    c.initialShapeIndices.clear();
    ++c.fileIndex;
}

void ColladaEncoder::writeDocument(Context& c) {
    COLLADASW::StreamWriter& writer = *c.streamWriter;
    writer.startDocument();
    // Author and tool are set only when given, and must be set before the asset is added to the
    // document below.
    COLLADASW::Asset asset(&writer);
    if (!c.authorUTF8.empty())
        asset.getContributor().mAuthor = c.authorUTF8;
    if (!c.applicationStringUTF8.empty())
        asset.getContributor().mAuthoringTool = c.applicationStringUTF8;
    asset.setUpAxisType(COLLADASW::Asset::Y_UP);
    // Without a unit the library writes meter="0", which readers take as a scale of 0.
    asset.setUnit("meter", 1.0);
    {
        // The library's asset element reads the clock through localtime, whose result the whole
        // process shares: documents written at once (two generations) take turns.
        static std::mutex assetClock;
        const std::lock_guard<std::mutex> lock(assetClock);
        asset.add();
    }
    processMaterials(c);
    processMeshes(c);
    // Kept until both passes are through, then emptied so that the next document starts with no
    // materials of this one.
    c.materials.clear();
    writer.endDocument();
}

// Writes one element with the three groups inside, in the order of groupElement. A group without
// reports is still written, as an empty element. The last two closes end the strings group and the
// reports element.
void writeReports(COLLADASW::StreamWriter& writer, const gnrx::Reports& reports) {
    writer.openElement(reportsElement());
    openGroup(writer, 0);
    for (const auto& [key, value] : reports.bools) {
        writeRep(writer, key);
        writer.appendAttribute(valAttribute(), COLLADABU::String(value ? "1" : "0"));
        writer.closeElement();
    }
    writer.closeElement();
    openGroup(writer, 1);
    for (const auto& [key, value] : reports.floats) {
        writeRep(writer, key);
        // Magnitudes below 2 to the power -52, about 2.2e-16, are written as 0: 1e-17 becomes 0,
        // 1e-15 stays, and a negative zero loses its sign.
        writer.appendAttribute(valAttribute(), std::fabs(value) < 0x1p-52 ? 0.0 : value);
        writer.closeElement();
    }
    writer.closeElement();
    openGroup(writer, 2);
    for (const auto& [key, value] : reports.strings) {
        writeRep(writer, key);
        writer.appendAttribute(valAttribute(),
                               escapeColladaAttribute(value ? util::toUTF8FromUTF16(*value) : std::string()));
        writer.closeElement();
    }
    writer.closeElement();
    writer.closeElement();
}

// Works in place, byte by byte, so the length stays the same and a character of several UTF-8
// bytes becomes several underscores: "A&B é" turns into "A_B __". Different texts can end up
// equal, so names that must be unique have to be compared after this step.
void legalizeColladaId(std::string& text) {
    for (char& c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte > 0x7E || c == '&')
            c = '_';
    }
}

std::string escapeColladaAttribute(const std::string& text) {
    std::string out;
    // A lower bound, as entities make the text longer; the string grows when it needs to.
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default: {
            // Without the cast, bytes from 0x80 up would be negative where char is signed and
            // count as control characters. With it, UTF-8 text passes unchanged and a byte such as
            // 0x01 becomes an underscore.
            const auto byte = static_cast<unsigned char>(c);
            // XML 1.0 allows tab, line feed and carriage return below space.
            out += byte < 0x20 && c != '\t' && c != '\n' && c != '\r' ? '_' : c;
        }
        }
    }
    return out;
}

ColladaEncoderOptionsValidator::ColladaEncoderOptionsValidator()
    : mPreparator(std::make_unique<ColladaNamePreparator>()) {}

ColladaEncoderOptionsValidator::~ColladaEncoderOptionsValidator() = default;

void ColladaEncoderOptionsValidator::validate(gnrx::GNRUtils::ObjectPtr<const gnr::AttributeMap>& optionsHolder,
                                              gnrx::GNRUtils::ObjectPtr<gnr::AttributeMapBuilder>& builder,
                                              std::shared_ptr<gnrx::OptionStates>& states) {
    // The options are read into typed values first, and what goes back to the builder comes from
    // those values, so the stored strings are names the enumerations know.
    const ColladaOptions o = ColladaOptions::read(optionsHolder.get());
    auto setState = [&](const wchar_t* key, bool enabled) {
        // The states are optional: without them the values are still corrected, and nothing is
        // enabled or disabled.
        if (states)
            states->setState(key, enabled ? gnrx::OptionStates::ENABLED : gnrx::OptionStates::DISABLED);
    };
    auto setEnum = [&](const wchar_t* key, const gnrx::StringEnum& enumeration, int id) {
        builder->setString(key, enumeration.getValueById(id).c_str());
    };

    std::wstring baseName = o.baseName;
    // The name is written back only when the helper returns true.
    if (common::legalizeBaseName(baseName, L".dae", *mPreparator))
        builder->setString(L"baseName", baseName.c_str());

    setEnum(L"fileGranularity", common::getFileGranularityEnum(), o.fileGranularity);
    setEnum(L"meshGranularity", common::getMeshGranularityEnum(), o.meshGranularity);
    setEnum(L"vertexIndexing", common::getVertexIndexingEnum(), o.vertexIndexing);
    setEnum(L"vertexNormals", common::getVertexNormalsEnum(), o.vertexNormals);
    setEnum(L"textureCoordinates", common::getTextureCoordinatesEnum(), o.textureCoordinates);
    setEnum(L"facesWithHoles", common::getFacesWithHolesEnum(), o.facesWithHoles);
    setEnum(L"localOffset", common::getOffsetEnum(), o.localOffset);
    setEnum(collada::getColladaVersionKey().c_str(), collada::getColladaVersionEnum(), o.colladaVersion);
    setEnum(L"existingFiles", common::getExistingFilesEnum(), o.existingFiles);
    setEnum(collada::getReportModeKey().c_str(), collada::getReportModeEnum(), o.reportMode);

    // The budget matters for MEMORY_BUDGET files and the local offset for one file per start
    // shape. In the other granularities the offset is also set to NONE, after the general write
    // above, so that NONE is the later value.
    setState(L"memoryBudget", o.fileGranularity == collada::MEMORY_BUDGET);
    setState(L"localOffset", o.fileGranularity == collada::START_SHAPE);
    if (o.fileGranularity != collada::START_SHAPE)
        builder->setString(L"localOffset", L"NONE");

    // Ids in the enumerations for normals and texture coordinates; they must agree with those
    // lists.
    constexpr int NORMALS_NONE = 1;
    constexpr int TEXCOORDS_NONE = 0;
    setState(L"mergeNormals", o.vertexNormals != NORMALS_NONE);
    setState(L"mergeTexcoords", o.textureCoordinates != TEXCOORDS_NONE);
    setState(L"vertexPrecision", o.mergeVertices);
    // A precision needs both its merge option and the data it merges: with normals switched off it
    // is disabled even if mergeNormals is still set.
    setState(L"normalPrecision", o.mergeNormals && o.vertexNormals != NORMALS_NONE);
    setState(L"texcoordPrecision", o.mergeTexcoords && o.textureCoordinates != TEXCOORDS_NONE);
    builder->setFloat(L"vertexPrecision", o.vertexPrecision);
    builder->setFloat(L"normalPrecision", o.normalPrecision);
    builder->setFloat(L"texcoordPrecision", o.texcoordPrecision);
    builder->setInt(L"maxAtlasDim", o.maxAtlasDim);

    setState(L"collectTextures", o.includeMaterials);
    setState(L"createTextureAtlases", o.includeMaterials && o.collectTextures);
    // Each texture option depends on those before it. With includeMaterials off, collectTextures,
    // createTextureAtlases, maxAtlasDim and atlasAddWrapBorder are all disabled, whatever their
    // own values.
    const bool atlases = o.includeMaterials && o.collectTextures && o.createTextureAtlases;
    setState(L"maxAtlasDim", atlases);
    setState(L"atlasAddWrapBorder", atlases);
    // Choosing how to treat holes is open only while meshes are not triangulated.
    setState(L"facesWithHoles", !o.triangulateMeshes);

    // Reports can be chosen for AS_GENERATED meshes alone. For the other granularities NONE is
    // written after the mode set above, so it has to stay below that line.
    const bool asGenerated = o.meshGranularity == collada::AS_GENERATED;
    setState(collada::getReportModeKey().c_str(), asGenerated);
    if (!asGenerated)
        builder->setString(collada::getReportModeKey().c_str(), L"NONE");
}
