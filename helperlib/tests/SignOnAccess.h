/*
 * Lets the tests call the private steps of a sign-on session and set its private fields, so that
 * they can put it into a state, such as a token near its expiry, without signing on.
 */
#pragma once

#include <TervixFileHelperLibEx/SignOn.h>

#include <string>

// The sign-on session's private steps and fields, for the library's tests.
namespace TervixFileHelperLibEx {

class SignOnAccess {
public:
    static int validate(CSignOn& s) { return s.ValidateTVOToken(); }
    static int softSignOut(CSignOn& s, velkTokenOption option) { return s.InternalSoftSignOut(option); }
    static void cache(CSignOn& s) { s.CacheTVOToken(); }
    static void writeSignOnInfo(CSignOn& s) { s.WriteTVOSignOnInfo(); }
    static bool isOAuthPortal(CSignOn& s) { return s.IsOAuthPortal(); }
    // Copies the referer by its BSTR length and frees it. The text "<null>" stands for a missing
    // one, which keeps it apart from an empty referer.
    static std::u16string referer(CSignOn& s, const char16_t* prefix) {
        BSTR url = nullptr;
        s.CreateRefererURL(prefix, &url);
        std::u16string out = url != nullptr ? std::u16string(url, SysStringLen(url)) : u"<null>";
        SysFreeString(url);
        return out;
    }

    // These accessors return references into the session, so a test can both read and set the
    // field; they hold only while the session lives.
    static std::int32_t& expires(CSignOn& s) { return s.m_lExpires; }
    static std::u16string& token(CSignOn& s) { return s.m_bsToken; }
    static std::u16string& organization(CSignOn& s) { return s.m_bsOrganization; }
    static bool& useSSL(CSignOn& s) { return s.m_bUseSSL; }
    static std::u16string& referer(CSignOn& s) { return s.m_bsReferer; }
    static std::u16string& password(CSignOn& s) { return s.m_bsPassword; }
    static std::u16string& username(CSignOn& s) { return s.m_bsUsername; }
    static std::u16string& currentUser(CSignOn& s) { return s.m_bsCurrentUser; }
    static bool& autoSign(CSignOn& s) { return s.m_bAutoSign; }
    static bool& savePassword(CSignOn& s) { return s.m_bSavePassword; }
    static bool& saveUsername(CSignOn& s) { return s.m_bSaveUsername; }
    static CPortal* portal(CSignOn& s) { return s.m_pPortal; }
};

} // namespace TervixFileHelperLibEx
