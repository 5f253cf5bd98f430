#include "gnr/FileOutputCallbacks.h"

#include "gnrx/LogFormatter.h"
#include "gnrx/SizedTextOutput.h"
#include "gnrx/StatusException.h"
#include "gnrx/WrittenBlockNames.h"
#include "output/DefaultSRLHandler.h"
#include "output/OutputPaths.h"
#include "output/SRLOutputCallbacks.h"
#include "support/ApiException.h"
#include "support/BufferProtocol.h"
#include "support/StatusOut.h"
#include "util/base/BatchThreads.h"
#include "util/base/StringConversion.h"
#include "xml/XMLWriters.h"

#include <sys/types.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <system_error>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace core {
namespace {

// One open file block: its stream, the encoding of its text writes and the name it is written
// under.
struct FileBlock {
    std::FILE* stream;
    std::int32_t encoding;
    std::wstring name;
};

void logFileError(const char* format, const std::wstring& path, int error) {
    gnrx::LogFormatter(gnr::LOG_ERROR, format) % path % error % std::strerror(error);
}

class FileOutputCallbacksImpl final : public SRLOutputCallbacks<gnr::FileOutputCallbacks>,
                                      public gnrx::SizedTextOutput,
                                      public gnrx::WrittenBlockNames {
public:
    FileOutputCallbacksImpl(const wchar_t* baseDir, std::int32_t encoding, const wchar_t* generateErrorLog)
        : mBaseDir(baseDir) {
        startHandler(encoding, generateErrorLog);
    }

    ~FileOutputCallbacksImpl() override {
        stopHandler();
        const std::lock_guard lock(mMutex);
        for (auto& [handle, block] : mBlocks)
            std::fclose(block->stream);
    }

    bool canSeek() override { return true; }

    std::uint64_t open(const wchar_t* /*encoderId*/, gnr::ContentType /*contentType*/, const wchar_t* name,
                       StringEncoding encoding, OpenMode openMode, gnr::Status* status) override {
        try {
            return openFile(name, encoding, openMode, status);
        } catch (...) {
            util::handleApiExceptionToStatus("gnr::FileOutputCallbacks::open", status);
            return 0;
        }
    }

    const wchar_t* writtenName(std::uint64_t handle) const override {
        const FileBlock* block = find(handle);
        return block != nullptr ? block->name.c_str() : nullptr;
    }

    gnr::Status write(std::uint64_t handle, const std::uint8_t* bytes, size_t size) override {
        FileBlock* block = find(handle);
        if (block == nullptr)
            return gnr::STATUS_FILE_WRITE_FAILED;
        if (size == 0)
            return gnr::STATUS_OK;
        if (bytes == nullptr)
            return gnr::STATUS_ILLEGAL_VALUE;
        return std::fwrite(bytes, 1, size, block->stream) < size ? gnr::STATUS_FILE_WRITE_FAILED : gnr::STATUS_OK;
    }

    gnr::Status write(std::uint64_t handle, const wchar_t* text) override { return writeWide(handle, text, SIZE_MAX); }

    gnr::Status writeText(std::uint64_t handle, const wchar_t* text, std::size_t length) override {
        return writeWide(handle, text, text != nullptr ? length : SIZE_MAX);
    }

    gnr::Status writeAsciiText(std::uint64_t handle, const char* text, std::size_t length) override {
        FileBlock* block = find(handle);
        if (block == nullptr)
            return gnr::STATUS_FILE_WRITE_FAILED;
        if (text == nullptr || length == 0)
            return gnr::STATUS_OK;
        if (block->encoding != SE_NATIVE && block->encoding != SE_UTF8) {
            const std::wstring wide(text, text + length);
            return writeWide(handle, wide.c_str(), wide.size());
        }
        const auto sink = [stream = block->stream](const char* bytes, std::size_t size) {
            return std::fwrite(bytes, 1, size, stream) == size;
        };
        bool written = false;
        if (!writeLongAscii(text, length, block->encoding, sink, written))
            written = DefaultSRLHandler::forEachAsciiLinePiece(text, length, sink);
        return written ? gnr::STATUS_OK : gnr::STATUS_FILE_WRITE_FAILED;
    }

    gnr::Status seek(std::uint64_t handle, std::int64_t offset, SeekOrigin origin) override {
        FileBlock* block = find(handle);
        if (block == nullptr)
            return gnr::STATUS_FILE_SEEK_FAILED;
        int whence = 0;
        switch (origin) {
        case SO_BEGIN:
            whence = SEEK_SET;
            break;
        case SO_CURRENT:
            whence = SEEK_CUR;
            break;
        case SO_END:
            whence = SEEK_END;
            break;
        default:
            return gnr::STATUS_FILE_SEEK_FAILED;
        }
        return fseeko(block->stream, static_cast<off_t>(offset), whence) != 0 ? gnr::STATUS_FILE_SEEK_FAILED
                                                                              : gnr::STATUS_OK;
    }

    std::uint64_t tell(std::uint64_t handle, gnr::Status* status) override {
        FileBlock* block = find(handle);
        if (block == nullptr) {
            util::setStatus(status, gnr::STATUS_FILE_TELL_FAILED);
            return 0;
        }
        const off_t position = ftello(block->stream);
        util::setStatus(status, position < 0 ? gnr::STATUS_FILE_TELL_FAILED : gnr::STATUS_OK);
        return static_cast<std::uint64_t>(position);
    }

    gnr::Status close(std::uint64_t handle, const std::uint64_t* /*isIndices*/, size_t /*isIndexCount*/) override {
        std::unique_ptr<FileBlock> block;
        {
            const std::lock_guard lock(mMutex);
            const auto found = mBlocks.find(handle);
            if (found == mBlocks.end())
                return gnr::STATUS_COULD_NOT_CLOSE_FILE;
            block = std::move(found->second);
            mBlocks.erase(found);
        }
        return std::fclose(block->stream) != 0 ? gnr::STATUS_COULD_NOT_CLOSE_FILE : gnr::STATUS_OK;
    }

    const char* toXML(char* buffer, size_t* bufferSize, gnr::Status* status) const override {
        try {
            std::ostringstream out;
            out << "<FileOutputCallbacks>";
            util::xmlWriteAttribute(out, L"baseDir", mBaseDir.c_str());
            out << "\n</FileOutputCallbacks>";
            util::setStatus(status, util::copyToBuffer(out.str(), buffer, bufferSize));
        } catch (...) {
            util::handleApiExceptionToStatus("`anonymous-namespace'::FileOutputCallbacksImpl::toXML", status);
        }
        return buffer;
    }

private:
    // The text write; length is text's when known, else SIZE_MAX.
    gnr::Status writeWide(std::uint64_t handle, const wchar_t* text, std::size_t length) {
        FileBlock* block = find(handle);
        if (block == nullptr)
            return gnr::STATUS_FILE_WRITE_FAILED;
        const auto sink = [stream = block->stream](const char* bytes, std::size_t size) {
            return std::fwrite(bytes, 1, size, stream) == size;
        };
        bool written = false;
        if (!writeLongAscii(text, length, block->encoding, sink, written))
            written = DefaultSRLHandler::forEachNarrowPiece(text, block->encoding, sink, length);
        return written ? gnr::STATUS_OK : gnr::STATUS_FILE_WRITE_FAILED;
    }

    // Long text in the encodings that write ASCII byte for byte (each LF as CR LF) is narrowed in
    // parts on the shared batch threads when they are free, a round of parts at a time, while one
    // of them writes the parts of the round before in order; from the first round that holds
    // another character on, the rest takes the narrowing on this thread once the rounds before
    // are written (an ASCII character never ends a multi-unit sequence, so the bytes are the
    // same). False when the text is not of that kind or no threads were free (nothing was written
    // then); else written tells how the writes went. length is the text's, or SIZE_MAX. Text of
    // bytes (CharT char) is ASCII: its parts never fall back.
    template <class CharT, class Sink>
    static bool writeLongAscii(const CharT* text, std::size_t length, std::int32_t encoding, Sink& sink,
                               bool& written) {
        constexpr std::size_t PART = std::size_t(1) << 18; // characters
        if (text == nullptr ||
            (encoding != gnr::SimpleOutputCallbacks::SE_NATIVE && encoding != gnr::SimpleOutputCallbacks::SE_UTF8))
            return false;
        if constexpr (std::is_same_v<CharT, wchar_t>)
            if (length == SIZE_MAX)
                length = std::wcslen(text);
        if (length < 4 * PART)
            return false;
        const util::BatchThreads::Lease threads = util::BatchThreads::tryShared();
        if (!threads || threads->size() < 2)
            return false;
        const std::size_t round = threads->size();
        // Two sets of parts: one narrowed while the other is written.
        struct Parts {
            std::vector<std::unique_ptr<char[]>> buffers;
            std::vector<std::size_t> sizes;
            std::size_t count = 0; // narrowed and not written yet
        };
        Parts sets[2];
        for (Parts& p : sets) {
            p.buffers.resize(round);
            p.sizes.resize(round);
        }
        const auto writeParts = [&sink](Parts& p) {
            for (std::size_t i = 0; i < p.count; ++i)
                if (p.sizes[i] != 0 && !sink(p.buffers[i].get(), p.sizes[i]))
                    return false;
            p.count = 0;
            return true;
        };
        std::size_t turn = 0;
        for (std::size_t at = 0; at < length; at += round * PART, turn ^= 1) {
            Parts& now = sets[turn];
            Parts& before = sets[turn ^ 1];
            const std::size_t parts = std::min(round, (length - at + PART - 1) / PART);
            std::atomic<bool> ascii{true};
            bool wroteBefore = true;
            // Item 0 writes the round before; items 1 to parts narrow this one.
            threads->run(parts + 1, 1, [&](std::size_t begin, std::size_t end, unsigned) {
                for (std::size_t item = begin; item < end; ++item) {
                    if (item == 0) {
                        wroteBefore = writeParts(before);
                        continue;
                    }
                    if (!ascii.load(std::memory_order_relaxed))
                        continue;
                    const std::size_t i = item - 1;
                    const std::size_t from = at + i * PART;
                    const std::size_t n = std::min(PART, length - from);
                    if (!now.buffers[i])
                        now.buffers[i].reset(new char[2 * PART + DefaultSRLHandler::ASCII_LINE_SLACK]);
                    if constexpr (std::is_same_v<CharT, wchar_t>)
                        now.sizes[i] = DefaultSRLHandler::narrowAsciiLines(text + from, n, now.buffers[i].get());
                    else
                        now.sizes[i] = DefaultSRLHandler::narrowAsciiBytes(text + from, n, now.buffers[i].get());
                    if (now.sizes[i] == SIZE_MAX)
                        ascii.store(false, std::memory_order_relaxed);
                }
            });
            if (!wroteBefore) {
                written = false;
                return true;
            }
            if constexpr (std::is_same_v<CharT, wchar_t>) {
                if (!ascii.load()) {
                    written = DefaultSRLHandler::forEachNarrowPiece(text + at, encoding, sink, length - at);
                    return true;
                }
            }
            now.count = parts;
        }
        written = writeParts(sets[turn ^ 1]);
        return true;
    }

    std::uint64_t openFile(const wchar_t* name, StringEncoding encoding, OpenMode openMode, gnr::Status* status) {
        if (name == nullptr) {
            gnrx::LogFormatter(gnr::LOG_ERROR, "Could not open file (nullptr ptr)");
            util::setStatus(status, gnr::STATUS_COULD_NOT_OPEN_FILE);
            return 0;
        }
        const std::wstring blockName = blockNameAsPath(name);
        if (leavesBaseDirectory(mBaseDir, blockName)) {
            gnrx::LogFormatter(gnr::LOG_ERROR, "Refusing to open '%s': the name leaves the base directory '%s'") %
                name % mBaseDir;
            util::setStatus(status, gnr::STATUS_COULD_NOT_OPEN_FILE);
            return 0;
        }
        std::wstring path;
        std::string key;
        std::wstring written = name;
        if (!reservePath(blockName, openMode, path, key, written)) {
            util::setStatus(status, gnr::STATUS_FILE_ALREADY_EXISTS);
            return 0;
        }
        // Released again when no file is made there.
        ReservedPath reservation{*this, key};
        const std::filesystem::path filePath(util::toOSNarrow(path));

        std::error_code error;
        const std::filesystem::path parent = filePath.parent_path();
        if (!parent.empty() && !mBaseDir.empty() && !std::filesystem::exists(parent, error) &&
            std::filesystem::exists(std::filesystem::path(util::toOSNarrow(mBaseDir)), error)) {
            std::filesystem::create_directories(parent, error);
            if (error) {
                logFileError("Could not open file '%s', error = %d ('%s')", path, error.value());
                util::setStatus(status, gnr::STATUS_COULD_NOT_OPEN_FILE);
                return 0;
            }
        }

        // Exclusive creation, so that two opens of one name cannot both succeed.
        std::FILE* stream = std::fopen(filePath.c_str(), openMode == IF_NOT_EXISTING ? "wbx" : "wb");
        if (stream == nullptr) {
            const int openError = errno;
            if (openMode == IF_NOT_EXISTING && openError == EEXIST) {
                util::setStatus(status, gnr::STATUS_FILE_ALREADY_EXISTS);
                return 0;
            }
            logFileError("Could not open file '%s', error = %d ('%s')", path, openError);
            util::setStatus(status, gnr::STATUS_COULD_NOT_OPEN_FILE);
            return 0;
        }
        auto block = std::make_unique<FileBlock>(FileBlock{stream, encoding, std::move(written)});

        if (encoding == SE_UTF16) {
            static constexpr unsigned char kByteOrderMark[2] = {0xFF, 0xFE};
            if (std::fwrite(kByteOrderMark, 1, 2, stream) < 2) {
                logFileError("Could not write to file '%s', error = %d ('%s')", path, errno);
                std::fclose(stream);
                util::setStatus(status, gnr::STATUS_FILE_WRITE_FAILED);
                return 0;
            }
        }

        const auto handle = reinterpret_cast<std::uint64_t>(block.get());
        {
            const std::lock_guard lock(mMutex);
            mBlocks.emplace(handle, std::move(block));
        }
        reservation.keep();
        util::setStatus(status, gnr::STATUS_OK);
        return handle;
    }

    // A path taken by `reservePath`, given back at the end of the scope unless kept.
    class ReservedPath {
    public:
        ReservedPath(FileOutputCallbacksImpl& owner, std::string key) : mOwner(owner), mKey(std::move(key)) {}
        ReservedPath(const ReservedPath&) = delete;
        ReservedPath& operator=(const ReservedPath&) = delete;
        ~ReservedPath() {
            if (!mKept) {
                const std::lock_guard lock(mOwner.mMutex);
                mOwner.mWritten.erase(mKey);
            }
        }
        void keep() { mKept = true; }

    private:
        FileOutputCallbacksImpl& mOwner;
        const std::string mKey;
        bool mKept = false;
    };

    // The path of a file for the block name that this object has not written yet, taken for it:
    // a repeated name gets the first free "_<n>" suffix (mode ALWAYS), or is refused (mode
    // IF_NOT_EXISTING: the file exists, this object wrote it). Paths are compared in their
    // lexically normal form, so "a/./b" repeats "a/b". A suffixed name replaces `written`.
    bool reservePath(const std::wstring& blockName, OpenMode openMode, std::wstring& path, std::string& key,
                     std::wstring& written) {
        path = joinBlockPath(mBaseDir, blockName);
        key = pathKey(path);
        std::wstring name;
        {
            const std::lock_guard lock(mMutex);
            if (mWritten.insert(key).second)
                return true;
            if (openMode == IF_NOT_EXISTING)
                return false;
            std::uint64_t& next = mNextSuffix[key];
            do {
                name = suffixedBlockName(blockName, ++next);
                path = joinBlockPath(mBaseDir, name);
                key = pathKey(path);
            } while (!mWritten.insert(key).second);
        }
        written = name;
        gnrx::LogFormatter(gnr::LOG_DEBUG, "Block name '%s' was written before: writing '%s'") % blockName % name;
        return true;
    }

    static std::string pathKey(const std::wstring& path) {
        return std::filesystem::path(util::toOSNarrow(path)).lexically_normal().string();
    }

    // The open block of a handle, null for an unknown or closed one.
    FileBlock* find(std::uint64_t handle) const {
        const std::lock_guard lock(mMutex);
        const auto found = mBlocks.find(handle);
        return found != mBlocks.end() ? found->second.get() : nullptr;
    }

    const std::wstring mBaseDir;
    mutable std::mutex mMutex;
    std::map<std::uint64_t, std::unique_ptr<FileBlock>> mBlocks; // by handle, the block's address
    // Every path this object opened a file at (or is opening one at), and per repeated path the
    // last suffix number it gave.
    std::unordered_set<std::string> mWritten;
    std::unordered_map<std::string, std::uint64_t> mNextSuffix;
};

} // namespace
} // namespace core

namespace gnr {

FileOutputCallbacks* FileOutputCallbacks::create(const wchar_t* baseDir, StringEncoding encoding,
                                                 const wchar_t* generateErrorLog, Status* status) {
    try {
        util::setStatus(status, STATUS_OK);
        if (baseDir == nullptr)
            throw gnrx::StatusException(STATUS_ILLEGAL_VALUE, "the base directory must be non-null.");
        return new core::FileOutputCallbacksImpl(baseDir, encoding, generateErrorLog);
    } catch (...) {
        util::handleApiExceptionToStatus("gnr::FileOutputCallbacks::create", status);
        return nullptr;
    }
}

} // namespace gnr
