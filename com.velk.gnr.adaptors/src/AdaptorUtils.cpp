#include "AdaptorUtils.h"

#include "AdaptorConstants.h"
#include "TextConversion.h"

#include "gnrx/URIUtils.h"
#include "util/base/LowerCaseASCII.h"
#include "util/base/PercentEncoding.h"

#include <stdexcept>

std::wstring getFileSystemPath(const gnrx::URIPtr& uri) {
    if (uri->getScheme() == gnrx::URI::SCHEME_UNC)
        return uri->getNativeText();
    return uri->getPath();
}

bool hasExtension(const gnrx::URIPtr& uri, const std::wstring& extension) {
    return util::equalsIgnoreCaseASCII(uri->getExtension(), extension);
}

bool isUNCPath(const std::wstring& path) {
    return path.starts_with(L"\\\\");
}

namespace {

bool isFileOrUNC(const gnrx::URIPtr& uri) {
    const std::wstring& scheme = uri->getScheme();
    return scheme == gnrx::URI::SCHEME_FILE || scheme == gnrx::URI::SCHEME_UNC;
}

} // namespace

bool isSevenZipArchiveFile(const gnrx::URIPtr& uri) {
    return isFileOrUNC(uri) && (hasExtension(uri, adaptors::EXT_RPK) || hasExtension(uri, adaptors::EXT_7Z));
}

bool isZipArchiveFile(const gnrx::URIPtr& uri) {
    return isFileOrUNC(uri) && hasExtension(uri, adaptors::EXT_ZIP);
}

std::wstring entryName(const gnrx::URIPtr& uri) {
    // A composite URI's path starts with "/"; getPath leaves it out where the name's second
    // character is ":" (the native form of "/C:/..."), so the name is then the whole path.
    const std::wstring path = uri->getPath();
    return path.starts_with(L'/') ? path.substr(1) : path;
}

std::string couldNotReadItemMessage(const std::wstring& path, const std::wstring& archive) {
    return toOSNarrow(L"Could not read item '" + path + L"' in archive '" + archive + L"'.");
}

void refuseNulCharacter(const std::wstring& path) {
    if (path.find(L'\0') == std::wstring::npos)
        return;
    std::wstring shown;
    for (const wchar_t c : path) {
        if (c == L'\0')
            shown += L"%00";
        else
            shown += c;
    }
    throw std::invalid_argument("Path with a NUL character refused: '" + toUTF8FromUTF16(shown) + "'");
}

std::wstring itemURIPath(const std::wstring& name) {
    const std::wstring encoded = util::percentEncodeMemberPath(name);
    // A name that starts with "/" keeps it as "%2F": "//name" would read as an authority.
    if (encoded.starts_with(L'/'))
        return L"/%2F" + encoded.substr(1);
    return L"/" + encoded;
}
