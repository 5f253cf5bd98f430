#pragma once

#include "gnr/AttributeMap.h"
#include "gnr/Callbacks.h"
#include "gnr/ContentType.h"
#include "gnr/Export.h"
#include "gnr/Status.h"

#include <cstddef>
#include <cstdint>

namespace gnr {

// Callbacks that also take encoder output as named blocks: an encoder opens a block, writes
// bytes or text into it, may seek and tell, and closes it. The three standard text outputs
// (rule errors, prints, reports) are opened and closed by their own operations.
class GNR_API SimpleOutputCallbacks : public Callbacks {
public:
    // How `write` (text) turns a wide string into bytes. Every line feed is written as CR LF.
    enum StringEncoding : std::int32_t {
        SE_NATIVE = 0, // the system's narrow code page (UTF-8), up to the first U+0000
        SE_UTF8 = 1,   // UTF-8; invalid code points are dropped
        SE_UTF16 = 2   // UTF-16 little-endian units; a file block starts with FF FE
                       // any other value writes nothing
    };

    enum OpenMode : std::int32_t {
        ALWAYS = 0,         // an existing target is replaced
        IF_NOT_EXISTING = 1 // an existing target is refused with 7 "File already exists."
    };

    enum SeekOrigin : std::int32_t { SO_BEGIN = 0, SO_CURRENT = 1, SO_END = 2 };

    // Whether seek works.
    virtual bool canSeek() = 0;
    // Opens a named block; returns its handle, 0 on failure (with the failure in `status`).
    virtual std::uint64_t open(const wchar_t* encoderId, ContentType contentType, const wchar_t* name,
                               StringEncoding encoding, OpenMode openMode, Status* status = nullptr) = 0;
    virtual Status write(std::uint64_t handle, const std::uint8_t* bytes, size_t size) = 0;
    // Converts the text by the encoding given to open and writes it, without a terminator.
    virtual Status write(std::uint64_t handle, const wchar_t* text) = 0;
    virtual Status seek(std::uint64_t handle, std::int64_t offset, SeekOrigin origin) = 0;
    virtual std::uint64_t tell(std::uint64_t handle, Status* status = nullptr) = 0;
    // Statistics of an encoder; the default ignores them and answers 0.
    virtual Status logStats(std::uint64_t handle, const std::uint64_t* isIndices, size_t isIndexCount,
                            ContentType contentType, const AttributeMap* stats);
    // Closes the block; `isIndices` names the initial shapes whose output it holds.
    virtual Status close(std::uint64_t handle, const std::uint64_t* isIndices = nullptr, size_t isIndexCount = 0) = 0;

    // The rule-error, print and report blocks: opened once under the first name given (a
    // second open while one is open answers 0), closed by their close operations (0 when none
    // is open).
    virtual Status openSRLError(const wchar_t* name) = 0;
    virtual Status openSRLPrint(const wchar_t* name) = 0;
    virtual Status openSRLReport(const wchar_t* name) = 0;
    virtual Status closeSRLError() = 0;
    virtual Status closeSRLPrint() = 0;
    virtual Status closeSRLReport() = 0;

protected:
    SimpleOutputCallbacks() = default;
    SimpleOutputCallbacks(const SimpleOutputCallbacks&) = default;
    SimpleOutputCallbacks& operator=(const SimpleOutputCallbacks&) = default;
    ~SimpleOutputCallbacks() override;
};

} // namespace gnr
