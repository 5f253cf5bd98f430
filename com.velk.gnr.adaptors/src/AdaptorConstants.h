#pragma once

#include <string>
#include <string_view>

// Identity of the library's factories and the names its archive code relies on.
namespace adaptors {

inline constexpr int VERSION_MAJOR = 2;
inline constexpr int VERSION_MINOR = 7;

inline const std::wstring FILE_SYSTEM_ADAPTOR_ID = L"com.velk.gnr.adaptors.FileSystemAdaptor";
inline const std::wstring FILE_SYSTEM_ADAPTOR_NAME = L"File System Stream Adaptor";
inline const std::wstring FILE_SYSTEM_ADAPTOR_DESCRIPTION = L"Resolves URIs on the file system.";

inline const std::wstring SEVENZIP_ADAPTOR_ID = L"com.velk.gnr.adaptors.SevenZipStreamAdaptor";
inline const std::wstring SEVENZIP_ADAPTOR_NAME = L"7ZIP StreamAdaptor";
inline const std::wstring SEVENZIP_PROVIDER_ID = L"com.velk.gnr.adaptors.SevenZipResolveMapProvider";
inline const std::wstring SEVENZIP_PROVIDER_NAME = L"7ZIP ResolveMapProvider";
inline const std::wstring SEVENZIP_DESCRIPTION = L"Resolves URIs inside 7ZIP archives.";
inline constexpr float SEVENZIP_MERIT = 2.0f;

inline const std::wstring ZIP_ADAPTOR_ID = L"com.velk.gnr.adaptors.ZipFileStreamAdaptor";
inline const std::wstring ZIP_ADAPTOR_NAME = L"ZIP File StreamAdaptor";
inline const std::wstring ZIP_PROVIDER_ID = L"com.velk.gnr.adaptors.ZipFileResolveMapProvider";
inline const std::wstring ZIP_PROVIDER_NAME = L"ZIP File ResolveMapProvider";
inline const std::wstring ZIP_DESCRIPTION = L"Resolves URIs inside ZIP archives.";

// Item scheme of archives whose file name ends ".7z" (rule packages use "rpk").
inline const std::wstring SCHEME_SEVENZIP = L"sevenzip";
inline const std::wstring SCHEME_GLTF = L"gltf";

inline const std::wstring EXT_RPK = L".rpk";
inline const std::wstring EXT_7Z = L".7z";
inline const std::wstring EXT_ZIP = L".zip";

// The resolve-map document at an archive's root, and the key prefix removed from listed items.
inline constexpr std::string_view RESOLVEMAP_DOCUMENT = ".resolvemap.xml";
inline const std::wstring RESOLVEMAP_DOCUMENT_W = L".resolvemap.xml";
inline const std::wstring WORKSPACE_PREFIX = L".ws/";

} // namespace adaptors
