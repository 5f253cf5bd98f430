#include <TervixFileHelperLibEx/URLTokenManager.h>

#include "OnlineSkinImage.h"
#include "PortalRecords.h"
#include "TemporaryFile.h"
#include "URLSet.h"

#include <TervixFileHelperLibEx/Portal.h>
#include <TervixFileHelperLibEx/SessionState.h>
#include <TervixFileHelperLibEx/Utilities.h>
#include <TervixFileHelperLibEx/WinInet.h>

#include "helperlib/util/ProcessValues.h"
#include "helperlib/util/Settings.h"
#include "helperlib/util/Text.h"
#include "helperlib/web/CompanionProgram.h"
#include "helperlib/web/Credentials.h"
#include "helperlib/web/WebUrl.h"

#include <settingsstore/SettingsStore.h>

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xpath.h>

#include <fstream>
#include <mutex>

namespace helperlib {

namespace {

constexpr const char* HOME_SERVER_VALUE = "HomeServerURIFile";
constexpr const char* CONNECTION_STATUS_VALUE = "Connection Status";
constexpr const char* SUPPORTS_OAUTH_VALUE = "Supports OAuth";
constexpr const char* VALID_VALUE = "Valid";
// Hosts besides the portal's own that may receive sign-in requests (";" or "," between them).
constexpr const char* SECURE_HOSTS_VALUE = "Secure Hosts";
constexpr std::size_t HOME_SERVER_LIMIT = 2047;
constexpr std::u16string_view LIST_NAME = u"tervixuris.xml";
constexpr std::u16string_view SELF_DESCRIPTION = u"sharing/rest/portals/self?f=json";
constexpr const char16_t* LIST_AGENT = u"Tervix URI Download Build " HELPERLIB_BUILD_NUMBER;
constexpr std::int32_t CODE_SET_PORTAL = 777;

// The process-wide URL set of the current portal.
struct URLSetState {
    std::recursive_mutex lock;
    std::u16string portal, secure, update, ping, speed, bing, basemap, globeBasemap, forgotten, newAccount;
    std::u16string siteName = defaultSiteName();
    VARIANT_BOOL multiTenant = VARIANT_FALSE;
    std::u16string lastAccessed;
    bool attempted = false;
    int generation = 0;

    void resetMembers() {
        for (std::u16string* member :
             {&portal, &secure, &update, &ping, &speed, &bing, &basemap, &globeBasemap, &forgotten, &newAccount})
            member->clear();
        siteName = defaultSiteName();
        multiTenant = VARIANT_FALSE;
    }
};

URLSetState& urlSet() {
    static URLSetState state;
    if (&testseams::urlSetGeneration != nullptr) {
        const int generation = testseams::urlSetGeneration();
        if (generation != state.generation) {
            state.resetMembers();
            state.lastAccessed.clear();
            state.attempted = false;
            state.generation = generation;
        }
    }
    return state;
}

bool isHttpURL(std::u16string_view url) {
    return startsWithIgnoreCase(url, u"http://") || startsWithIgnoreCase(url, u"https://");
}

// A member of the list that names where sign-in requests go: https on the portal's host or on
// a host the settings allow, else nothing.
std::u16string trustedSecureURL(const std::u16string& url, const std::u16string& portal) {
    bool secure = false;
    const std::string host = urlHost(url, &secure);
    if (host.empty() || !secure)
        return {};
    if (host == urlHost(portal))
        return url;
    const std::string allowed =
        settingsstore::readString(settingsstore::Hive::CurrentUser, ONLINE_KEY, SECURE_HOSTS_VALUE).value_or("");
    std::size_t start = 0;
    while (start <= allowed.size()) {
        std::size_t end = allowed.find_first_of(";,", start);
        if (end == std::string::npos)
            end = allowed.size();
        std::string entry = allowed.substr(start, end - start);
        while (!entry.empty() && entry.front() == ' ')
            entry.erase(0, 1);
        while (!entry.empty() && entry.back() == ' ')
            entry.pop_back();
        if (!entry.empty() && equalsIgnoreCase(fromASCII(entry), fromASCII(host)))
            return url;
        start = end + 1;
    }
    return {};
}

bool readFileBytes(const std::string& path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes.resize(URI_LIST_LIMIT + 1);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes.size() <= URI_LIST_LIMIT;
}

// The first child's value of the first node the path selects; false when there is none.
bool firstChildValue(xmlXPathContext* context, const char* path, std::u16string& out) {
    xmlXPathObject* found = xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(path), context);
    if (found == nullptr)
        return false;
    bool read = false;
    if (found->type == XPATH_NODESET && found->nodesetval != nullptr && found->nodesetval->nodeNr > 0) {
        const xmlNode* node = found->nodesetval->nodeTab[0];
        const xmlNode* child = node != nullptr ? node->children : nullptr;
        const bool valued =
            child != nullptr && (child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE ||
                                 child->type == XML_COMMENT_NODE || child->type == XML_PI_NODE);
        if (valued && child->content != nullptr && child->content[0] != 0) {
            out = win32compat::toUTF16(reinterpret_cast<const char*>(child->content));
            read = true;
        }
    }
    xmlXPathFreeObject(found);
    return read;
}

} // namespace

bool parseURIList(std::string_view bytes, URIListValues& values) {
    if (bytes.size() > URI_LIST_LIMIT)
        return false;
    xmlDoc* doc = xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), "tervixuris.xml", nullptr,
                                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (doc == nullptr)
        return false;
    if (xmlDocGetRootElement(doc) != nullptr) {
        xmlXPathContext* context = xmlXPathNewContext(doc);
        if (context != nullptr) {
            const std::pair<const char*, std::u16string*> elements[] = {
                {"//TervixOnlineURIList/Secure", &values.secure},
                {"//TervixOnlineURIList/BingAdaptor", &values.bingAdaptor},
                {"//TervixOnlineURIList/Update", &values.update},
                {"//TervixOnlineURIList/PingTest", &values.pingTest},
                {"//TervixOnlineURIList/SpeedTest", &values.speedTest},
                {"//TervixOnlineURIList/BasemapQuery", &values.basemapQuery},
                {"//TervixOnlineURIList/GlobeBasemapQuery", &values.globeBasemapQuery},
                {"//TervixOnlineURIList/ForgottenPassword", &values.forgottenPassword},
                {"//TervixOnlineURIList/NewAccount", &values.newAccount},
                {"//TervixOnlineURIList/Name", &values.name},
                {"//TervixOnlineURIList/MultiTenant", &values.multiTenant},
                {"//TervixOnlineURIList/SignOnBanner", &values.signOnBanner},
                {"//TervixOnlineURIList/OnlineBanner", &values.onlineBanner},
            };
            for (const auto& [path, member] : elements)
                firstChildValue(context, path, *member);
            xmlXPathFreeContext(context);
        }
    }
    xmlFreeDoc(doc);
    return true;
}

std::u16string currentPortalBase() {
    std::u16string text = defaultSiteAddress();
    std::optional<std::string> stored = settingsstore::readString(
        settingsstore::Hive::LocalMachine, TervixFileHelperLibEx::SIGN_IN_KEY, HOME_SERVER_VALUE);
    if (!stored)
        stored = settingsstore::readString(settingsstore::Hive::CurrentUser, TervixFileHelperLibEx::SIGN_IN_KEY,
                                           HOME_SERVER_VALUE);
    if (stored) {
        text = win32compat::toUTF16(*stored);
        if (text.size() > HOME_SERVER_LIMIT)
            text.resize(HOME_SERVER_LIMIT);
    }
    std::u16string lower = text;
    for (char16_t& c : lower)
        c = util::toLowerASCII(c);
    const std::size_t at = lower.find(LIST_NAME);
    if (at != std::u16string::npos && at > 0)
        text.resize(at);
    NormalizePortalURL(text);
    return text;
}

std::u16string urlEncodeValue(std::u16string_view text) {
    static constexpr char digits[] = "0123456789abcdef";
    std::u16string out;
    out.reserve(text.size() * 3);
    auto percent = [&](unsigned byte) {
        out += u'%';
        out += static_cast<char16_t>(digits[(byte >> 4) & 0xF]);
        out += static_cast<char16_t>(digits[byte & 0xF]);
    };
    for (char16_t c : text) {
        if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') ||
            std::u16string_view(u"!'()*-._~").find(c) != std::u16string_view::npos) {
            out += c;
        } else if (c == u' ') {
            out += u"%20";
        } else if (c < 0x80) {
            percent(c);
        } else if (c < 0x800) {
            percent(0xC0 | (c >> 6));
            percent(0x80 | (c & 0x3F));
        } else {
            percent(0xE0 | (c >> 12));
            percent(0x80 | ((c >> 6) & 0x3F));
            percent(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::string urlHost(std::u16string_view url, bool* secure) {
    if (!isHttpURL(url))
        return {};
    WebUrl parts;
    if (!canonicalizeUrl(win32compat::toUTF8(url), &parts) || parts.host.empty())
        return {};
    if (secure != nullptr)
        *secure = parts.scheme == "https";
    return parts.host;
}

} // namespace helperlib

namespace TervixFileHelperLibEx {

using namespace helperlib;

CURLTokenManager::CURLTokenManager() {
    try {
        URLSetState& set = urlSet();
        std::lock_guard<std::recursive_mutex> hold(set.lock);
        if (set.portal.empty() || !LastReadMatchedCurrent())
            ReadTervixURIFile();
    } catch (...) {
    }
}

bool CURLTokenManager::LastReadMatchedCurrent() {
    return equalsIgnoreCase(urlSet().lastAccessed, currentPortalBase());
}

void CURLTokenManager::Refresh() {
    if (!LastReadMatchedCurrent()) {
        ResetInitializeFlag();
        ReadTervixURIFile();
    }
}

void CURLTokenManager::ResetInitializeFlag() {
    URLSetState& set = urlSet();
    std::lock_guard<std::recursive_mutex> hold(set.lock);
    set.attempted = false;
}

bool CURLTokenManager::ReadTervixURIFile() {
    try {
        URLSetState& set = urlSet();
        std::lock_guard<std::recursive_mutex> hold(set.lock);
        if (set.attempted)
            return true;
        set.attempted = true;
        set.resetMembers();
        for (COnlineSkinImage* banner : {&signInBanner(), &onlineBanner()})
            if (banner->HasImage())
                banner->ResetToBuiltIn();
        if (IsConnectionMonitoredHost()) {
            settingsstore::createKey(CONNECTION_KEY);
            if (settingsstore::readDword(settingsstore::Hive::CurrentUser, CONNECTION_KEY, CONNECTION_STATUS_VALUE)
                    .value_or(0) == 0) {
                set.attempted = false;
                return false;
            }
        }
        const std::u16string base = currentPortalBase();
        std::u16string self = base;
        if (self.empty() || self.back() != u'/')
            self += u'/';
        self += SELF_DESCRIPTION;
        set.lastAccessed = base;
        const std::u16string listLocation = base + std::u16string(LIST_NAME);

        std::string bytes;
        if (IsURL(listLocation.c_str())) {
            settingsstore::createKey(CONNECTION_KEY);
            if (!settingsstore::readDword(settingsstore::Hive::CurrentUser, CONNECTION_KEY, SUPPORTS_OAUTH_VALUE)) {
                InitializePortalAuthenticationScheme(self.c_str(), nullptr);
            } else {
                CWinInetRequest request;
                if (request.OpenRequest(listLocation.c_str(), LIST_AGENT, u"", velkRequestTypeHead, nullptr) != 1 ||
                    request.GetHttpStatusCode() != 200)
                    return false;
            }
            TemporaryFile file("url");
            if (!file.made() || !downloadTo(LIST_AGENT, listLocation, u"", file) || !readFileBytes(file.path(), bytes))
                return false;
        } else if (!readFileBytes(win32compat::toUTF8(listLocation), bytes)) {
            return false;
        }
        URIListValues values;
        if (!parseURIList(bytes, values))
            return false;

        set.portal = set.lastAccessed;
        // Where credentials go: only to https on the portal's host (or an allowed one).
        set.secure = trustedSecureURL(values.secure, set.portal);
        set.bing = trustedSecureURL(values.bingAdaptor, set.portal);
        // The links are used as web addresses only.
        const std::pair<std::u16string*, const std::u16string*> links[] = {
            {&set.update, &values.update},
            {&set.ping, &values.pingTest},
            {&set.speed, &values.speedTest},
            {&set.basemap, &values.basemapQuery},
            {&set.globeBasemap, &values.globeBasemapQuery},
            {&set.forgotten, &values.forgottenPassword},
            {&set.newAccount, &values.newAccount}};
        for (const auto& [member, value] : links)
            *member = isHttpURL(*value) ? *value : std::u16string();
        if (!values.name.empty())
            set.siteName = values.name;
        set.multiTenant = equalsIgnoreCase(values.multiTenant, u"False") ? VARIANT_FALSE : VARIANT_TRUE;
        if (!values.signOnBanner.empty())
            signInBanner().Download(values.signOnBanner);
        if (!values.onlineBanner.empty())
            onlineBanner().Download(values.onlineBanner);
        return true;
    } catch (...) {
        return false;
    }
}

bool CURLTokenManager::GetBaseURL(velkURLType kind, BSTR* url) {
    try {
        if (url == nullptr)
            return false;
        URLSetState& set = urlSet();
        std::lock_guard<std::recursive_mutex> hold(set.lock);
        Refresh();
        std::u16string text;
        switch (kind) {
        case velkURLTypeSharing: {
            BSTR f1 = nullptr, f2 = nullptr, f3 = nullptr, f4 = nullptr, org = nullptr, f6 = nullptr;
            std::int32_t expiry = 0;
            bool useSSL = false;
            const bool cached = ReadTokenFromCache(&f1, &f2, &f3, &f4, &expiry, &org, &useSSL, &f6);
            for (BSTR s : {f1, f2, f3, f4, org, f6})
                SysFreeString(s);
            text = cached && useSSL ? set.secure : set.portal;
            break;
        }
        case velkURLTypeSecure:
            text = set.secure;
            break;
        case velkURLTypeUpdate:
            text = set.update;
            break;
        case velkURLTypePing:
            text = set.ping;
            break;
        case velkURLTypeSpeed:
            text = set.speed;
            break;
        case velkURLTypeBasemapQuery:
            text = set.basemap;
            break;
        case velkURLTypeGlobeBasemapQuery:
            text = set.globeBasemap;
            break;
        case velkURLTypeForgottenPassword:
            text = set.forgotten;
            break;
        case velkURLTypeNewAccount:
            text = set.newAccount;
            break;
        case velkURLTypeSiteName:
            text = set.siteName;
            break;
        case velkURLTypeImageryAdaptor:
            text = set.bing;
            break;
        case velkURLTypePortal:
            text = set.portal;
            break;
        default:
            return false;
        }
        BSTR copy = newBSTR(text);
        if (copy == nullptr)
            return false;
        *url = copy;
        return true;
    } catch (...) {
        return false;
    }
}

bool CURLTokenManager::GetBaseURL(velkURLType kind, VARIANT_BOOL* flag) {
    try {
        if (flag == nullptr)
            return false;
        URLSetState& set = urlSet();
        std::lock_guard<std::recursive_mutex> hold(set.lock);
        Refresh();
        if (kind != velkURLTypeMultiTenant)
            return false;
        *flag = set.multiTenant;
        return true;
    } catch (...) {
        return false;
    }
}

bool CURLTokenManager::LoadPortalServerRegistryEntries(BSTR* url) {
    try {
        if (url != nullptr)
            *url = newBSTR(currentPortalBase());
    } catch (...) {
    }
    return true;
}

bool CURLTokenManager::GetPortalURL(BSTR* url) {
    try {
        const std::u16string base = currentPortalBase();
        if (url != nullptr)
            *url = newBSTR(base);
        return !base.empty();
    } catch (...) {
        return false;
    }
}

bool CURLTokenManager::PortalServerSetByAdmin() {
    try {
        return settingsstore::readString(settingsstore::Hive::LocalMachine, SIGN_IN_KEY, HOME_SERVER_VALUE).has_value();
    } catch (...) {
        return false;
    }
}

bool CURLTokenManager::SetPortalServerRegistryEntries(LPCWSTR url) {
    try {
        if (!ValidatePortalURLIsGood(url) || !SetPortal(url))
            return false;
        if (settingsstore::createKey(SIGN_IN_KEY))
            settingsstore::writeString(SIGN_IN_KEY, HOME_SERVER_VALUE,
                                       win32compat::toUTF8(std::u16string(view(url)) + std::u16string(LIST_NAME)));
        ResetInitializeFlag();
        ReadTervixURIFile();
        RefreshConnectionMonitor();
        return true;
    } catch (...) {
        return false;
    }
}

bool CURLTokenManager::SetPortal(LPCWSTR url) {
    try {
        std::u16string self(view(url));
        if (self.empty() || self.back() != u'/')
            self += u'/';
        self += SELF_DESCRIPTION;
        const std::filesystem::path program = companionProgram();
        if (program.empty())
            return true;
        return askCompanion(program, "/SetPortal", CODE_SET_PORTAL, self) &&
               settingsstore::readDword(settingsstore::Hive::CurrentUser, CONNECTION_KEY, VALID_VALUE).value_or(0) == 1;
    } catch (...) {
        return false;
    }
}

bool CURLTokenManager::GetSkinImage(velkSkinImage kind, HBITMAP* bitmap) {
    try {
        URLSetState& set = urlSet();
        std::lock_guard<std::recursive_mutex> hold(set.lock);
        Refresh();
        if (bitmap == nullptr || (kind != velkSkinImageSignIn && kind != velkSkinImageOnline))
            return false;
        *bitmap = (kind == velkSkinImageSignIn ? signInBanner() : onlineBanner()).GetHBITMAP();
        return true;
    } catch (...) {
        return false;
    }
}

bool CURLTokenManager::GetResource(velkPortalResource kind, BSTR* url) {
    try {
        URLSetState& set = urlSet();
        std::lock_guard<std::recursive_mutex> hold(set.lock);
        Refresh();
        if (kind != velkPortalResourceSignInBanner && kind != velkPortalResourceOnlineBanner)
            return false;
        (kind == velkPortalResourceSignInBanner ? signInBanner() : onlineBanner()).GetURL(url);
        return true;
    } catch (...) {
        return false;
    }
}

bool CURLTokenManager::ValidatePortalURLIsGood(LPCWSTR url) {
    return helperlib::ValidatePortalURLIsGood(url);
}

bool CURLTokenManager::WriteTokenToCache(LPCWSTR signInName, LPCWSTR secret, LPCWSTR referer, LPCWSTR token,
                                         std::int32_t expiry, LPCWSTR organization, bool useSSL, LPCWSTR userName) {
    return helperlib::WriteTokenToCache(signInName, secret, referer, token, expiry, organization, useSSL, userName);
}

BSTR CURLTokenManager::UrlEncodeValue(LPCWSTR text) {
    try {
        return newBSTR(urlEncodeValue(view(text)));
    } catch (...) {
        return nullptr;
    }
}

} // namespace TervixFileHelperLibEx
