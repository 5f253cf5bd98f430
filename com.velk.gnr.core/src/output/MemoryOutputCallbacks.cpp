/*
 * Keeps each output block in memory as a growing byte vector with a write position, so that it can
 * be written, sought and closed like a file and then read back by index. Opening appends a block
 * and hands out its address as the handle; the write, seek, tell and close calls look the block up
 * by that handle, while the getters look it up by its place in opening order. Closing only records
 * values and a flag: blocks stay until the whole object is destroyed. One mutex guards the two
 * containers and another guards each block's content, and no method holds both at once.
 */
#include "gnr/MemoryOutputCallbacks.h"

#include "output/DefaultSRLHandler.h"
#include "output/SRLOutputCallbacks.h"
#include "support/ApiException.h"
#include "support/BufferProtocol.h"
#include "support/StatusOut.h"
#include "xml/XMLWriters.h"

#include <algorithm>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

namespace core {
namespace {

// One block: its bytes and write position, what open was given, and the values of the last
// close. Workers may report from any thread, so every access takes the block's own mutex.
struct MemoryBlock {
    MemoryBlock(const wchar_t* encoderId, gnr::ContentType contentType, const wchar_t* name, std::int32_t encoding)
        : encoderId(encoderId), contentType(contentType), encoding(encoding), name(name) {}

    mutable std::mutex mutex;
    std::vector<std::uint8_t> bytes;
    // May lie past the end of bytes after a seek; the gap is filled by the next write.
    std::uint64_t position = 0;
    // The const fields are set before the block is published to other threads, which is why the
    // getters read them without the mutex.
    const std::wstring encoderId;
    const gnr::ContentType contentType;
    bool closed = false;
    std::vector<std::uint64_t> closeValues;
    const std::int32_t encoding;
    const std::wstring name;
};

// The close values of a block closed without any: non-null, as for every closed block.
constexpr std::uint64_t kNoCloseValues[1] = {0};

class MemoryOutputCallbacksImpl final : public SRLOutputCallbacks<gnr::MemoryOutputCallbacks> {
public:
    MemoryOutputCallbacksImpl(std::int32_t encoding, const wchar_t* generateErrorLog) {
        // Runs in the body, when the mutex and the containers are already constructed. The
        // encoding given here goes to the handler; text written to a block is converted in the
        // encoding that its own open call was given.
        startHandler(encoding, generateErrorLog);
    }

    ~MemoryOutputCallbacksImpl() override {
        // Stopped first, while the blocks still exist. The handle map is then cleared ahead of the
        // vector because its raw pointers refer to blocks the vector owns.
        stopHandler();
        const std::lock_guard lock(mMutex);
        mHandles.clear();
        mBlocks.clear();
    }

    bool canSeek() override { return true; }

    // The open mode is ignored and names are not compared, so opening "a" twice yields two
    // separate blocks with two handles.
    std::uint64_t open(const wchar_t* encoderId, gnr::ContentType contentType, const wchar_t* name,
                       StringEncoding encoding, OpenMode /*openMode*/, gnr::Status* status) override {
        try {
            if (encoderId == nullptr || name == nullptr) {
                util::setStatus(status, gnr::STATUS_COULD_NOT_OPEN_FILE);
                return 0;
            }
            auto block = std::make_unique<MemoryBlock>(encoderId, contentType, name, encoding);
            // Taken before the move below, which leaves the local pointer null. The address stays
            // the same when the vector grows, since only the owning pointers are moved.
            const auto handle = reinterpret_cast<std::uint64_t>(block.get());
            {
                const std::lock_guard lock(mMutex);
                mBlocks.push_back(std::move(block));
                mHandles.emplace(handle, mBlocks.back().get());
            }
            util::setStatus(status, gnr::STATUS_OK);
            return handle;
        } catch (...) {
            util::handleApiExceptionToStatus("gnr::MemoryOutputCallbacks::open", status);
            return 0;
        }
    }

    gnr::Status write(std::uint64_t handle, const std::uint8_t* bytes, size_t size) override {
        MemoryBlock* block = find(handle);
        if (block == nullptr)
            return gnr::STATUS_FILE_WRITE_FAILED;
        // A null pointer is accepted with size 0, where nothing is copied.
        if (bytes == nullptr && size != 0)
            return gnr::STATUS_ILLEGAL_VALUE;
        const std::lock_guard lock(block->mutex);
        return writeAt(*block, bytes, size);
    }

    gnr::Status write(std::uint64_t handle, const wchar_t* text) override {
        MemoryBlock* block = find(handle);
        if (block == nullptr)
            return gnr::STATUS_FILE_WRITE_FAILED;
        // Converted before the lock is taken, so a long text does not hold up other users of the
        // block; the encoding is const and needs no lock.
        const std::string bytes = DefaultSRLHandler::toNarrowLines(text, block->encoding);
        const std::lock_guard lock(block->mutex);
        return writeAt(*block, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    }

    gnr::Status seek(std::uint64_t handle, std::int64_t offset, SeekOrigin origin) override {
        MemoryBlock* block = find(handle);
        if (block == nullptr)
            return gnr::STATUS_FILE_SEEK_FAILED;
        const std::lock_guard lock(block->mutex);
        std::int64_t base = 0;
        // An origin other than begin or end counts as the current position.
        if (origin == SO_END)
            base = static_cast<std::int64_t>(block->bytes.size());
        else if (origin != SO_BEGIN)
            base = static_cast<std::int64_t>(block->position);
        std::int64_t target = 0;
        // The position is stored only after this check, so a failed seek leaves it unchanged. From
        // position 10, offset -4 gives 6, while -12 fails. A target past the end is accepted and
        // does not lengthen the block by itself.
        if (__builtin_add_overflow(base, offset, &target) || target < 0)
            return gnr::STATUS_FILE_SEEK_FAILED;
        block->position = static_cast<std::uint64_t>(target);
        return gnr::STATUS_OK;
    }

    std::uint64_t tell(std::uint64_t handle, gnr::Status* status) override {
        MemoryBlock* block = find(handle);
        if (block == nullptr) {
            util::setStatus(status, gnr::STATUS_FILE_TELL_FAILED);
            return 0;
        }
        const std::lock_guard lock(block->mutex);
        util::setStatus(status, gnr::STATUS_OK);
        return block->position;
    }

    gnr::Status close(std::uint64_t handle, const std::uint64_t* isIndices, size_t isIndexCount) override {
        MemoryBlock* block = find(handle);
        if (block == nullptr)
            return gnr::STATUS_COULD_NOT_CLOSE_FILE;
        if (isIndices == nullptr && isIndexCount != 0)
            return gnr::STATUS_ILLEGAL_VALUE;
        const std::lock_guard lock(block->mutex);
        // A further close replaces the values of the one before, which can invalidate a pointer
        // that getBlockCloseValues returned earlier.
        block->closeValues.assign(isIndices, isIndices + isIndexCount);
        block->closed = true;
        return gnr::STATUS_OK;
    }

    size_t getNumBlocks() const override {
        const std::lock_guard lock(mMutex);
        return mBlocks.size();
    }

    // The pointer refers to the live vector and the lock ends on return, so a later write that
    // grows the block can invalidate it. An empty block gives null and size 0, just like an index
    // out of range; getNumBlocks tells the two apart.
    const std::uint8_t* getBlock(size_t index, size_t* size) const override {
        const MemoryBlock* block = at(index);
        if (block == nullptr) {
            if (size != nullptr)
                *size = 0;
            return nullptr;
        }
        const std::lock_guard lock(block->mutex);
        if (size != nullptr)
            *size = block->bytes.size();
        return block->bytes.empty() ? nullptr : block->bytes.data();
    }

    const wchar_t* getBlockEncoderId(size_t index) const override {
        const MemoryBlock* block = at(index);
        return block != nullptr ? block->encoderId.c_str() : nullptr;
    }

    gnr::ContentType getBlockContentType(size_t index) const override {
        const MemoryBlock* block = at(index);
        return block != nullptr ? block->contentType : gnr::CT_UNDEFINED;
    }

    // Null means an unknown index or a block not closed yet.
    const std::uint64_t* getBlockCloseValues(size_t index) const override {
        const MemoryBlock* block = at(index);
        if (block == nullptr)
            return nullptr;
        const std::lock_guard lock(block->mutex);
        if (!block->closed)
            return nullptr;
        return block->closeValues.empty() ? kNoCloseValues : block->closeValues.data();
    }

    // Zero also stands for an unknown or still open block, so only the pointer from
    // getBlockCloseValues shows whether a block was closed.
    size_t getBlockCloseValueCount(size_t index) const override {
        const MemoryBlock* block = at(index);
        if (block == nullptr)
            return 0;
        const std::lock_guard lock(block->mutex);
        return block->closeValues.size();
    }

    const wchar_t* getBlockName(size_t index) const override {
        const MemoryBlock* block = at(index);
        return block != nullptr ? block->name.c_str() : nullptr;
    }

    const char* toXML(char* buffer, size_t* bufferSize, gnr::Status* status) const override {
        try {
            std::ostringstream out;
            out << "<MemoryOutputCallbacks>";
            // getNumBlocks takes the object's mutex, which is not recursive, so this method must
            // not hold it here.
            util::xmlWriteAttribute(out, L"numberOfBlocks", static_cast<std::int32_t>(getNumBlocks()));
            out << "\n</MemoryOutputCallbacks>";
            util::setStatus(status, util::copyToBuffer(out.str(), buffer, bufferSize));
        } catch (...) {
            util::handleApiExceptionToStatus("`anonymous-namespace'::MemoryOutputCallbacksImpl::toXML", status);
        }
        return buffer;
    }

private:
    // Writes at the block's position, zero-filling a gap up to it, and advances the position.
    // Called under the block's mutex.
    static gnr::Status writeAt(MemoryBlock& block, const std::uint8_t* bytes, size_t size) {
        const std::uint64_t position = block.position;
        std::uint64_t end = 0;
        // Checked before anything changes, so a refused write leaves bytes and position as they
        // were; a larger end would make resize throw.
        if (__builtin_add_overflow(position, static_cast<std::uint64_t>(size), &end) || end > block.bytes.max_size())
            return gnr::STATUS_FILE_WRITE_FAILED;
        // With 4 bytes stored, position 6 and size 3, end is 9: resize zeroes bytes 4 to 8 and the
        // copy then fills 6 to 8. A write that ends inside the block keeps the bytes behind it. An
        // empty write past the end still extends the block up to the position.
        if (end > block.bytes.size())
            block.bytes.resize(static_cast<size_t>(end));
        if (size != 0)
            std::copy(bytes, bytes + size, block.bytes.begin() + static_cast<std::ptrdiff_t>(position));
        block.position = end;
        return gnr::STATUS_OK;
    }

    // The lock covers only the lookup. The pointer stays usable afterwards because blocks are
    // destroyed only with the object.
    MemoryBlock* find(std::uint64_t handle) const {
        const std::lock_guard lock(mMutex);
        const auto found = mHandles.find(handle);
        return found != mHandles.end() ? found->second : nullptr;
    }

    const MemoryBlock* at(size_t index) const {
        const std::lock_guard lock(mMutex);
        return index < mBlocks.size() ? mBlocks[index].get() : nullptr;
    }

    mutable std::mutex mMutex;
    std::vector<std::unique_ptr<MemoryBlock>> mBlocks; // in the order they were opened
    std::map<std::uint64_t, MemoryBlock*> mHandles;    // by handle, the block's address
};

} // namespace
} // namespace core

namespace gnr {

MemoryOutputCallbacks* MemoryOutputCallbacks::create(StringEncoding encoding, const wchar_t* generateErrorLog,
                                                     Status* status) {
    try {
        // Set first, so that a failure in the constructor overwrites it in the handler below.
        util::setStatus(status, STATUS_OK);
        return new core::MemoryOutputCallbacksImpl(encoding, generateErrorLog);
    } catch (...) {
        util::handleApiExceptionToStatus("gnr::MemoryOutputCallbacks::create", status);
        return nullptr;
    }
}

} // namespace gnr
