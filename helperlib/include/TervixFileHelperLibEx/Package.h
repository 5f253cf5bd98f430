#pragma once

#include <TervixFileHelperLibEx/HelperLibExport.h>

#include <cstdint>

// Extraction of downloaded packages, and the file-name form of a text.
namespace TervixFileHelperLibEx {

// Progress of an unpacking that downloads, implemented by the host. The operations keep this
// order; their results are ignored.
class HELPERLIB_API CCallback {
public:
    // A download begins: its source URL, the target file and the expected size (-1 when unknown).
    virtual HRESULT Start(LPCWSTR url, LPCWSTR file, std::int64_t totalBytes) = 0;
    // The download ended; false when it was cancelled or failed.
    virtual HRESULT Finish(bool success) = 0;
    // Bytes received, estimated seconds left (-1 while unknown), bytes per second, and the
    // continue flag (true on entry; set it to false to cancel).
    virtual HRESULT Update(std::int64_t bytesDone, std::int32_t secondsLeft, std::int32_t bytesPerSecond,
                           bool* continueFlag) = 0;

protected:
    ~CCallback() = default;
};

// Each unpacks a package of its kind (or the package a package-information file describes) into
// the folder (empty: the default location) and hands out, as a new string: the toolbox (".tbx"),
// the locator (".loc"), the map document (".msd") found below the unpacked folder (empty when
// there is none), or the unpacked folder itself. The callback may be null. E_INVALIDARG for a
// package of another kind, E_UNEXPECTED when the unpacking gave nothing; failures of the
// unpacking pass through unchanged.
HELPERLIB_API HRESULT ExtractGeoprocessingPackage(LPCWSTR package, LPCWSTR folder, CCallback* callback, BSTR* result);
HELPERLIB_API HRESULT ExtractLocatorPackage(LPCWSTR package, LPCWSTR folder, CCallback* callback, BSTR* result);
HELPERLIB_API HRESULT ExtractMapPackage(LPCWSTR package, LPCWSTR folder, CCallback* callback, BSTR* result);
HELPERLIB_API HRESULT ExtractTilePackage(LPCWSTR package, LPCWSTR folder, CCallback* callback, BSTR* result);

// Base64 of the low byte of each of the `count` code units, with "_" and "." for the symbols 62
// and 63 and ")" as padding: 4 symbols per started group of 3. A new string (empty for no input);
// null only when memory runs out.
HELPERLIB_API BSTR EncodeFileNameBase64(LPCWSTR text, long count);

} // namespace TervixFileHelperLibEx
