#pragma once

#include <TervixFileHelperLibEx/HelperLibExport.h>
#include <TervixFileHelperLibEx/InternalCriticalSection.h>
#include <TervixFileHelperLibEx/WinInet.h>

#include <win32compat/Variant.h>

#include <cstdint>
#include <list>
#include <string>

// The package side: package kinds, package information files and item descriptions read out of
// ZIP and 7z packages, and the state one unpacking works on.
namespace TervixFileHelperLibEx {

enum velkPackageKind : std::int32_t {
    velkPackageKindUnknown = 0,
    velkPackageKindInfoFile = 1,
    velkPackageKindLayer = 2,
    velkPackageKindMap = 4,
    velkPackageKindGeoprocessing = 6,
    velkPackageKindLocator = 8,
    velkPackageKindTile = 9
};

enum velkPackageTarget : std::int32_t {
    velkPackageTargetAuto = 0,
    velkPackageTargetDesktop = 1,
    velkPackageTargetOstreva = 2,
    velkPackageTargetFolder = 3
};

enum velkPackageInfo : std::int32_t {
    velkPackageInfoID = 0,
    velkPackageInfoVersion = 1,
    velkPackageInfoInfoLocation = 2,
    velkPackageInfoCreated = 3,
    velkPackageInfoName = 4,
    velkPackageInfoType = 5,
    velkPackageInfoSize = 6,
    velkPackageInfoCachedLocation = 7,
    velkPackageInfoPackageLocation = 8,
    velkPackageInfoSnippet = 9,
    velkPackageInfoDescription = 10,
    velkPackageInfoAccessInformation = 11,
    velkPackageInfoLicenseInfo = 12,
    velkPackageInfoTags = 13,
    velkPackageInfoItemInfoFile = 14,
    velkPackageInfoThumbnail = 15
};

class PackageHelperAccess;

// One object per package operation; one thread uses an object at a time. Copying copies every
// member (std::bad_alloc when a text cannot be copied); the caller's progress object is never
// owned.
class HELPERLIB_API CInternalPackageHelper : public CWinInetInternetFileCallback {
public:
    struct PackageInfo {
        std::u16string ID;
        std::u16string Name;
        std::u16string PackageLocation;
        std::u16string Type;
        std::int32_t Created = -1; // seconds
        std::int64_t Size = 0;
        std::u16string InfoLocation;
        std::u16string Version;
    };

    CInternalPackageHelper();
    virtual ~CInternalPackageHelper();
    CInternalPackageHelper(const CInternalPackageHelper& other);
    CInternalPackageHelper(CInternalPackageHelper&& other) noexcept;
    CInternalPackageHelper& operator=(const CInternalPackageHelper& other);
    CInternalPackageHelper& operator=(CInternalPackageHelper&& other) noexcept;

    // Progress of the object's downloads, handed on to the caller's progress object; S_OK. Start
    // sets the continue flag and clears the success flag, Update keeps the continue flag the
    // caller's object answered, Finish keeps the outcome.
    long Start(LPCWSTR url, LPCWSTR file, std::int64_t total) override;
    long Finish(bool success) override;
    long Update(std::int64_t done, long secondsLeft, long bytesPerSecond, bool* carryOn) override;

    // The kind of the path's extension (ignoring case); always S_OK.
    HRESULT PackageType(LPCWSTR path, velkPackageKind* kind);
    // One property of a package, an information file or a URL of either. E_POINTER for a null
    // out value, E_INVALIDARG for a path of neither kind or an unknown property, E_FAIL when the
    // information cannot be read. Properties 9 to 15 are the item description's.
    HRESULT GetPackageInfo(LPCWSTR path, velkPackageInfo property, VARIANT* value);
    // Properties 9 to 15 of a local package: the description's texts, or the paths of new
    // temporary copies of the description file (14) and the thumbnail (15), which the caller
    // deletes ("" when the package has none).
    HRESULT GetPackageItemDescription(LPCWSTR path, velkPackageInfo property, VARIANT* value);

    // The values kept by the last information read that stored them (new strings).
    HRESULT GetPackageInfoCreationTime(std::int32_t* created);
    HRESULT GetPackageInfoID(BSTR* id);
    HRESULT GetPackageInfoLocation(BSTR* location);
    // "9.3.1" when no version was stored.
    HRESULT GetPackageInfoVersion(BSTR* version);
    HRESULT GetPackageTargetVersion(BSTR* version);

    // A new string of the index-th resource of the last unpack; E_INVALIDARG outside the list.
    HRESULT GetUnpackedResource(long index, BSTR* path);

    // Unpacks a package file or the package an information file describes (local or remote) into
    // a new folder below `folder` (on entry the base folder, null or empty for the target's
    // default), or finds the folder of an earlier unpack through its cache marker. On success
    // `folder` receives a new string of the unpacked folder (the caller's text is not freed) and
    // `count` the number of resources; on failure both keep their entry values (`count` 0).
    // `expectedType`, when not empty, must be the package's type exactly; `fallbackID` stands in
    // for an information file without an ID. The progress object is not owned.
    HRESULT UnpackPackage(LPCWSTR package, LPCWSTR expectedType, LPCWSTR fallbackID,
                          CWinInetInternetFileCallback* progress, velkPackageTarget* target, BSTR* folder, long* count);
    HRESULT UnpackPackage(LPCWSTR package, LPCWSTR fallbackID, CWinInetInternetFileCallback* progress,
                          velkPackageTarget* target, BSTR* folder, long* count);
    // Unpacks a package file, or one downloaded from a URL after signing in with the credentials
    // (both required for a URL), into `folder`, whose earlier content it replaces once the new
    // content is unpacked and readable. Name, ID and type of the package as new strings.
    HRESULT UnpackURL(LPCWSTR location, LPCWSTR folder, LPCWSTR user, LPCWSTR password, BSTR* name, BSTR* id,
                      BSTR* type);

private:
    friend class PackageHelperAccess; // the library's tests and fuzzing harnesses

    HRESULT GetPackageInfo(LPCWSTR path, bool store, PackageInfo& info);
    // Non-zero on success.
    int ReadInfoFile(LPCWSTR file, bool store, BSTR* id, BSTR* name, BSTR* packageLocation, BSTR* type,
                     std::int32_t* created, std::int64_t* size, BSTR* infoLocation, BSTR* version);
    HRESULT CheckPackageFileCompressionType(LPCWSTR file);
    int ReadItemDescriptionFile(LPCWSTR file, BSTR* snippet, BSTR* description, BSTR* accessInformation,
                                BSTR* licenseInfo, BSTR* tags);
    // Whether the package is unpacked (its marker in the package cache): non-zero with the
    // unpacked folder as a new string; `created` may be raised to the marker's time.
    int IsPackageCached(LPCWSTR name, LPCWSTR id, std::int32_t* created, BSTR* folder);
    int IsPackageCached(const PackageInfo& info, BSTR* folder);

    // The package folders of the desktop and viewer products (the user's setting or the
    // default); always non-zero.
    int GetDesktopLocation(std::u16string& folder);
    int GetOstrevaLocation(std::u16string& folder);
    // The folder to unpack into, created when missing; an automatic target becomes the product
    // chosen. Zero on failure (without the installed-products component only target 3 works).
    int GetUnpackLocation(velkPackageTarget* target, std::u16string& folder);
    // Moves the folder into the versioned subfolder that suits the installed product; stores the
    // product's version. False with the folder unchanged when there is none.
    bool GetVersionedPackageDirectory(std::u16string& folder, velkPackageTarget target);
    // Where the package to unpack is: on entry `path` is the information file; afterwards the
    // local package, the package downloaded into the download cache (`downloaded` 1), or the
    // folder of an earlier unpack (`copyRequired` 0). Download failures map to E_ABORT (also a
    // cancelled progress), E_ACCESSDENIED, E_UNEXPECTED (not found) and E_FAIL.
    HRESULT CheckDownloadCopyRequired(const std::u16string& location, const std::u16string& id,
                                      const std::u16string& name, std::int32_t* created, std::int64_t size,
                                      std::u16string& path, int* copyRequired, int* downloaded);
    // The resources of an unpacked package by its type; may change the target.
    void BuildUnpackagedFilesList(std::u16string& folder, const PackageInfo& info, velkPackageTarget* target);

    HRESULT unpack(LPCWSTR package, LPCWSTR expectedType, LPCWSTR fallbackID, velkPackageTarget* target, BSTR* folder,
                   long* count);
    HRESULT unpackURL(LPCWSTR location, LPCWSTR folder, LPCWSTR user, LPCWSTR password, BSTR* name, BSTR* id,
                      BSTR* type);

    bool GetContinue();
    void SetContinue(bool carryOn);
    bool GetSuccess();
    void SetSuccess(bool success);

    void freeStrings() noexcept;
    void copyFlags(const CInternalPackageHelper& other) noexcept;

    std::list<std::u16string> m_lstUnpackedResources;
    BSTR m_bsInfoLocation;
    BSTR m_bsInfoID;
    BSTR m_bsTargetVersion;
    std::int32_t m_lInfoCreationTime = 0;
    BSTR m_bsInfoVersion;
    CWinInetInternetFileCallback* m_pClientCallback = nullptr;
    std::int32_t m_nArchiveKind = 0;
    bool m_bContinue = true;
    bool m_bSuccess = true;
    bool m_bItemInfoIsJSON = false;

    static InternalCriticalSection m_csContinue;
    static InternalCriticalSection m_csSuccess;
};

} // namespace TervixFileHelperLibEx
