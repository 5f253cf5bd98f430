/*
 * Writes the scene held in the encoder context to one FBX file or block through the output
 * callbacks. exportScene configures the exporter and hands it a GnrFbxStream, which gathers small
 * writes in a buffer and passes them on in larger blocks. Statistics are queued before the export
 * starts and logged in close, because logging them needs an open handle. The stream remembers
 * failures in an error flag and a refused override in a skipped flag as well, so exportScene can
 * tell a skip from a real error.
 */
#include "fbx/FBXStream.h"

#include "common/EncoderUtils.h"

#include "fbxrec/PluginRegistry.h"
#include "fbxrec/SceneIO.h"

#include "gnr/AttributeMapBuilder.h"
#include "gnrx/LogFormatter.h"
#include "gnrx/StatusException.h"

#include "util/base/BatchThreads.h"
#include "util/base/StringConversion.h"

#include <algorithm>
#include <cstring>
#include <functional>

FBXEncoder::GnrFbxStream::GnrFbxStream(gnr::SimpleOutputCallbacks& callbacks, const std::vector<std::uint64_t>& indices,
                                       int openMode)
    : mCallbacks(callbacks), mBuffer(new std::uint8_t[CAPACITY]), mIndices(indices), mOpenMode(openMode) {}

FBXEncoder::GnrFbxStream::~GnrFbxStream() = default;

// Takes ownership of the map and only stores it; close sends the records in the order they were
// queued.
void FBXEncoder::GnrFbxStream::queueStatistics(bool withIndices, gnr::ContentType type, AttributeMapPtr map) {
    mRecords.push_back({withIndices, type, std::move(map)});
}

// streamData is read as a zero-terminated UTF-8 name, and null gives an empty name. mState becomes
// Open only on success.
bool FBXEncoder::GnrFbxStream::open(void* streamData) {
    const std::wstring name =
        streamData != nullptr ? util::toUTF16FromUTF8(static_cast<const char*>(streamData)) : std::wstring();
    gnr::Status status = gnr::STATUS_OK;
    mHandle = mCallbacks.open(ID.c_str(), gnr::CT_GEOMETRY, name.c_str(), gnr::SimpleOutputCallbacks::SE_NATIVE,
                              static_cast<gnr::SimpleOutputCallbacks::OpenMode>(mOpenMode), &status);
    // The error flag is set here too, so a caller has to look at skipped() to know that an
    // existing file was left alone on purpose.
    if (status == gnr::STATUS_FILE_ALREADY_EXISTS) {
        mError = true;
        mSkipped = true;
        gnrx::LogFormatter(gnr::LOG_WARNING, "Encoder '%s' : must not override, skipping write operation of '%s'.") %
            ID % name;
        return false;
    }
    if (status != gnr::STATUS_OK) {
        mError = true;
        gnrx::LogFormatter(gnr::LOG_ERROR, "Encoder '%s' : failed to open file/block '%s'.") % ID % name;
        return false;
    }
    mState = Open;
    return true;
}

// An empty buffer counts as success and makes no call. The count is reset before the status is
// looked at, so a block that failed is dropped and not sent again by a later flush.
bool FBXEncoder::GnrFbxStream::writeBuffer() {
    if (mCount == 0)
        return true;
    const gnr::Status status = mCallbacks.write(mHandle, mBuffer.get(), mCount);
    mCount = 0;
    if (status != gnr::STATUS_OK) {
        mError = true;
        return false;
    }
    return true;
}

bool FBXEncoder::GnrFbxStream::close() {
    // The statistics go out first, while the handle is still open. A record queued without indices
    // passes null and a count of 0.
    for (const Record& r : mRecords)
        mCallbacks.logStats(mHandle, r.withIndices && !mIndices.empty() ? mIndices.data() : nullptr,
                            r.withIndices ? mIndices.size() : 0, r.type, r.map.get());
    bool ok = true;
    // A failed last write does not return early: the handle still has to be closed, and both
    // results are judged together afterwards.
    if (mCount != 0) {
        ok = mCallbacks.write(mHandle, mBuffer.get(), mCount) == gnr::STATUS_OK;
        mCount = 0;
    }
    const gnr::Status closed = mCallbacks.close(mHandle, mIndices.empty() ? nullptr : mIndices.data(), mIndices.size());
    if (!ok || closed != gnr::STATUS_OK) {
        mError = true;
        gnrx::LogFormatter(gnr::LOG_ERROR, "Encoder '%s' : failed to close file/block.") % ID;
        return false;
    }
    mState = Closed;
    return true;
}

bool FBXEncoder::GnrFbxStream::flush() {
    return writeBuffer();
}

// Fills the buffer first and sends it on when full; a remainder of at least CAPACITY bypasses the
// buffer. If CAPACITY were 100 with 90 bytes held, 50 new bytes would give 10 to complete the
// block and 40 to keep, while 250 would give 10 and then 240 written directly. After a successful
// call mCount is below CAPACITY. The result is size or 0, and 0 can also follow a call that was
// partly written.
std::size_t FBXEncoder::GnrFbxStream::write(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    const std::size_t first = std::min(size, CAPACITY - mCount);
    if (first != 0)
        std::memcpy(mBuffer.get() + mCount, bytes, first);
    mCount += first;
    if (mCount == CAPACITY && !writeBuffer())
        return 0;
    const std::size_t rest = size - first;
    if (rest >= CAPACITY) {
        if (mCallbacks.write(mHandle, bytes + first, rest) != gnr::STATUS_OK) {
            mError = true;
            return 0;
        }
    } else if (rest != 0) {
        // A remainder exists only after the buffer was filled and sent, so it goes to the start of
        // the buffer.
        std::memcpy(mBuffer.get(), bytes + first, rest);
        mCount = rest;
    }
    return size;
}

// The stream is write-only: reading, here and in readString, sets the error flag and yields
// nothing.
std::size_t FBXEncoder::GnrFbxStream::read(void*, std::size_t) {
    mError = true;
    return 0;
}

char* FBXEncoder::GnrFbxStream::readString(char*, int, bool) {
    mError = true;
    return nullptr;
}

void FBXEncoder::GnrFbxStream::seek(std::int64_t offset, fbxrec::SeekOrigin origin) {
    const int o = static_cast<int>(origin);
    const auto mapped = o == 0   ? gnr::SimpleOutputCallbacks::SO_BEGIN
                        : o == 1 ? gnr::SimpleOutputCallbacks::SO_CURRENT
                                 : gnr::SimpleOutputCallbacks::SO_END;
    // Held bytes belong at the old place, so they go out before the handle moves. This also makes
    // an SO_CURRENT offset count from the position the caller sees.
    writeBuffer();
    if (mCallbacks.seek(mHandle, offset, mapped) != gnr::STATUS_OK)
        mError = true;
}

// The position includes the bytes still in the buffer: 4096 reported by the callbacks and 10 held
// give 4106.
std::int64_t FBXEncoder::GnrFbxStream::position() const {
    gnr::Status status = gnr::STATUS_OK;
    const std::uint64_t at = mCallbacks.tell(mHandle, &status);
    if (status != gnr::STATUS_OK)
        mError = true;
    return static_cast<std::int64_t>(at + mCount);
}

void FBXEncoder::GnrFbxStream::setPosition(std::int64_t position) {
    writeBuffer();
    if (mCallbacks.seek(mHandle, position, gnr::SimpleOutputCallbacks::SO_BEGIN) != gnr::STATUS_OK)
        mError = true;
}

// Runs task(i) once for each i below count. With no worker threads, fewer than two tasks or no
// lease on the shared threads, the loop runs in order on the calling thread. Otherwise ranges may
// run at the same time, so tasks must not rely on their order or change shared data without a
// lock.
void FBXEncoder::runParallel(std::uint32_t workerThreads, std::size_t count,
                             const std::function<void(std::size_t)>& task) {
    const util::BatchThreads::Lease lease =
        workerThreads > 0 && count > 1 ? util::BatchThreads::tryShared() : util::BatchThreads::Lease();
    if (!lease) {
        for (std::size_t i = 0; i < count; ++i)
            task(i);
        return;
    }
    lease->runOn(lease->threadsFor(workerThreads), count, 1, [&](std::size_t begin, std::size_t end, unsigned) {
        for (std::size_t i = begin; i < end; ++i)
            task(i);
    });
}

void FBXEncoder::writeStatistics(FBXEncoderContext& c, GnrFbxStream& stream) {
    // The pointers refer into texts, which must stay alive and unchanged while they are in use.
    auto pointers = [](const std::vector<std::wstring>& texts) {
        std::vector<const wchar_t*> p;
        p.reserve(texts.size());
        for (const std::wstring& t : texts)
            p.push_back(t.c_str());
        return p;
    };
    const bool instanced = c.options.meshGranularity == fbx::INSTANCED;
    {
        std::unique_ptr<gnr::AttributeMapBuilder, gnrx::GNRUtils::ObjectDestroyer> b(
            gnr::AttributeMapBuilder::create());
        std::int32_t total = 0;
        for (std::int32_t n : c.statFaceCounts)
            total += n;
        b->setInt(L"Total Polygons", total);
        b->setInt(L"Total Meshes", static_cast<std::int32_t>(c.statMeshNames.size()));
        const auto names = pointers(c.statMeshNames);
        b->setStringArray(L"Name", names.data(), names.size());
        b->setIntArray(L"Polygons", c.statFaceCounts.data(), c.statFaceCounts.size());
        if (instanced)
            b->setIntArray(L"Instance Occurrences", c.statOccurrences.data(), c.statOccurrences.size());
        std::vector<std::wstring> materials;
        materials.reserve(c.statMeshMaterials.size());
        // Instanced export lists the materials of a mesh with their counts, each followed by a
        // comma: a with 2 and b with 1 give "a_mat(2),b_mat(1),". Otherwise the text is one name
        // without a count.
        for (const auto& entries : c.statMeshMaterials) {
            std::wstring text;
            for (const auto& [name, count] : entries) {
                if (instanced)
                    text += name + L"_mat(" + std::to_wstring(count) + L"),";
                else
                    text = name + L"_mat";
            }
            materials.push_back(std::move(text));
        }
        const auto materialPointers = pointers(materials);
        b->setStringArray(L"Material", materialPointers.data(), materialPointers.size());
        stream.queueStatistics(true, gnr::CT_GEOMETRY, GnrFbxStream::AttributeMapPtr(b->createAttributeMap()));
        // Cleared so that the next file starts its own count.
        c.statMeshNames.clear();
        c.statFaceCounts.clear();
        c.statOccurrences.clear();
        c.statMeshMaterials.clear();
    }
    {
        std::unique_ptr<gnr::AttributeMapBuilder, gnrx::GNRUtils::ObjectDestroyer> b(
            gnr::AttributeMapBuilder::create());
        const std::size_t count = c.statMaterialNames.size();
        b->setInt(L"Total Materials", static_cast<std::int32_t>(count));
        const auto names = pointers(c.statMaterialNames);
        b->setStringArray(L"Name", names.data(), names.size());
        for (std::size_t t = 0; t < c.statTextureFiles.size(); ++t) {
            std::vector<std::wstring>& files = c.statTextureFiles[t];
            // A list is short when the last materials have fewer textures, so it is padded with
            // empty names to one entry per material, in step with Name. This has to come before
            // the pointers are taken, since resizing can move the strings.
            files.resize(count);
            const auto filePointers = pointers(files);
            b->setStringArray((L"Texture_" + std::to_wstring(t)).c_str(), filePointers.data(), filePointers.size());
        }
        stream.queueStatistics(false, gnr::CT_MATERIAL, GnrFbxStream::AttributeMapPtr(b->createAttributeMap()));
        c.statMaterialNames.clear();
        c.statTextureFiles.clear();
    }
}

void FBXEncoder::exportScene(FBXEncoderContext& c, const wchar_t* initialShapeName,
                             const std::size_t* initialShapeIndex) {
    // The hook is called only where it is linked in, which its address tells.
    if (&testseams::fbxFileStep != nullptr)
        testseams::fbxFileStep(FBXFileStep::EXPORT_SCENE, initialShapeIndex, initialShapeName, c.scene, c);
    const fbx::FBXOptions& o = c.options;
    const bool text = o.fileType == fbx::TEXT;

    fbxrec::IOSettings* settings = c.manager->create<fbxrec::IOSettings>("IOSRoot");
    settings->setBoolProp("Export|AdvOptGrp|Fbx|Material", o.includeMaterials);
    settings->setBoolProp("Export|AdvOptGrp|Fbx|Texture", o.textureCoordinates != fbx::UVS_NONE);
    settings->setBoolProp(fbxrec::kEmbeddedPath, o.embedTextures);
    settings->setBoolProp("Export|AdvOptGrp|Fbx|AsciiFbx", text);
    for (const char* path : {"Export|AdvOptGrp|Fbx|Shape", "Export|AdvOptGrp|Fbx|Gobo",
                             "Export|AdvOptGrp|Fbx|Animation", "Export|AdvOptGrp|Fbx|Global_Settings"})
        settings->setBoolProp(path, true);
    c.manager->setIOSettings(settings);

    fbxrec::Exporter* exporter = c.manager->create<fbxrec::Exporter>("");
    if (c.workerThreads > 0) {
        // A mesh's arrays are made and deflated on the shared batch threads, when free.
        exporter->setParallel(
            [threads = c.workerThreads](std::size_t count, const std::function<void(std::size_t)>& task) {
                runParallel(threads, count, task);
            });
    }
    // The writer is picked by the same flag as the AsciiFbx setting, so the two agree.
    const int writerId =
        fbxrec::PluginRegistry::findWriterIdByDescription(text ? "FBX ascii (*.fbx)" : "FBX binary (*.fbx)");
    GnrFbxStream stream(*common::toSimpleOutputCallbacks(getCallbacks()), c.initialShapeIndices,
                        c.skipExisting ? gnr::SimpleOutputCallbacks::IF_NOT_EXISTING
                                       : gnr::SimpleOutputCallbacks::ALWAYS);
    if (o.writeLog)
        writeStatistics(c, stream);

    const std::wstring fileName = common::makeOutputFileName(
        o.baseName, L".fbx", o.fileGranularity, static_cast<std::uint32_t>(c.fileCounter),
        initialShapeName != nullptr ? initialShapeName : L"", c.namePreparator, c.outputFileNames);
    std::string blockName = util::toUTF8FromUTF16(fileName);

    const bool initialized = exporter->initialize(&stream, blockName.data(), writerId, settings);
    if (!initialized && !stream.skipped()) {
        gnrx::LogFormatter(gnr::LOG_ERROR, "[fbx] Failed initializing exporter (error: %s), aborting.") %
            exporter->errorText();
        throw gnrx::StatusException(gnr::STATUS_ENCODE_FAILED);
    }
    // skipped() is asked again after the export, so that a file refused during that call raises no
    // error either.
    if (initialized && !stream.skipped() && !exporter->exportScene(c.scene) && !stream.skipped()) {
        gnrx::LogFormatter(gnr::LOG_ERROR, "[fbx] Failed exporting (error: %s), aborting.") % exporter->errorText();
        throw gnrx::StatusException(gnr::STATUS_ENCODE_FAILED);
    }
    // Reached after a written and after a skipped file, but not when an exception was thrown
    // above.
    c.resetFile();
}
