#pragma once

// A document goes through an unnamed temporary file: the stream writer writes it by name
// (/proc/self/fd/<n>), then the block copies it to the output in chunks of 1 MiB.

#include "gnr/SimpleOutputCallbacks.h"
#include "gnr/Status.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace collada {

// An unnamed file in the temporary folder (O_TMPFILE), or in memory (memfd_create) where the
// file system refuses unnamed files. Gone when closed. A file that cannot be made logs the
// system's text and throws gnrx::StatusException 43.
class DocumentFile {
public:
    DocumentFile();
    ~DocumentFile();
    DocumentFile(const DocumentFile&) = delete;
    DocumentFile& operator=(const DocumentFile&) = delete;

    // The name by which another open reaches this file.
    const std::string& path() const { return mPath; }
    int descriptor() const { return mDescriptor; }

private:
    int mDescriptor = -1;
    std::string mPath;
};

// An open output block of the encoder; closed by close or, on every other path, by the
// destructor (status ignored).
class DocumentBlock {
public:
    static constexpr std::size_t CHUNK_SIZE = 1u << 20;

    DocumentBlock(gnr::SimpleOutputCallbacks& callbacks, std::uint64_t handle, const std::wstring& encoderId,
                  const std::wstring& name);
    ~DocumentBlock();
    DocumentBlock(const DocumentBlock&) = delete;
    DocumentBlock& operator=(const DocumentBlock&) = delete;

    // Writes the file's bytes to the block. A read or write that fails, or a document that does
    // not end with its closing root tag (a full temporary file system), logs
    // "Encoder '%s' : failed to write file/block '%s'.", closes the block and throws
    // gnrx::StatusException 43.
    void copyFrom(const DocumentFile& file);
    // Closes the block with the initial shape indices; the callbacks' status.
    gnr::Status close(const std::uint64_t* indices, std::size_t count);

private:
    [[noreturn]] void fail(const char* detail);

    gnr::SimpleOutputCallbacks& mCallbacks;
    std::uint64_t mHandle;
    const std::wstring& mEncoderId;
    const std::wstring& mName;
    bool mOpen = true;
};

} // namespace collada
