#pragma once

#include <TervixFileHelperLibEx/HelperLibExport.h>

// Text, URL, file and UTF-8 helpers and the debug log. Texts handed out are system strings the
// caller frees with SysFreeString; the allocating conversions hand out arrays freed with delete[].
namespace TervixFileHelperLibEx {

HELPERLIB_API BSTR ApplyFormatMask(LPCWSTR value, LPCWSTR mask);
HELPERLIB_API WCHAR S_ValueChar(WCHAR c, int upper, int lower);
HELPERLIB_API long Bytes2Mbs(std::int64_t bytes);
HELPERLIB_API void GetFormattedTimeString(long seconds, long bytesPerSecond, BSTR* text);
HELPERLIB_API void RepairFileName(BSTR* text);
HELPERLIB_API bool IsURL(LPCWSTR text);
HELPERLIB_API bool IsMissingProtocolInURL(LPCWSTR text);
HELPERLIB_API bool StripHTTP(BSTR* text);

HELPERLIB_API bool FileExists(LPCWSTR path);
HELPERLIB_API bool DirectoryExists(LPCWSTR path);
HELPERLIB_API std::int64_t FileSize64(LPCWSTR path);
HELPERLIB_API int IsDots(LPCWSTR name);
HELPERLIB_API int DeleteDirectory(LPCWSTR path);
HELPERLIB_API bool FindFileInDirectory(LPCWSTR folder, LPCWSTR extension, BSTR* found);
HELPERLIB_API void GetUniqueDirectoryName(BSTR* path, int start);
HELPERLIB_API int IsAppRunning(LPCWSTR executableName);
HELPERLIB_API bool IsDesktopApplication();
HELPERLIB_API bool IsOstrevaApplication();

// Counts of 0xFFFFFFFF run to the NUL, which is counted too. Results: 0, E_POINTER, or the
// system's error code (87 bad or empty input, 122 buffer too small).
HELPERLIB_API long QueryUTF8Size(LPCWSTR text, unsigned count, unsigned* size);
HELPERLIB_API long QueryWideSize(const char* text, unsigned count, unsigned* size);
HELPERLIB_API long W2UTF8(LPCWSTR text, unsigned count, char* buffer, unsigned capacity);
HELPERLIB_API long W2UTF8(LPCWSTR text, unsigned count, char** array, unsigned* size);
HELPERLIB_API long UTF82W(const char* text, unsigned count, WCHAR* buffer, unsigned capacity);
HELPERLIB_API long UTF82W(const char* text, unsigned count, WCHAR** array, unsigned* size);

HELPERLIB_API void WriteToLog(LPCWSTR text, bool lineEnd, bool timeStamp);

} // namespace TervixFileHelperLibEx
