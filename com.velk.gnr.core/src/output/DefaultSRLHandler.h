#pragma once

#include "gnr/SimpleOutputCallbacks.h"
#include "gnr/Status.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace core {

// Turns the report callbacks into lines of text in four blocks that it opens through its owner's
// block operations: the generate-error log (opened at construction when named), the rule-error,
// print and report blocks (opened by the owner's openSRL* calls). A line for a block that is not
// open is dropped with status 0; otherwise each line is one `write` whose status is returned.
// Null string arguments are written as "(null)". No lock: the owner's callers open and close the
// blocks from one thread, and each line reaches the owner whole.
class DefaultSRLHandler {
public:
    // A non-empty `generateErrorLog` opens that block (encoder id "(none)", content type 0,
    // mode 0); throws gnrx::StatusException with the status of that open when it fails.
    DefaultSRLHandler(gnr::SimpleOutputCallbacks& owner, std::int32_t encoding, const wchar_t* generateErrorLog);
    // Closes nothing: the owner closes the blocks.
    virtual ~DefaultSRLHandler();

    DefaultSRLHandler(const DefaultSRLHandler&) = delete;
    DefaultSRLHandler& operator=(const DefaultSRLHandler&) = delete;

    gnr::Status generateError(size_t isIndex, gnr::Status status, const wchar_t* message);
    // Level 2 writes nothing and answers 1.
    gnr::Status assetError(size_t isIndex, std::int32_t level, const wchar_t* key, const wchar_t* uri,
                           const wchar_t* message);
    gnr::Status srlError(size_t isIndex, std::int32_t shapeID, std::int32_t level, std::int32_t methodId,
                         std::int32_t pc, const wchar_t* message);
    gnr::Status srlReportBool(size_t isIndex, std::int32_t shapeID, const wchar_t* key, bool value);
    gnr::Status srlReportFloat(size_t isIndex, std::int32_t shapeID, const wchar_t* key, double value);
    gnr::Status srlReportString(size_t isIndex, std::int32_t shapeID, const wchar_t* key, const wchar_t* value);
    gnr::Status evalBool(size_t isIndex, std::int32_t shapeID, const wchar_t* key, bool value);
    gnr::Status evalFloat(size_t isIndex, std::int32_t shapeID, const wchar_t* key, double value);
    gnr::Status evalString(size_t isIndex, std::int32_t shapeID, const wchar_t* key, const wchar_t* value);
    gnr::Status evalBoolArray(size_t isIndex, std::int32_t shapeID, const wchar_t* key, const bool* values,
                              size_t count, size_t nRows);
    gnr::Status evalFloatArray(size_t isIndex, std::int32_t shapeID, const wchar_t* key, const double* values,
                               size_t count, size_t nRows);
    gnr::Status evalStringArray(size_t isIndex, std::int32_t shapeID, const wchar_t* key,
                                const wchar_t* const* values, size_t count, size_t nRows);

    // Open the block once; 0 without opening another while it is open, else the status of open.
    gnr::Status openErrorOutput(const wchar_t* name);
    gnr::Status openPrintOutput(const wchar_t* name);
    gnr::Status openReportOutput(const wchar_t* name);

    // Block handles, 0 when not open.
    std::uint64_t generateErrorBlock() const { return mGenerateErrorBlock; }
    std::uint64_t errorBlock() const { return mErrorBlock; }
    std::uint64_t printBlock() const { return mPrintBlock; }
    std::uint64_t reportBlock() const { return mReportBlock; }

    // The handle (0 when not open), forgotten by the handler: the owner closes it.
    std::uint64_t takeErrorBlock() { return take(mErrorBlock); }
    std::uint64_t takePrintBlock() { return take(mPrintBlock); }
    std::uint64_t takeReportBlock() { return take(mReportBlock); }

    // "%3d %5d '%s' (%dx%d) [" with the row count and count / rows when there is more than one
    // row, else "%3d %5d '%s' (%d) [" with the count.
    static std::wstring formatArrayHeader(size_t isIndex, std::int32_t shapeID, const wchar_t* key, size_t count,
                                          size_t nRows);

    // The bytes that a string write stores: every LF becomes CR LF, then encoding 0 gives the
    // system code page (UTF-8, up to the first U+0000), 1 UTF-8, 2 UTF-16 little-endian units
    // (pairs above U+FFFF), any other encoding nothing.
    static std::string toNarrowLines(const wchar_t* text, std::int32_t encoding);

private:
    static std::uint64_t take(std::uint64_t& block) {
        const std::uint64_t handle = block;
        block = 0;
        return handle;
    }
    gnr::Status openOutput(std::uint64_t& block, const wchar_t* encoderId, gnr::ContentType contentType,
                           const wchar_t* name);
    gnr::Status writeLine(std::uint64_t block, const std::wstring& line);

    gnr::SimpleOutputCallbacks& mOwner;
    std::int32_t mEncoding;
    std::uint64_t mGenerateErrorBlock = 0;
    std::uint64_t mErrorBlock = 0;
    std::uint64_t mPrintBlock = 0;
    std::uint64_t mReportBlock = 0;
};

} // namespace core
