#include "AdaptorUtils.h"

#include "AdaptorConstants.h"
#include "TextConversion.h"

#include "util/LowerCaseASCII.h"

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
    const std::wstring path = uri->getPath();
    return path.empty() ? path : path.substr(1);
}

std::string couldNotReadItemMessage(const std::wstring& path, const std::wstring& archive) {
    return toOSNarrow(L"Could not read item '" + path + L"' in archive '" + archive + L"'.");
}
