#pragma once

#include <TervixFileHelperLibEx/HelperLibExport.h>

#include <atomic>
#include <cstdint>
#include <string>

namespace http {
class Handle;
class Session;
class Connection;
class Request;
} // namespace http

// Web requests: one request object prepares one request (probe, proxy and server credentials,
// certificate errors, time-outs); the helper downloads, tests connections and posts over it.
namespace TervixFileHelperLibEx {

enum velkRequestType : std::int32_t {
    velkRequestTypeHead = 1,
    velkRequestTypePost = 2,
    velkRequestTypeGet = 3,
    velkRequestTypeMultipartPost = 4
};

// The portal item type of an upload: its "type" and "typeKeywords" texts, and whether the item is
// a service given by URL (10 to 18).
enum velkUploadType : std::int32_t {
    velkUploadTypeLayer = 0,
    velkUploadTypeLayerPackage = 1,
    velkUploadTypeMap = 2,
    velkUploadTypeMapPackage = 3,
    velkUploadTypeOstrevaMap = 4,
    velkUploadTypeOstrevaLayer = 5,
    velkUploadTypeOstrevaAddIn = 6,
    velkUploadTypeTilePackage = 7,
    velkUploadTypeGeoprocessingPackage = 8,
    velkUploadTypeRuntimePackage = 9,
    velkUploadTypeMapService = 10,
    velkUploadTypeGeocodingService = 11,
    velkUploadTypeNetworkAnalysisService = 12,
    velkUploadTypeGlobeService = 13,
    velkUploadTypeGeoprocessingService = 14,
    velkUploadTypeGeodataService = 15,
    velkUploadTypeImageService = 16,
    velkUploadTypeGeometryService = 17,
    velkUploadTypeFeatureService = 18,
    velkUploadTypeServiceDefinition = 19,
    velkUploadTypeLocatorPackage = 20,
    velkUploadTypeKML = 21,
    velkUploadTypeScenePackage = 22
};

enum velkAuthenticationType : std::int32_t {
    velkAuthenticationTypeNone = 0,
    velkAuthenticationTypeCertificate = 1,
    velkAuthenticationTypeIWA = 2
};

enum velkProxyType : std::int32_t {
    velkProxyTypeNoChallenge = 1,
    velkProxyTypeCredentialsSupplied = 2,
    velkProxyTypeNoCredentials = 3
};

// Saved connect, send and receive time-outs of a handle (null: the process-wide defaults).
class HELPERLIB_API CInternetTimeouts {
public:
    CInternetTimeouts() = default;
    ~CInternetTimeouts() { Restore(); }
    CInternetTimeouts(const CInternetTimeouts&) = delete;
    CInternetTimeouts& operator=(const CInternetTimeouts&) = delete;

    // Remembers the handle's time-outs and sets all three to the milliseconds.
    void Save(http::Handle* handle, std::uint32_t milliseconds);
    // Puts the remembered values back and forgets the handle.
    void Restore();
    // Forgets without restoring (the handle went).
    void Drop() {
        m_bSaved = false;
        m_hHandle = nullptr;
    }

    std::uint32_t m_dwConnect = 0;
    std::uint32_t m_dwSend = 0;
    std::uint32_t m_dwReceive = 0;
    http::Handle* m_hHandle = nullptr;
    bool m_bSaved = false;
};

class HELPERLIB_API CWinInetRequest {
public:
    CWinInetRequest();
    ~CWinInetRequest();
    // A copy would close the handles twice.
    CWinInetRequest(const CWinInetRequest&) = delete;
    CWinInetRequest& operator=(const CWinInetRequest&) = delete;

    // 1 ready to send, 0 failure, 4 URL not understood, 10 neither http nor https, 20 connection lost.
    int OpenRequest(LPCWSTR url, LPCWSTR agent, LPCWSTR referer, velkRequestType kind, HWND parent);
    void CloseRequest();
    void SetTimeouts(long milliseconds);

    unsigned long GetHttpStatusCode() const { return m_dwHttpStatusCode; }
    velkAuthenticationType GetAuthenticationType() const { return m_eAuthenticationType; }
    velkProxyType GetProxyStatus() const { return m_eProxyStatus; }
    LPCWSTR GetBoundary() const { return m_pszBoundary.empty() ? nullptr : m_pszBoundary.c_str(); }
    http::Session* GetSession() const { return m_hSession; }
    http::Connection* GetConnect() const { return m_hConnect; }
    http::Request* GetRequest() const { return m_hRequest; }
    bool HasSession() const { return m_hSession != nullptr; }
    bool HasConnection() const { return m_hConnect != nullptr; }
    bool HasRequest() const { return m_hRequest != nullptr; }
    void ResetProxySessionFlag() { m_bSessionProxyRequest = false; }

    // When set, the user is no longer asked for proxy (server) credentials in this process.
    static std::atomic<bool> m_bSessionProxyRequest;
    static std::atomic<bool> m_bSessionServerRequest;

private:
    int probe(const std::string& host, bool secure, const std::string& path, HWND parent);
    bool openHandle(const char* verb, const std::string& path, bool secure);
    void closeRequestHandle();

    http::Session* m_hSession = nullptr;
    http::Connection* m_hConnect = nullptr;
    http::Request* m_hRequest = nullptr;
    std::u16string m_szCallerKey;
    std::u16string m_pszBoundary;
    velkAuthenticationType m_eAuthenticationType = velkAuthenticationTypeNone;
    velkProxyType m_eProxyStatus = velkProxyTypeNoChallenge;
    CInternetTimeouts m_connectTimeouts;
    CInternetTimeouts m_sessionTimeouts;
    CInternetTimeouts m_requestTimeouts;
    unsigned long m_dwHttpStatusCode = 200;
    bool m_bProbePending = true;
};

// Progress of a transfer. Results are ignored.
class HELPERLIB_API CWinInetInternetFileCallback {
public:
    virtual long Start(LPCWSTR url, LPCWSTR file, std::int64_t total) = 0;
    virtual long Finish(bool success) = 0;
    virtual long Update(std::int64_t done, long secondsLeft, long bytesPerSecond, bool* carryOn) = 0;
};

// Three slots nothing in the library calls.
class HELPERLIB_API CWinInetCallback {
public:
    virtual long Start(LPCWSTR url, LPCWSTR file, std::int64_t total) = 0;
    virtual long Finish(bool success) = 0;
    virtual long Update(std::int64_t done, long secondsLeft, long bytesPerSecond, bool* carryOn) = 0;
};

class HELPERLIB_API CWinInetHelper {
public:
    CWinInetHelper();
    ~CWinInetHelper();
    CWinInetHelper(const CWinInetHelper& other);
    CWinInetHelper& operator=(const CWinInetHelper& other);

    // 1 done, 0 failure, 2 cancelled (or sign-on not completed), 3 access denied, 5 not found.
    int Download(CWinInetInternetFileCallback* callback, LPCWSTR agent, LPCWSTR url, LPCWSTR referer,
                 std::int64_t expectedSize, LPCWSTR file, long* elapsedMilliseconds, bool unused);
    bool IsConnectedToURL(LPCWSTR url, long timeoutSeconds);
    int MakePostRequest(LPCWSTR agent, LPCWSTR url, LPCWSTR referer, LPCWSTR parameters, LPCWSTR file);
    int MakePostRequestWithBody(LPCWSTR agent, LPCWSTR url, LPCWSTR referer, LPCWSTR body, LPCWSTR file);
    int TestProxyConnection(LPCWSTR agent, LPCWSTR url);
    void ResetProxySessionTestFlag();
    void SetAfCoreStatus(std::u16string status);

    static int GetTransferBufferSize();
    static std::int64_t GetUploadPartSize();

    // Uploads put a file (or a service URL, types 10 to 18) onto the portal as an item. Results:
    // 1 done, 0 a sending step failed, 2 stopped by the user, 4, 10, 20 the request layer's, 9 the
    // file is missing, 11 the file is over 2 GiB, 30 refused by the portal or cancelled. Texts
    // handed out are new system strings for the caller to free.
    // The whole item in one request to the caller's URL.
    int Upload(CWinInetInternetFileCallback* callback, LPCWSTR agent, LPCWSTR url, LPCWSTR referer, LPCWSTR file,
               LPCWSTR thumbnail, double extent1, double extent2, double extent3, double extent4, bool overwrite,
               bool reserved, velkUploadType type, LPCWSTR tags, LPCWSTR snippet, LPCWSTR description,
               LPCWSTR accessInformation, long* reserved2, BSTR* errorMessage, BSTR* itemId);
    // The item created, its file sent in numbered parts, then committed (or cancelled).
    int UploadInParts(CWinInetInternetFileCallback* callback, LPCWSTR agent, LPCWSTR token, LPCWSTR referer,
                      LPCWSTR file, LPCWSTR folder, LPCWSTR thumbnail, double extent1, double extent2, double extent3,
                      double extent4, bool overwrite, bool reserved, velkUploadType type, LPCWSTR tags, LPCWSTR snippet,
                      LPCWSTR description, LPCWSTR accessInformation, long* reserved2, BSTR* errorMessage,
                      BSTR* itemId);
    // The fields (and thumbnail) of an existing item, without the file's bytes.
    int Update(CWinInetInternetFileCallback* callback, LPCWSTR agent, LPCWSTR token, LPCWSTR referer, BSTR itemId,
               LPCWSTR file, LPCWSTR reserved3, LPCWSTR thumbnail, double extent1, double extent2, double extent3,
               double extent4, bool overwrite, bool reserved, velkUploadType type, LPCWSTR tags, LPCWSTR snippet,
               LPCWSTR description, LPCWSTR accessInformation, long* reserved2, BSTR* errorMessage);

    // The last error text (owned by the object; null before the first).
    BSTR GetLastErrorText() const { return m_bstrPartError; }

    static bool m_bSessionProxyRequest;

private:
    struct UploadProgress;
    // The item form's three sections (head, thumbnail, tail) for the request's boundary.
    void BuildItemForm(LPCWSTR file, LPCWSTR thumbnail, double extent1, double extent2, double extent3, double extent4,
                       LPCWSTR boundary, bool overwrite, velkUploadType type, LPCWSTR tags, LPCWSTR snippet,
                       LPCWSTR description, LPCWSTR accessInformation, bool filePart, std::string* head,
                       std::string* thumbnailSection, std::string* tail);
    // The item form without the file's bytes; 1 or 0.
    int AddItemInMultipartPost(CWinInetRequest& request, LPCWSTR file, LPCWSTR unused, LPCWSTR thumbnail,
                               double extent1, double extent2, double extent3, double extent4, LPCWSTR boundary,
                               bool overwrite, velkUploadType type, LPCWSTR tags, LPCWSTR snippet, LPCWSTR description,
                               LPCWSTR accessInformation, bool noFilePart);
    // The item form with the file's bytes, with progress; 1, 0 or 2.
    int UploadFileInMultipartPost(CWinInetInternetFileCallback* callback, CWinInetRequest& request, LPCWSTR file,
                                  LPCWSTR thumbnail, double extent1, double extent2, double extent3, double extent4,
                                  LPCWSTR boundary, bool overwrite, velkUploadType type, LPCWSTR tags, LPCWSTR snippet,
                                  LPCWSTR description, LPCWSTR accessInformation);
    // One part of an upload in parts; 1, 0, 2, 30 or 40 (the token is invalid).
    int UploadFilePartInMultipartPost(CWinInetRequest& request, UploadProgress& progress, LPCWSTR file,
                                      std::int64_t offset, std::int64_t partNumber);
    // The file name as a query value (UTF-8, percent-encoded); false when it cannot be converted.
    static bool EscapeFileNameForQuery(LPCWSTR name, std::u16string* escaped);
    // Seconds since the upload began.
    double UploadSeconds() const;
    int MakeHeadRequest(LPCWSTR agent, LPCWSTR url, LPCWSTR referer);
    void ShowErrorMessage(LPCWSTR text);
    int MakePostRequest(CWinInetRequest& request, std::string* response);
    void ResetToken();

    std::u16string m_szCallerKey;
    std::int64_t m_liUploadStart = 0;
    std::int64_t m_liCounterFrequency = 0;
    long m_lSecondsLeft = 0;
    std::int64_t m_llBytesSent = 0;
    BSTR m_bstrPartError = nullptr;
    // Read once per upload, so that a setting changed meanwhile moves no part.
    std::int64_t m_llPartSize = 0;
    int m_iBufferSize = 0;
    std::u16string m_strAfCoreStatus;
    // curl's text of the last failed transfer, for ShowErrorMessage.
    std::string m_lastTransferError;
};

} // namespace TervixFileHelperLibEx
