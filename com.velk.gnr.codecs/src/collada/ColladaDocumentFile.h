#pragma once

// The stream writer writes a document by name (/proc/self/fd/<n>): into a pipe whose bytes go to
// the output block as they come (DocumentPipe), or into an unnamed temporary file that the block
// copies to the output in chunks of 1 MiB once it is complete (DocumentFile).

#include "gnr/SimpleOutputCallbacks.h"
#include "gnr/Status.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

namespace collada {

// An unnamed file in the temporary folder (O_TMPFILE), or in memory (memfd_create) where the
// file system refuses unnamed files. Gone when closed. A file that cannot be made logs the
// system's text and throws gnrx::StatusException 43.
class DocumentFile {
public:
    // inMemory: memfd_create first (for a text that is read back at once).
    explicit DocumentFile(bool inMemory = false);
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
    // Writes bytes of the document to the block; a failing write logs, closes the block and
    // throws as copyFrom does.
    void write(const char* bytes, std::size_t count);
    // Fails as copyFrom does unless the bytes written end with the closing root tag.
    void checkComplete();
    // Closes the block with the initial shape indices; the callbacks' status.
    gnr::Status close(const std::uint64_t* indices, std::size_t count);
    // Logs "Encoder '%s' : failed to write file/block '%s'." (and the detail, if any), closes
    // the block and throws gnrx::StatusException 43.
    [[noreturn]] void fail(const char* detail);

private:
    gnr::SimpleOutputCallbacks& mCallbacks;
    std::uint64_t mHandle;
    const std::wstring& mEncoderId;
    const std::wstring& mName;
    bool mOpen = true;
    std::string mTail; // the last bytes written, for the closing tag check
};

// A pipe the stream writer writes a document into by name, read by a thread of its own into
// chunks, so that the writer never waits for the block; the calling thread hands the chunks
// read so far to the block (pass) and, once the writer is closed, the rest (finish). A pipe or
// thread that cannot be made logs the system's text and throws gnrx::StatusException 43.
class DocumentPipe {
public:
    DocumentPipe();
    ~DocumentPipe();
    DocumentPipe(const DocumentPipe&) = delete;
    DocumentPipe& operator=(const DocumentPipe&) = delete;

    // The name by which the writer opens the pipe's writing end.
    const std::string& path() const { return mPath; }
    // Once the writer holds its own writing end: closes this object's.
    void writerOpened();
    // Writes the chunks read so far to the block.
    void pass(DocumentBlock& block);
    // Once the writer is closed: writes the rest and checks the document is complete.
    void finish(DocumentBlock& block);

private:
    void readLoop();
    void stopReader();

    int mRead = -1;
    int mWrite = -1;
    int mDone = -1; // an eventfd: the writer is closed, read what is left and stop
    std::string mPath;
    std::mutex mMutex;
    std::deque<std::string> mChunks;
    int mError = 0;
    std::thread mReader;
};

} // namespace collada
