/*
 * Builds the resolve map that lets a package's members be found by name. createResolveMap fetches
 * the package as a local file, walks its members and adds an entry for each one that is neither a
 * layer nor refused for its name. The entries are composite URIs of the member scheme, which
 * USDAdaptor opens later.
 */
#include "usdz/USDResolveMapProvider.h"

#include "library/USDConstants.h"
#include "resolver/USDTempFiles.h"

#include "common/EmbeddedResourceURI.h"

#include "gnr/LogLevel.h"
#include "gnrx/LogFormatter.h"
#include "gnrx/URI.h"
#include "usdl/ZipFile.h"
#include "util/base/LowerCaseASCII.h"
#include "util/base/StringConversion.h"

#include <algorithm>
#include <cwctype>

namespace {

bool isLayer(const std::string& name) {
    for (const std::wstring& extension : {usd::EXT_USD, usd::EXT_USDA, usd::EXT_USDC}) {
        const std::string suffix = util::toOSNarrow(extension);
        // The size test must come first: with a name shorter than the suffix, the unsigned
        // subtraction would wrap round to a huge position.
        if (name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
            return true;
    }
    return false;
}

// A name that stays inside the package's own keys: relative, no ".." element, no backslash or
// NUL, valid UTF-8.
bool isAcceptableName(const std::string& name) {
    if (name.empty() || name.front() == '/' || name.find('\\') != std::string::npos ||
        name.find('\0') != std::string::npos)
        return false;
    // Whole elements are compared: "a/../b" is refused at its second element, while "a..b/c"
    // passes. Without a further slash, end becomes the name's size and start moves past it, which
    // ends the loop.
    for (std::size_t start = 0; start <= name.size();) {
        const std::size_t end = std::min(name.find('/', start), name.size());
        if (name.compare(start, end - start, "..") == 0)
            return false;
        start = end + 1;
    }
    // Bytes that do not survive the conversion to wide characters and back are not valid text, and
    // their key could not be matched to the member again.
    return util::toOSNarrow(util::fromOSNarrow(name)) == name;
}

bool isPackage(const std::wstring& extension) {
    std::wstring upper = extension;
    std::transform(upper.begin(), upper.end(), upper.begin(), [](wchar_t c) { return std::towupper(c); });
    return upper == L".USDZ";
}

} // namespace

gnr::ResolveMap* USDResolveMapProvider::createResolveMap(gnrx::URIPtr uri) const {
    if (uri == nullptr || !uri->isValid())
        return nullptr;
    common::EmbeddedResourceMap map;
    // Other USD files get a map without entries, as null is the answer for an unusable URI or
    // package.
    if (!isPackage(uri->getExtension()))
        return map.create();
    const std::shared_ptr<USDScopedFile> local = getLocalFileForURI(uri);
    if (local == nullptr)
        return nullptr;
    const usdl::UsdZipFile zip = usdl::UsdZipFile::Open(local->path.string());
    if (!zip) {
        gnrx::LogFormatter(gnr::LOG_ERROR, "USDZ file is invalid: %1%") % local->path.string();
        return nullptr;
    }
    for (const usdl::UsdZipFile::Member& member : zip.members()) {
        if (isLayer(member.name))
            continue;
        // A refused name costs only its own entry; the remaining members are still added.
        if (!isAcceptableName(member.name)) {
            gnrx::LogFormatter(gnr::LOG_ERROR, "USDZ member name refused: %1%") % member.name;
            continue;
        }
        const std::wstring key = util::fromOSNarrow(member.name);
        // The entry is built on the package's own URI, not on local->path, so it stays usable
        // after the temporary copy is removed.
        map.add(key, common::embeddedResourceURI(uri, usd::MEMBER_SCHEME, key)->getText());
    }
    return map.create();
}

namespace usd {

gnrx::ExtensionFactory* makeResolveMapProviderFactory() {
    return new USDResolveMapProviderFactory;
}

} // namespace usd

bool USDResolveMapProviderFactory::canHandleURI(gnrx::URIPtr uri) const {
    // A prefix test on the lower-cased extension: whatever begins with EXT_USD is accepted, and
    // createResolveMap tells packages from the rest.
    return uri && util::toLowerASCII(uri->getExtension()).starts_with(usd::EXT_USD);
}
