#include <TervixFileHelperLibEx/PackageHelper.h>
#include <TervixFileHelperLibEx/Utilities.h>

#include "PackageCache.h"
#include "PackageFiles.h"
#include "SevenZipReader.h"
#include "Xml.h"
#include "helperlib/util/Text.h"

#include "gnrarchive/Extraction.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <limits>
#include <new>
#include <optional>
#include <utility>

namespace TervixFileHelperLibEx {

using helperlib::view;

InternalCriticalSection CInternalPackageHelper::m_csContinue;
InternalCriticalSection CInternalPackageHelper::m_csSuccess;

namespace {

constexpr const char16_t* DOWNLOAD_AGENT = u"Tervix FileHandler Package Download";
constexpr const char16_t* PACKAGE_INFO_ITEM = u"velkinfo\\item.pkinfo";
constexpr const char16_t* DEFAULT_VERSION = u"9.3.1";
constexpr const char16_t* DEFAULT_TYPE = u"Layer Package";

BSTR copyOf(BSTR text) {
    BSTR copy = SysAllocStringLen(text, SysStringLen(text));
    if (copy == nullptr)
        throw std::bad_alloc();
    return copy;
}

BSTR newText(std::u16string_view text) {
    BSTR copy = helperlib::newBSTR(text);
    if (copy == nullptr)
        throw std::bad_alloc();
    return copy;
}

void setText(BSTR* slot, std::u16string_view text) {
    if (slot == nullptr)
        return;
    BSTR fresh = newText(text);
    SysFreeString(*slot);
    *slot = fresh;
}

// Owns one system string.
struct Text {
    BSTR value = nullptr;
    Text() : value(newText(u"")) {}
    ~Text() { SysFreeString(value); }
    Text(const Text&) = delete;
    Text& operator=(const Text&) = delete;
    std::u16string str() const { return std::u16string(value, SysStringLen(value)); }
};

bool isSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Leading white space, an optional sign, then decimal digits up to the first other character;
// no digits give 0, values beyond 64 bits the nearest limit.
std::int64_t leadingInteger(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size() && isSpace(text[at]))
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
        negative = text[at++] == '-';
    std::uint64_t magnitude = 0;
    bool overflow = false;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
        const unsigned digit = static_cast<unsigned>(text[at] - '0');
        if (magnitude > (std::numeric_limits<std::uint64_t>::max() - digit) / 10)
            overflow = true;
        else
            magnitude = magnitude * 10 + digit;
    }
    constexpr std::uint64_t maxPositive = std::numeric_limits<std::int64_t>::max();
    if (negative) {
        if (overflow || magnitude > maxPositive + 1)
            return std::numeric_limits<std::int64_t>::min();
        return magnitude == maxPositive + 1 ? std::numeric_limits<std::int64_t>::min()
                                            : -static_cast<std::int64_t>(magnitude);
    }
    if (overflow || magnitude > maxPositive)
        return std::numeric_limits<std::int64_t>::max();
    return static_cast<std::int64_t>(magnitude);
}

// The whole text as a 64-bit integer (white space around it allowed); 0 when it is not one.
std::int64_t wholeInteger(std::string_view text) {
    while (!text.empty() && isSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back()))
        text.remove_suffix(1);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    std::int64_t value = 0;
    const auto [rest, status] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (status != std::errc() || rest != text.data() + text.size())
        return 0;
    return value;
}

// The element's name as the document spells it (with its prefix).
std::u16string elementName(const xmlNode* node) {
    std::string name;
    if (node->ns != nullptr && node->ns->prefix != nullptr)
        name = reinterpret_cast<const char*>(node->ns->prefix) + std::string(":");
    if (node->name != nullptr)
        name += reinterpret_cast<const char*>(node->name);
    return win32compat::toUTF16(name);
}

bool isFolder(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// The folder with its missing parents, 0700 for the ones made here.
bool makeFolders(const std::string& folder) {
    if (folder.empty() || isFolder(folder))
        return !folder.empty();
    for (std::size_t at = folder.find('/', 1); at != std::string::npos; at = folder.find('/', at + 1)) {
        const std::string part = folder.substr(0, at);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    return isFolder(folder);
}

HRESULT failureOf(const std::exception& error) {
    return dynamic_cast<const std::bad_alloc*>(&error) != nullptr ? E_OUTOFMEMORY : E_FAIL;
}

} // namespace

CInternalPackageHelper::CInternalPackageHelper()
    : m_bsInfoLocation(newText(u"")), m_bsInfoID(nullptr), m_bsTargetVersion(nullptr), m_bsInfoVersion(nullptr) {
    try {
        m_bsInfoID = newText(u"");
        m_bsTargetVersion = newText(u"");
        m_bsInfoVersion = newText(u"");
    } catch (...) {
        freeStrings();
        throw;
    }
}

CInternalPackageHelper::~CInternalPackageHelper() {
    freeStrings();
}

void CInternalPackageHelper::freeStrings() noexcept {
    SysFreeString(m_bsInfoLocation);
    SysFreeString(m_bsInfoID);
    SysFreeString(m_bsTargetVersion);
    SysFreeString(m_bsInfoVersion);
    m_bsInfoLocation = m_bsInfoID = m_bsTargetVersion = m_bsInfoVersion = nullptr;
}

// The two flags, each under its lock.
void CInternalPackageHelper::copyFlags(const CInternalPackageHelper& other) noexcept {
    {
        InternalAutoLock lock(m_csContinue);
        m_bContinue = other.m_bContinue;
    }
    InternalAutoLock lock(m_csSuccess);
    m_bSuccess = other.m_bSuccess;
}

CInternalPackageHelper::CInternalPackageHelper(const CInternalPackageHelper& other)
    : CWinInetInternetFileCallback(other), m_lstUnpackedResources(other.m_lstUnpackedResources),
      m_bsInfoLocation(nullptr), m_bsInfoID(nullptr), m_bsTargetVersion(nullptr),
      m_lInfoCreationTime(other.m_lInfoCreationTime), m_bsInfoVersion(nullptr),
      m_pClientCallback(other.m_pClientCallback), m_nArchiveKind(other.m_nArchiveKind),
      m_bItemInfoIsJSON(other.m_bItemInfoIsJSON) {
    copyFlags(other);
    try {
        m_bsInfoLocation = copyOf(other.m_bsInfoLocation);
        m_bsInfoID = copyOf(other.m_bsInfoID);
        m_bsTargetVersion = copyOf(other.m_bsTargetVersion);
        m_bsInfoVersion = copyOf(other.m_bsInfoVersion);
    } catch (...) {
        freeStrings();
        throw;
    }
}

CInternalPackageHelper::CInternalPackageHelper(CInternalPackageHelper&& other) noexcept
    : CWinInetInternetFileCallback(other), m_lstUnpackedResources(std::move(other.m_lstUnpackedResources)),
      m_bsInfoLocation(std::exchange(other.m_bsInfoLocation, nullptr)),
      m_bsInfoID(std::exchange(other.m_bsInfoID, nullptr)),
      m_bsTargetVersion(std::exchange(other.m_bsTargetVersion, nullptr)),
      m_lInfoCreationTime(other.m_lInfoCreationTime), m_bsInfoVersion(std::exchange(other.m_bsInfoVersion, nullptr)),
      m_pClientCallback(other.m_pClientCallback), m_nArchiveKind(other.m_nArchiveKind),
      m_bItemInfoIsJSON(other.m_bItemInfoIsJSON) {
    copyFlags(other);
}

CInternalPackageHelper& CInternalPackageHelper::operator=(const CInternalPackageHelper& other) {
    if (this != &other) {
        CInternalPackageHelper copy(other);
        *this = std::move(copy);
    }
    return *this;
}

CInternalPackageHelper& CInternalPackageHelper::operator=(CInternalPackageHelper&& other) noexcept {
    if (this != &other) {
        freeStrings();
        m_lstUnpackedResources = std::move(other.m_lstUnpackedResources);
        m_bsInfoLocation = std::exchange(other.m_bsInfoLocation, nullptr);
        m_bsInfoID = std::exchange(other.m_bsInfoID, nullptr);
        m_bsTargetVersion = std::exchange(other.m_bsTargetVersion, nullptr);
        m_lInfoCreationTime = other.m_lInfoCreationTime;
        m_bsInfoVersion = std::exchange(other.m_bsInfoVersion, nullptr);
        m_pClientCallback = other.m_pClientCallback;
        m_nArchiveKind = other.m_nArchiveKind;
        copyFlags(other);
        m_bItemInfoIsJSON = other.m_bItemInfoIsJSON;
    }
    return *this;
}

// A transfer begins: continue and not (yet) successful.
long CInternalPackageHelper::Start(LPCWSTR url, LPCWSTR file, std::int64_t total) {
    SetContinue(true);
    SetSuccess(false);
    if (m_pClientCallback != nullptr)
        m_pClientCallback->Start(url, file, total);
    return S_OK;
}

long CInternalPackageHelper::Finish(bool success) {
    SetSuccess(success);
    if (m_pClientCallback != nullptr)
        m_pClientCallback->Finish(GetSuccess());
    return S_OK;
}

// The caller's object may clear the continue flag; the object keeps what it answered.
long CInternalPackageHelper::Update(std::int64_t done, long secondsLeft, long bytesPerSecond, bool* carryOn) {
    if (m_pClientCallback != nullptr)
        m_pClientCallback->Update(done, secondsLeft, bytesPerSecond, carryOn);
    if (carryOn != nullptr)
        SetContinue(*carryOn);
    return S_OK;
}

bool CInternalPackageHelper::GetContinue() {
    InternalAutoLock lock(m_csContinue);
    return m_bContinue;
}

void CInternalPackageHelper::SetContinue(bool carryOn) {
    InternalAutoLock lock(m_csContinue);
    m_bContinue = carryOn;
}

bool CInternalPackageHelper::GetSuccess() {
    InternalAutoLock lock(m_csSuccess);
    return m_bSuccess;
}

void CInternalPackageHelper::SetSuccess(bool success) {
    InternalAutoLock lock(m_csSuccess);
    m_bSuccess = success;
}

HRESULT CInternalPackageHelper::PackageType(LPCWSTR path, velkPackageKind* kind) {
    if (kind == nullptr)
        return E_POINTER;
    const std::u16string_view extension = helperlib::pathExtension(view(path));
    using helperlib::equalsIgnoreCase;
    if (helperlib::isInfoFileExtension(extension))
        *kind = velkPackageKindInfoFile;
    else if (equalsIgnoreCase(extension, u".lpk"))
        *kind = velkPackageKindLayer;
    else if (equalsIgnoreCase(extension, u".tpk"))
        *kind = velkPackageKindTile;
    else if (equalsIgnoreCase(extension, u".gpk") || equalsIgnoreCase(extension, u".gpkx"))
        *kind = velkPackageKindGeoprocessing;
    else if (equalsIgnoreCase(extension, u".mpk") || equalsIgnoreCase(extension, u".mpkx"))
        *kind = velkPackageKindMap;
    else if (equalsIgnoreCase(extension, u".gcpk"))
        *kind = velkPackageKindLocator;
    else
        *kind = velkPackageKindUnknown;
    return S_OK;
}

HRESULT CInternalPackageHelper::CheckPackageFileCompressionType(LPCWSTR file) {
    std::FILE* in = std::fopen(win32compat::toUTF8(view(file)).c_str(), "rb");
    if (in == nullptr)
        return S_OK;
    unsigned char head[2] = {};
    const std::size_t got = std::fread(head, 1, 2, in);
    std::fclose(in);
    if (got == 0)
        return E_FAIL;
    if (got == 2) {
        const char a = util::toLowerASCII(static_cast<char>(head[0]));
        const char b = util::toLowerASCII(static_cast<char>(head[1]));
        if ((a == 'p' && b == 'k') || (a == '7' && b == 'z'))
            m_nArchiveKind = 2;
    }
    return m_nArchiveKind != 0 ? S_OK : E_FAIL;
}

int CInternalPackageHelper::ReadInfoFile(LPCWSTR file, bool store, BSTR* id, BSTR* name, BSTR* packageLocation,
                                         BSTR* type, std::int32_t* created, std::int64_t* size, BSTR* infoLocation,
                                         BSTR* version) {
    setText(name, u"missing name");
    const std::u16string_view path = view(file);
    std::string local = win32compat::toUTF8(path);
    if (IsURL(file)) {
        // A fresh copy replaces the cached one; without a download the cached copy is read.
        const std::string folder = win32compat::toUTF8(GenerateCachedPackageFilePath(path));
        if (!makeFolders(folder.substr(0, folder.size() - 1)))
            return 0;
        local = folder + "cached.pkinfo";
        helperlib::FileRemover partial{helperlib::makeUniqueFile(folder, "cached.pkinfo.", ".dload")};
        if (!partial.path.empty()) {
            CWinInetHelper helper;
            const std::u16string target = win32compat::toUTF16(partial.path);
            if (helper.Download(nullptr, DOWNLOAD_AGENT, file, nullptr, 0, target.c_str(), nullptr, false) == 1) {
                if (::rename(partial.path.c_str(), local.c_str()) != 0)
                    return 0;
                partial.path.clear();
            }
        }
        struct stat status {};
        if (::stat(local.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
            return 0;
    }
    const helperlib::xml::Document doc = helperlib::xml::load(local);
    if (!doc)
        return 0;
    const xmlNode* root = xmlDocGetRootElement(doc.get());
    if (root == nullptr)
        return 0;

    int counted = 0;
    std::string value;
    for (const xmlNode* child = root->children; child != nullptr; child = child->next) {
        if (child->type != XML_ELEMENT_NODE)
            continue;
        const std::u16string element = elementName(child);
        if (element.empty())
            continue;
        const bool readable = helperlib::xml::nodeValue(child->children, value);
        auto is = [&](std::u16string_view known) { return helperlib::equalsIgnoreCase(element, known); };
        if (is(u"name") || is(u"id")) {
            if (!readable)
                return 0;
            ++counted;
            const std::u16string text = win32compat::toUTF16(value);
            if (is(u"name")) {
                setText(name, text);
            } else {
                setText(id, text);
                if (store)
                    setText(&m_bsInfoID, text);
            }
            if (text.empty())
                return 0;
        } else if (!readable) {
            continue;
        } else if (is(u"size")) {
            ++counted;
            if (size != nullptr)
                *size = wholeInteger(value);
        } else if (is(u"created")) {
            ++counted;
            const auto seconds = static_cast<std::int32_t>(leadingInteger(value) / 1000);
            if (created != nullptr)
                *created = seconds;
            if (store)
                m_lInfoCreationTime = seconds;
        } else if (is(u"type")) {
            ++counted;
            setText(type, win32compat::toUTF16(value));
        } else if (is(u"packagelocation")) {
            ++counted;
            setText(packageLocation, win32compat::toUTF16(value));
        } else if (is(u"pkinfolocation")) {
            ++counted;
            setText(infoLocation, win32compat::toUTF16(value));
            if (store)
                setText(&m_bsInfoLocation, win32compat::toUTF16(value));
        } else if (is(u"version")) {
            ++counted;
            setText(version, win32compat::toUTF16(value));
            if (store)
                setText(&m_bsInfoVersion, win32compat::toUTF16(value));
        }
    }
    return counted > 0 ? 1 : 0;
}

HRESULT CInternalPackageHelper::GetPackageInfo(LPCWSTR path, bool store, PackageInfo& info) {
    const std::u16string_view extension = helperlib::pathExtension(view(path));
    std::u16string infoFile(view(path));
    // The temporary places of this call, removed when it ends.
    helperlib::FileRemover downloaded;
    std::optional<helperlib::PrivateFolder> extraction;
    if (!helperlib::isInfoFileExtension(extension)) {
        if (!helperlib::isPackageExtension(extension))
            return E_INVALIDARG;
        std::u16string archive(view(path));
        if (IsURL(path)) {
            downloaded.path = helperlib::makeUniqueFile(helperlib::processTempFolder(), "pac", ".tmp");
            if (downloaded.path.empty())
                return E_FAIL;
            archive = win32compat::toUTF16(downloaded.path);
            CWinInetHelper helper;
            if (helper.Download(m_pClientCallback != nullptr ? this : nullptr, DOWNLOAD_AGENT, path, nullptr, 0,
                                archive.c_str(), nullptr, false) != 1 ||
                !FileExists(archive.c_str()))
                return E_FAIL;
        }
        const HRESULT checked = CheckPackageFileCompressionType(archive.c_str());
        if (FAILED(checked))
            return checked;
        if (m_nArchiveKind != 2)
            return E_INVALIDARG;
        velkSevenZip::C7ZipReader reader;
        const HRESULT initialized = reader.Initialize();
        if (FAILED(initialized))
            return initialized;
        infoFile.clear();
        extraction.emplace();
        if (extraction->made() && SUCCEEDED(reader.Open(archive.c_str()))) {
            const std::int32_t index = reader.FindItem(PACKAGE_INFO_ITEM);
            const std::u16string folder = win32compat::toUTF16(extraction->path());
            if (index >= 0 && SUCCEEDED(reader.ExtractItem(PACKAGE_INFO_ITEM, folder.c_str()))) {
                std::string written = extraction->path();
                for (const std::string& part :
                     gnrarchive::itemPathComponents(win32compat::toUTF8(reader.ItemPath(index))))
                    written += part + "/";
                written.pop_back();
                infoFile = win32compat::toUTF16(written);
            }
        }
    }
    if (!IsURL(infoFile.c_str()) && !FileExists(infoFile.c_str()))
        return E_INVALIDARG;

    Text id, name, packageLocation, type, infoLocation, version;
    std::int32_t created = -1;
    std::int64_t size = 0;
    if (ReadInfoFile(infoFile.c_str(), store, &id.value, &name.value, &packageLocation.value, &type.value, &created,
                     &size, &infoLocation.value, &version.value) == 0)
        return E_FAIL;
    PackageInfo read;
    read.ID = id.str();
    read.Name = name.str();
    read.PackageLocation = packageLocation.str();
    read.Type = type.str();
    read.Created = created;
    read.Size = size;
    read.InfoLocation = infoLocation.str();
    read.Version = version.str();
    info = std::move(read);
    return S_OK;
}

HRESULT CInternalPackageHelper::GetPackageInfo(LPCWSTR path, velkPackageInfo property, VARIANT* value) {
    if (value == nullptr)
        return E_POINTER;
    try {
        if (property >= velkPackageInfoSnippet && property <= velkPackageInfoThumbnail)
            return GetPackageItemDescription(path, property, value);
        PackageInfo info;
        const HRESULT hr = GetPackageInfo(path, false, info);
        if (FAILED(hr))
            return hr;
        VARIANT result;
        VariantInit(&result);
        auto text = [&](std::u16string_view t) {
            result.vt = VT_BSTR;
            result.bstrVal = newText(t);
        };
        switch (property) {
        case velkPackageInfoID:
            text(info.ID);
            break;
        case velkPackageInfoVersion:
            text(info.Version.empty() ? DEFAULT_VERSION : info.Version);
            break;
        case velkPackageInfoInfoLocation:
            text(info.InfoLocation);
            break;
        case velkPackageInfoCreated:
            result.vt = VT_I4;
            result.lVal = info.Created;
            break;
        case velkPackageInfoName:
            text(info.Name);
            break;
        case velkPackageInfoType:
            text(info.Type.empty() ? DEFAULT_TYPE : info.Type);
            break;
        case velkPackageInfoSize:
            result.vt = VT_I8;
            result.llVal = info.Size;
            break;
        case velkPackageInfoCachedLocation: {
            BSTR folder = nullptr;
            if (IsPackageCached(info, &folder) != 0 && DirectoryExists(folder)) {
                result.vt = VT_BSTR;
                result.bstrVal = folder;
            } else {
                SysFreeString(folder);
            }
            break;
        }
        case velkPackageInfoPackageLocation:
            text(info.PackageLocation);
            break;
        default:
            return E_INVALIDARG;
        }
        VariantClear(value);
        *value = result;
        return S_OK;
    } catch (const std::exception& error) {
        return failureOf(error);
    } catch (...) {
        return E_FAIL;
    }
}

int CInternalPackageHelper::IsPackageCached(LPCWSTR name, LPCWSTR id, std::int32_t* created, BSTR* folder) {
    std::int32_t time = created != nullptr ? *created : 0;
    std::u16string found;
    if (!TervixFileHelperLibEx::IsPackageCached(view(name), view(id), time, found))
        return 0;
    if (folder != nullptr)
        setText(folder, found);
    if (created != nullptr)
        *created = time;
    return 1;
}

int CInternalPackageHelper::IsPackageCached(const PackageInfo& info, BSTR* folder) {
    std::int32_t created = info.Created;
    return IsPackageCached(info.Name.c_str(), info.ID.c_str(), &created, folder);
}

HRESULT CInternalPackageHelper::GetPackageInfoCreationTime(std::int32_t* created) {
    if (created == nullptr)
        return E_POINTER;
    *created = m_lInfoCreationTime;
    return S_OK;
}

namespace {
HRESULT handOut(BSTR* out, std::u16string_view text) {
    if (out == nullptr)
        return E_POINTER;
    BSTR copy = helperlib::newBSTR(text);
    if (copy == nullptr)
        return E_OUTOFMEMORY;
    *out = copy;
    return S_OK;
}
std::u16string_view textOf(BSTR text) {
    return std::u16string_view(text, SysStringLen(text));
}
} // namespace

HRESULT CInternalPackageHelper::GetPackageInfoID(BSTR* id) {
    return handOut(id, textOf(m_bsInfoID));
}

HRESULT CInternalPackageHelper::GetPackageInfoLocation(BSTR* location) {
    return handOut(location, textOf(m_bsInfoLocation));
}

HRESULT CInternalPackageHelper::GetPackageInfoVersion(BSTR* version) {
    const std::u16string_view stored = textOf(m_bsInfoVersion);
    return handOut(version, stored.empty() ? std::u16string_view(DEFAULT_VERSION) : stored);
}

HRESULT CInternalPackageHelper::GetPackageTargetVersion(BSTR* version) {
    return handOut(version, textOf(m_bsTargetVersion));
}

} // namespace TervixFileHelperLibEx
