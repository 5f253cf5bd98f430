/*
 * Sets up the folders one encode writes into and hands over the results at the end. Setup chooses
 * the output root, a temporary folder or the user's own, and derives the content, asset and
 * texture paths from it. Delivery then saves the open stages, packs them into a package if asked,
 * and streams the files in blocks to the output callbacks unless these are bypassed. Setup must
 * come first, since delivery relies on the paths it stores; delivery empties the stage caches, so
 * nothing may be written to the stages after it.
 */
#include "encoder/USDOutput.h"

#include "encoder/USDEncoder.h"
#include "encoder/USDOptions.h"
#include "library/USDConstants.h"

#include "gnr/LogLevel.h"
#include "gnrx/LogFormatter.h"
#include "gnrx/StatusException.h"
#include "gnrx/WrittenBlockNames.h"

#include "usdl/ZipFileWriter.h"

#include "util/base/StringConversion.h"

#include <algorithm>
#include <cerrno>
#include <map>
#include <stdexcept>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace usd {

namespace {

// The materials layer's file without its extension.
std::wstring materialsLayerFile() {
    // The extension is left out because setupOutput appends it before the path is made unique.
    return ASSETS_FOLDER.wstring() + LAYER_NAME_SEPARATOR + MATERIALS_LAYER_NAME;
}

std::string statusDescription(gnr::Status status) {
    // The null check matters because building a std::string from a null pointer is undefined.
    const char* text = gnr::getStatusDescription(status);
    return text != nullptr ? text : std::string();
}

// Closes the descriptor when the scope ends, also when a block call throws in the middle of a
// copy. The -1 marks a failed open, which has nothing to close.
struct ReadFile {
    int fd = -1;
    ~ReadFile() {
        if (fd >= 0)
            ::close(fd);
    }
};

// Up to `size` bytes; fewer only at the end of the file. -1 on a read error.
ssize_t readFull(int fd, std::uint8_t* bytes, std::size_t size) {
    // A single read may return fewer bytes than asked for, long before the end of the file.
    // Looping until the block is full lets copyToCallbacks take a short block as the end of the
    // file.
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, bytes + done, size - done);
        // A signal interrupted the call before it read anything, so the same read is tried again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    return static_cast<ssize_t>(done);
}

} // namespace

bool isUSDZ(const gnr::AttributeMap* options) {
    return readFileTypeOption(options) == FILE_TYPE_USDZ;
}

std::uint8_t* CopyBuffer::get() {
    // Never cleared: every block is read into it before it is written.
    if (!mBytes)
        mBytes = std::make_unique_for_overwrite<std::uint8_t[]>(COPY_BLOCK_SIZE);
    return mBytes.get();
}

namespace {

// The block of the entry named by its path relative to the base directory; the callbacks' status
// when they fail, and STATUS_FILE_ALREADY_EXISTS when they would write a referenced file under
// another name, each logged first.
std::uint64_t openBlock(gnr::SimpleOutputCallbacks& callbacks, const FileEntry& entry,
                        const std::filesystem::path& baseDirectory) {
    const std::string path = entry.path.string();
    // With the base directory /tmp/out and the file /tmp/out/city/a.bin, the block is named
    // "city/a.bin".
    const std::wstring name = util::fromOSNarrow(entry.path.lexically_relative(baseDirectory).generic_string());
    gnr::Status status = gnr::STATUS_OK;
    const std::uint64_t handle =
        callbacks.open(USDEncoder::ID.c_str(), entry.contentType, name.c_str(), gnr::SimpleOutputCallbacks::SE_NATIVE,
                       gnr::SimpleOutputCallbacks::ALWAYS, &status);
    if (status != gnr::STATUS_OK) {
        gnrx::LogFormatter(gnr::LOG_ERROR, "Unable to open a callback handle for file %1%: status = %2%") % path %
            statusDescription(status);
        throw gnrx::StatusException(status);
    }
    // The layers name their files by the paths they were written at: a file the callbacks write
    // under another name (a repeated one gets a suffix) would leave them naming another file.
    if (entry.referenced) {
        const std::wstring written = gnrx::writtenBlockName(&callbacks, handle, name);
        if (written != name) {
            // The handle has not been returned yet, so no caller could close it after the throw.
            callbacks.close(handle, nullptr, 0);
            gnrx::LogFormatter(gnr::LOG_ERROR,
                               "The output callbacks write %1% as '%2%' (the name was written before): the layers "
                               "that reference it would name another file") %
                path % written;
            throw gnrx::StatusException(gnr::STATUS_FILE_ALREADY_EXISTS);
        }
    }
    return handle;
}

void writeBlock(gnr::SimpleOutputCallbacks& callbacks, std::uint64_t handle, const std::string& path,
                const std::uint8_t* bytes, std::size_t size) {
    const gnr::Status status = callbacks.write(handle, bytes, size);
    if (status != gnr::STATUS_OK) {
        gnrx::LogFormatter(gnr::LOG_ERROR, "Unable to write to callback handle %1% for file %2%: status = %3%") %
            static_cast<unsigned long long>(handle) % path % statusDescription(status);
        throw gnrx::StatusException(status);
    }
}

void closeBlock(gnr::SimpleOutputCallbacks& callbacks, std::uint64_t handle, const std::string& path) {
    const gnr::Status status = callbacks.close(handle, nullptr, 0);
    if (status != gnr::STATUS_OK) {
        gnrx::LogFormatter(gnr::LOG_ERROR, "Unable to close callback handle %1% for file %2%: status = %3%") %
            static_cast<unsigned long long>(handle) % path % statusDescription(status);
        throw gnrx::StatusException(status);
    }
}

} // namespace

void copyToCallbacks(gnr::SimpleOutputCallbacks& callbacks, const FileEntry& entry,
                     const std::filesystem::path& baseDirectory, CopyBuffer& buffer) {
    const std::string path = entry.path.string();
    ReadFile file;
    // Opened before the block, so a file that cannot be read leaves no empty block with the
    // callbacks. O_CLOEXEC keeps the descriptor out of programs started meanwhile.
    file.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file.fd < 0) {
        gnrx::LogFormatter(gnr::LOG_ERROR, "Unable to open temporary file at %1%") % path;
        throw gnrx::StatusException(gnr::STATUS_FILE_READ_FAILED);
    }
    const std::uint64_t handle = openBlock(callbacks, entry, baseDirectory);
    std::uint8_t* bytes = buffer.get();
    for (;;) {
        const ssize_t n = readFull(file.fd, bytes, COPY_BLOCK_SIZE);
        if (n < 0) {
            gnrx::LogFormatter(gnr::LOG_ERROR, "Unable to open temporary file at %1%") % path;
            throw gnrx::StatusException(gnr::STATUS_FILE_READ_FAILED);
        }
        writeBlock(callbacks, handle, path, bytes, static_cast<std::size_t>(n));
        // A block below the full size ends the file. 300 MiB goes out as 128, 128 and 44 MiB;
        // exactly 256 MiB goes out as two full blocks and one of zero bytes.
        if (static_cast<std::size_t>(n) < COPY_BLOCK_SIZE)
            break;
    }
    closeBlock(callbacks, handle, path);
}

void writeToCallbacks(gnr::SimpleOutputCallbacks& callbacks, const FileEntry& entry,
                      const std::filesystem::path& baseDirectory, std::string_view bytes) {
    const std::string path = entry.path.string();
    const std::uint64_t handle = openBlock(callbacks, entry, baseDirectory);
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    for (std::size_t at = 0;;) {
        // `at` never passes the size, so the subtraction cannot wrap. Empty input gives n = 0 and
        // still makes one write of zero bytes, as an empty file does in copyToCallbacks.
        const std::size_t n = std::min(COPY_BLOCK_SIZE, bytes.size() - at);
        writeBlock(callbacks, handle, path, data + at, n);
        at += n;
        if (n < COPY_BLOCK_SIZE)
            break;
    }
    closeBlock(callbacks, handle, path);
}

// The order of `files` matters: USDZ takes the first file of the package as the layer to open, and
// listWrittenFiles puts the root layer there when it exists.
void writeUSDZ(const std::filesystem::path& packagePath, const std::filesystem::path& baseDirectory,
               const std::vector<FileEntry>& files) {
    usdl::UsdZipFileWriter writer = usdl::UsdZipFileWriter::CreateNew(packagePath.string());
    if (!writer) {
        gnrx::LogFormatter(gnr::LOG_ERROR, "Unable to open file for writing to USDZ at %1%") % packagePath.string();
        throw gnrx::StatusException(gnr::STATUS_COULD_NOT_OPEN_FILE);
    }
    for (const FileEntry& entry : files) {
        const std::string member = entry.path.lexically_relative(baseDirectory).generic_string();
        // An empty result is how AddFile reports failure; otherwise it returns the path inside the
        // package.
        if (writer.AddFile(entry.path.string(), member).empty()) {
            gnrx::LogFormatter(gnr::LOG_ERROR, "Failed to add file to USDZ: %1%") % entry.path.string();
            throw gnrx::StatusException(gnr::STATUS_FILE_WRITE_FAILED);
        }
    }
    // Save finishes the archive and puts it at its final path, so the package is not usable before
    // this call succeeds.
    if (!writer.Save()) {
        gnrx::LogFormatter(gnr::LOG_ERROR, "Failed to write USDZ file at %1%") % packagePath.string();
        throw gnrx::StatusException(gnr::STATUS_FILE_WRITE_FAILED);
    }
}

} // namespace usd

namespace {

// A folder of the output that cannot be made (a name longer than the file system takes, no
// permission, ...): logged with the folder and the reason.
[[noreturn]] void outputFolderFailure(const std::filesystem::path& folder, const std::error_code& error) {
    gnrx::LogFormatter(gnr::LOG_ERROR, "Unable to create the output directory %1%: %2%") % folder.string() %
        error.message();
    throw gnrx::StatusException(gnr::STATUS_FILE_WRITE_FAILED,
                                "cannot create the output directory " + folder.string() + ": " + error.message());
}

} // namespace

// Must run before stages are opened or files are listed, as it fills the paths these use. The base
// name is settled first because the content folder, the root layer and the package are all named
// after it.
void USDEncoderState::setupOutput(const gnr::AttributeMap* options) {
    const usd::USDOptions read = usd::USDOptions::read(options);
    bypass = read.bypassOutputCallbacks;
    baseName = namePreparator.legalizedAndUniquified(read.baseName, usd::ENTITY_BASE_NAME,
                                                     namespaces.at(usd::ENTITY_BASE_NAME));
    const std::string base = util::toOSNarrow(baseName);

    if (bypass)
        outputRoot = std::make_unique<USDScopedDir>(std::filesystem::path(util::toOSNarrow(read.outputPath)), 1);
    else
        outputRoot = createTempDir(usd::ENCODER_TEMP_PREFIX, 0);
    std::error_code ec;
    // The overload with an error code does not throw; a path that cannot be examined is treated
    // like a missing one.
    if (!std::filesystem::exists(outputRoot->path, ec) || ec) {
        const std::string path = outputRoot->path.string();
        gnrx::LogFormatter(gnr::LOG_ERROR, "output path does not exist: %1%") % path;
        throw std::invalid_argument("output directory does not exist: " + path);
    }

    // Package contents are collected in a temporary folder of their own, so the loose layers do
    // not end up beside the package in the output root. Otherwise they go into a subfolder named
    // after the base name, which thereby becomes the first part of the block names.
    if (usd::isUSDZ(options)) {
        contentDirectory = createTempDir(usd::ENCODER_PACKAGE_TEMP_PREFIX, 0);
    } else {
        contentDirectory = std::make_unique<USDScopedDir>(outputRoot->path / base, 1);
        // Writing into the user's folder: the content folder is made here, exclusively, with the
        // usual mode, so an existing one is never written into.
        if (bypass && ::mkdir(contentDirectory->path.c_str(), 0777) != 0) {
            // Saved at once, because building the message below may call functions that change
            // errno.
            const int error = errno;
            if (error == EEXIST)
                throw std::invalid_argument("output directory " + contentDirectory->path.string() +
                                            " already exists, cannot continue");
            outputFolderFailure(contentDirectory->path, std::error_code(error, std::generic_category()));
        }
    }

    const std::wstring layerExtension = usd::encoderExtensions().item(usd::LAYER_EXTENSION_ITEM);
    rootLayerPath = contentDirectory->path / (base + util::toOSNarrow(layerExtension));
    assetsDirectory = contentDirectory->path / usd::ASSETS_FOLDER;
    texturesDirectory = assetsDirectory / usd::TEXTURES_FOLDER;
    std::error_code created;
    // Makes missing parents too, so the assets folder, and the content folder if it is not there
    // yet, come into being with this one call.
    std::filesystem::create_directories(texturesDirectory, created);
    if (created)
        outputFolderFailure(texturesDirectory, created);

    // Created after the folder, since the texture files are written into it.
    textureOutput.reset(gnr::FileOutputCallbacks::create(util::fromOSNarrow(texturesDirectory.string()).c_str(),
                                                         gnr::SimpleOutputCallbacks::SE_NATIVE));
    // Passed through the same makeUniqueFilePath as the asset files in createAsset, so that an
    // asset with this name is kept apart from the materials layer.
    materialsLayerPath =
        contentDirectory->path / util::toOSNarrow(makeUniqueFilePath(usd::materialsLayerFile() + layerExtension));
}

// Works from the stage map and the two stage caches, so it must run before deliver clears them.
// The root layer comes first, as a package needs it there.
std::vector<usd::FileEntry> USDEncoderState::listWrittenFiles() const {
    std::vector<usd::FileEntry> files;
    auto created = [this](const std::filesystem::path& path) { return stages.count(path.string()) != 0; };
    if (created(rootLayerPath))
        files.push_back({rootLayerPath, gnr::CT_GEOMETRY, false});
    if (created(materialsLayerPath))
        files.push_back({materialsLayerPath, gnr::CT_MATERIAL});
    for (const auto& [key, asset] : assetCache)
        files.push_back({std::filesystem::path(asset.stage->GetRootLayer()->GetRealPath()), gnr::CT_GEOMETRY});
    // Entries may be null for layers whose stage was not opened; deliver opens them all before it
    // asks for the list.
    for (const usdl::UsdStageRefPtr& stage : layerStages)
        if (stage)
            files.push_back({std::filesystem::path(stage->GetRootLayer()->GetRealPath()), gnr::CT_GEOMETRY});
    for (const auto& [texture, fileName] : textureFiles)
        files.push_back({texturesDirectory / util::toOSNarrow(fileName), gnr::CT_TEXTURE});
    return files;
}

// The order is fixed: open the missing layers, list the files, drop the caches, save the stages,
// close the textures, then pack or copy. Listing after the caches are cleared would lose the
// assets and layers.
void USDEncoderState::deliver(const gnr::AttributeMap* options) {
    const bool usdz = usd::isUSDZ(options);
    // Every layer has its file, also one that received no initial shape.
    for (std::size_t layer = 0; layer < layerStages.size(); ++layer)
        getLayerStage(static_cast<std::int32_t>(layer));
    std::vector<usd::FileEntry> files;
    if (usdz || !bypass)
        files = listWrittenFiles();

    // These caches hold further references to the stages. While they lived, the reset in the loop
    // below would not free a stage, and the whole scene would stay in memory until the end.
    assetCache.clear();
    layerStages.clear();
    materialPaths.clear();
    // The callbacks take the layers' bytes as saved, not read back from their files.
    const bool fromMemory = !usdz && !bypass;
    std::map<std::string, std::string> layerBytes;
    for (auto& [path, stage] : stages) {
        try {
            std::string bytes = stage->Save();
            // Keyed by the same path string as the stage map, because the loop over the files
            // finds the bytes by entry.path.string().
            if (fromMemory)
                layerBytes.emplace(path, std::move(bytes));
        } catch (const std::exception&) {
            gnrx::LogFormatter(gnr::LOG_ERROR, "Unable to save USD layer at %1%") % path;
            // The remaining stages are dropped unsaved, as the encode has failed.
            stages.clear();
            throw gnrx::StatusException(gnr::STATUS_FILE_WRITE_FAILED);
        }
        stage.reset();
    }
    stages.clear();
    // The texture output has written every texture: its blocks are closed before they are read.
    textureOutput.reset();

    if (usdz) {
        const std::filesystem::path package =
            outputRoot->path /
            (util::toOSNarrow(baseName) + util::toOSNarrow(usd::encoderExtensions().item(usd::PACKAGE_EXTENSION_ITEM)));
        usd::writeUSDZ(package, contentDirectory->path, files);
        // The package takes the place of its contents as the one file to hand over. No layer
        // refers to it, so a changed name does no harm.
        files = {{package, gnr::CT_GEOMETRY, false}};
    }
    // With bypass the files, or the package, already lie in the user's folder, and nothing is left
    // to copy.
    if (!bypass) {
        gnr::SimpleOutputCallbacks* output = common::toSimpleOutputCallbacks(callbacks);
        usd::CopyBuffer buffer;
        for (const usd::FileEntry& entry : files) {
            const auto layer = layerBytes.find(entry.path.string());
            // Textures and a package have no bytes in memory and are read from disk.
            if (layer == layerBytes.end()) {
                usd::copyToCallbacks(*output, entry, outputRoot->path, buffer);
                continue;
            }
            usd::writeToCallbacks(*output, entry, outputRoot->path, layer->second);
            // Assigning a new string gives the memory back, where clear() would usually keep it.
            // The layers' bytes thus shrink as delivery goes on.
            layer->second = std::string();
        }
    }
}
