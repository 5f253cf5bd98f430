#include <TervixFileHelperLibEx/URLTokenManager.h>

#include "TemporaryFile.h"
#include "URLSet.h"

#include <TervixFileHelperLibEx/JsonReaders.h>
#include <TervixFileHelperLibEx/WinInet.h>

#include "helperlib/util/StringTable.h"
#include "helperlib/util/Text.h"
#include "helperlib/web/WebUrl.h"

#include <ui/UIProvider.h>

#include <cstring>
#include <fstream>

namespace helperlib {

namespace {

constexpr const char16_t* SIGN_ON_AGENT = u"Tervix Single Signon";
constexpr const char16_t* WEB_TIER_MARKER = u"EmPtY";
constexpr UINT TEXT_MESSAGE_AND_DETAILS = 208;
constexpr UINT TEXT_DETAILS = 210;
constexpr UINT TEXT_MESSAGE = 212;
constexpr UINT TEXT_UNKNOWN = 214;

// The text with each "%s" replaced by the next argument.
std::u16string formatStrings(std::u16string_view text, std::initializer_list<std::u16string_view> args) {
    std::u16string out;
    auto next = args.begin();
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'%' && i + 1 < text.size() && text[i + 1] == u's') {
            if (next != args.end())
                out.append(*next++);
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::u16string takeText(BSTR text) {
    std::u16string out(text != nullptr ? std::u16string_view(text, SysStringLen(text)) : std::u16string_view());
    SysFreeString(text);
    return out;
}

// The failure text of a token answer: its error object's message and details, if any.
std::u16string tokenFailureText(const std::u16string& answer) {
    int code = 0;
    BSTR message = nullptr, details = nullptr;
    const bool read = TervixFileHelperLibEx::ReadErrorFromJSON(answer.c_str(), &code, &message, &details);
    const std::u16string m = takeText(message), d = takeText(details);
    BSTR name = nullptr;
    std::u16string site;
    if (TervixFileHelperLibEx::CURLTokenManager().GetBaseURL(TervixFileHelperLibEx::velkURLTypeSiteName, &name))
        site = takeText(name);
    UINT id = TEXT_UNKNOWN;
    if (read && !m.empty() && !d.empty())
        id = TEXT_MESSAGE_AND_DETAILS;
    else if (read && !d.empty())
        id = TEXT_DETAILS;
    else if (read && !m.empty())
        id = TEXT_MESSAGE;
    if (id == TEXT_DETAILS)
        return formatStrings(resourceText(id), {site, d});
    return formatStrings(resourceText(id), {site, m, d});
}

} // namespace

} // namespace helperlib

namespace TervixFileHelperLibEx {

using namespace helperlib;

bool CURLTokenManager::GetToken(LPCWSTR user, LPCWSTR password, LPCWSTR expiration, BSTR* token, BSTR* referer,
                                std::int32_t* expires, BSTR* message, bool* ssl) {
    std::u16string body;
    try {
        if (expires != nullptr)
            *expires = 0;
        BSTR secure = nullptr;
        if (!GetBaseURL(velkURLTypeSecure, &secure))
            return false;
        std::u16string url = takeText(secure);
        // Credentials go only to the list's trusted https address; without one nothing is sent.
        if (url.empty())
            return false;
        url += u"sharing/generateToken/?f=json";
        const std::u16string callerReferer(referer != nullptr ? view(*referer) : std::u16string_view());
        WebUrl canonical;
        if (!canonicalizeUrl(win32compat::toUTF8(callerReferer), &canonical))
            return false;
        if (view(user) != WEB_TIER_MARKER) {
            BSTR name = UrlEncodeValue(user);
            BSTR secret = UrlEncodeValue(password);
            body = u"username=" + std::u16string(view(name)) + u"&password=" + std::u16string(view(secret)) +
                   u"&expiration=";
            if (secret != nullptr)
                ::explicit_bzero(secret, SysStringLen(secret) * sizeof(char16_t));
            SysFreeString(name);
            SysFreeString(secret);
        } else {
            body = u"expiration=";
        }
        body.append(view(expiration));
        body += u"&client=referer&referer=";
        body += urlEncodeValue(win32compat::toUTF16(canonical.canonical));

        TemporaryFile answer("tok");
        if (!answer.made())
            return false;
        const std::u16string file = answer.name();
        CWinInetHelper helper;
        const int sent = helper.MakePostRequestWithBody(SIGN_ON_AGENT, url.c_str(), callerReferer.c_str(), body.c_str(),
                                                        file.c_str());
        ui::wipe(body);
        if (sent != 1 || !FileExists(file.c_str()))
            return false;

        BSTR read = nullptr;
        bool haveSSL = false, wantsSSL = false;
        if (ReadStringFromJSON(file.c_str(), u"token", &read)) {
            std::int64_t milliseconds = 0;
            if (ReadInt64FromJSON(file.c_str(), u"expires", &milliseconds) && expires != nullptr)
                *expires = static_cast<std::int32_t>(milliseconds / 1000);
            haveSSL = ReadBoolFromJSON(file.c_str(), u"ssl", &wantsSSL);
            if (haveSSL && ssl != nullptr)
                *ssl = wantsSSL;
        }
        if (read != nullptr && haveSSL) {
            if (token != nullptr)
                *token = read;
            else
                SysFreeString(read);
            return true;
        }
        if (read != nullptr)
            ::explicit_bzero(read, SysStringLen(read) * sizeof(char16_t));
        SysFreeString(read);
        if (expires != nullptr)
            *expires = 0;
        if (token != nullptr)
            *token = newBSTR(u"");
        if (message != nullptr)
            *message = newBSTR(tokenFailureText(file));
        return false;
    } catch (...) {
        ui::wipe(body);
        return false;
    }
}

bool CURLTokenManager::GetExternalIP(BSTR* address) {
    try {
        BSTR adaptor = nullptr;
        if (!GetBaseURL(velkURLTypeImageryAdaptor, &adaptor))
            return false;
        const std::u16string url = takeText(adaptor) + u"/services/identity/clientip";
        TemporaryFile answer("ip");
        if (!answer.made() || !downloadTo(SIGN_ON_AGENT, url, u"", answer))
            return false;
        std::ifstream in(answer.path(), std::ios::binary);
        if (!in)
            return false;
        std::string joined, line;
        while (std::getline(in, line) && joined.size() < (1u << 16)) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            joined += line;
        }
        std::u16string text = win32compat::toUTF16(joined);
        auto trim = [](std::u16string& t) {
            std::size_t begin = 0, end = t.size();
            while (begin < end && isSpace(t[begin]))
                ++begin;
            while (end > begin && isSpace(t[end - 1]))
                --end;
            t = t.substr(begin, end - begin);
        };
        trim(text);
        const std::size_t at = text.find(u"\":\"");
        std::u16string result;
        if (at != std::u16string::npos) {
            result = text.substr(at + 3);
            const std::size_t quote = result.find(u'"');
            if (quote == std::u16string::npos)
                result.clear();
            else
                result.resize(quote);
            trim(result);
        }
        if (address != nullptr)
            *address = newBSTR(result);
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace TervixFileHelperLibEx
