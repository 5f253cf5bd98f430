#pragma once

#include <TervixFileHelperLibEx/HelperLibExport.h>

#include <string>

// Where files go: the user's local and roaming data folders, the all-users data folder, the
// documents folder and the process temporary folder. Each is resolved once per process, under
// one recursive lock, and published into the environment. Folders end with "/" unless taken
// verbatim from the environment.
namespace VelkOSDir {

HELPERLIB_API LPCWSTR GetAppDataLocalDir(std::u16string& path, LPCWSTR subPath, bool addMakerFolder);
HELPERLIB_API LPCWSTR GetAppDataRoamingDir(std::u16string& path, LPCWSTR subPath, bool addMakerFolder);
HELPERLIB_API LPCWSTR GetAppDataCommonDir(std::u16string& path, LPCWSTR subPath, bool addMakerFolder);
HELPERLIB_API LPCWSTR GetMyDocumentsDir(std::u16string& path, LPCWSTR subPath, bool addMakerFolder);

HELPERLIB_API bool SetAppDataLocalDir(LPCWSTR folder);
HELPERLIB_API bool SetAppDataRoamingDir(LPCWSTR folder);
HELPERLIB_API bool SetAppDataCommonDir(LPCWSTR folder);
HELPERLIB_API bool SetMyDocumentsDir(LPCWSTR folder);

HELPERLIB_API bool SetTempPath(LPCWSTR folder, bool keep, bool useSystemTemp);
HELPERLIB_API DWORD GetTempPathW(DWORD bufferLength, WCHAR* buffer);
HELPERLIB_API LPCWSTR GetTempPathW();
HELPERLIB_API DWORD GetTempPathA(DWORD bufferLength, char* buffer);
HELPERLIB_API const char* GetTempPathA();
HELPERLIB_API std::u16string GetOrrinTempFolder(DWORD processId);

// Told of a private temporary folder that is to go away with the process.
class HELPERLIB_API TemporaryFolderCleanup {
public:
    virtual ~TemporaryFolderCleanup();
    virtual void registerTemporaryFolder(const std::u16string& folder, DWORD processId) = 0;
};

// Installs the clean-up service (not owned; null restores the default, which removes the folder
// tree at the exit of the registering process, never following links).
HELPERLIB_API void SetTemporaryFolderCleanup(TemporaryFolderCleanup* cleanup);

} // namespace VelkOSDir
