#include "SevenZip.h"

#include "AdaptorConstants.h"
#include "AdaptorUtils.h"
#include "ArchiveReader.h"
#include "PackageStore.h"
#include "ResolveMapEntries.h"
#include "SharedBytesStream.h"
#include "TextConversion.h"

#include "gnrx/LogFormatter.h"
#include "gnrx/URIUtils.h"

#include "util/base/LowerCaseASCII.h"
#include "util/base/MimeTypes.h"

#include <array>
#include <fstream>
#include <stdexcept>

namespace {

// Only "!": "#" and "?" of a document value keep their meaning (a glTF buffer's fragment).
std::wstring encodeEntryDelimiter(const std::wstring& text) {
    std::wstring out;
    out.reserve(text.size());
    for (const wchar_t c : text) {
        if (c == L'!')
            out += L"%21";
        else
            out += c;
    }
    return out;
}

void logCannotParse(const std::wstring& value, const gnrx::URIPtr& packageURI) {
    gnrx::LogFormatter(gnr::LOG_ERROR,
                       "SevenZipResolveMapProvider::createRpkURI() : Cannot parse path '%1%' in '%2%'.") %
        value % packageURI->getText();
}

// Whether the URI names something inside the package: every level composite, none under a
// "file" or "unc" scheme, and the innermost one the package itself.
bool isInside(const gnrx::URIPtr& uri, const gnrx::URIPtr& packageURI) {
    gnrx::URIPtr level = uri;
    while (level && level->isComposite()) {
        if (level->getScheme() == gnrx::URI::SCHEME_FILE || level->getScheme() == gnrx::URI::SCHEME_UNC)
            return false;
        level = level->getNestedURI();
    }
    return level != nullptr && level != uri && level->getText() == packageURI->getText();
}

} // namespace

std::string readSevenZipItem(const std::wstring& archivePath, const std::wstring& item) {
    refuseNulCharacter(archivePath);
    const adaptors::ItemRead read = adaptors::readPackageItem(toUTF8FromUTF16(archivePath), toUTF8FromUTF16(item));
    return read.bytes ? *read.bytes : std::string();
}

bool hasArchiveHeader(const std::wstring& path) {
    refuseNulCharacter(path);
    if (isUNCPath(path))
        return false;
    std::ifstream in(toOSNarrow(path), std::ios::binary);
    std::array<unsigned char, 16> header{};
    if (!in.read(reinterpret_cast<char*>(header.data()), header.size()))
        return false; // cannot be opened, or shorter than 16 bytes (a directory fails here too)
    return identifyArchiveHeader(header.data(), header.size()) != ArchiveKind::NONE;
}

std::wstring getItemScheme(const gnrx::URIPtr& packageURI) {
    if (hasExtension(packageURI, adaptors::EXT_RPK))
        return gnrx::URI::SCHEME_RPK;
    if (hasExtension(packageURI, adaptors::EXT_7Z))
        return adaptors::SCHEME_SEVENZIP;
    return {};
}

std::string extensionForMimeType(const std::string& mimeType) {
    return util::extensionForMimeType(std::string_view(mimeType));
}

gnrx::URIPtr resolveGLTFBufferURI(const gnrx::URIPtr& uri) {
    if (!uri->hasFragment())
        return uri;
    const std::wstring extension = util::toLowerASCII(uri->getExtension());
    if (extension != L".glb" && extension != L".bin")
        return uri;
    const std::wstring offset = uri->getFragmentValue(L"off");
    const std::wstring length = uri->getFragmentValue(L"len");
    const std::wstring mimeType = uri->getFragmentValue(L"mimetype");
    if (offset.empty() || length.empty() || mimeType.empty())
        return uri;
    const gnrx::URIPtr inner = gnrx::URIUtils::createCompositeURI(uri->getNestedURI(), uri->getScheme(),
                                                                  gnrx::URIUtils::percentEncode(uri->getPath()));
    const std::wstring path = L"/" + offset + L"/" + length + L"/" + uri->getBaseName() +
                              fromOSNarrow(extensionForMimeType(toOSNarrow(mimeType)));
    return gnrx::URIUtils::createCompositeURI(inner, adaptors::SCHEME_GLTF, gnrx::URIUtils::percentEncode(path));
}

std::istream* SevenZipStreamAdaptor::createStream(gnrx::URIPtr uri) const {
    const std::wstring archivePath = getFileSystemPath(uri->getNestedURI());
    std::wstring name = entryName(uri);
    refuseNulCharacter(archivePath);
    refuseNulCharacter(name);
    const bool asFolder = !name.empty() && name.back() == L'/';
    if (asFolder)
        name.pop_back();
    adaptors::ItemRead read = adaptors::readPackageItem(toUTF8FromUTF16(archivePath), toUTF8FromUTF16(name));
    if (!read.found || (asFolder && !read.directory))
        throw std::invalid_argument(couldNotReadItemMessage(uri->getPath(), archivePath));
    // Empty items and folders are read as empty streams; the bytes are shared with the store.
    return new SharedBytesStream(std::move(read.bytes));
}

void SevenZipStreamAdaptor::destroyStream(std::istream* stream) const {
    delete stream;
}

gnr::ResolveMap* SevenZipResolveMapProvider::createResolveMap(gnrx::URIPtr uri) const {
    const std::wstring path = getFileSystemPath(uri);
    refuseNulCharacter(path);
    if (!hasArchiveHeader(path)) {
        gnrx::LogFormatter(gnr::LOG_ERROR, "RPK/7zip file has invalid header: %1%") % path;
        return nullptr;
    }
    const std::string xml = readSevenZipItem(path, adaptors::RESOLVEMAP_DOCUMENT_W);
    if (xml.empty()) {
        gnr::ResolveMap* map = createResolveMapFromItems(uri);
        if (map == nullptr)
            gnrx::LogFormatter(gnr::LOG_ERROR, "Could not create resolve map from scratch from '%1%'") %
                uri->getTextUTF8();
        return map;
    }
    const auto document = parseResolveMapDocument(xml);
    if (!document) {
        gnrx::LogFormatter(gnr::LOG_ERROR,
                           "SevenZipResolveMapProvider::createResolveMap() : found '%1%' in '%2%' but failed to "
                           "parse xml data.") %
            adaptors::RESOLVEMAP_DOCUMENT_W % uri->getText();
        return nullptr;
    }
    std::vector<MapEntry> entries;
    for (const DocumentEntry& entry : *document) {
        const std::wstring value = toUTF16FromUTF8(gnrx::URIUtils::percentEncode(entry.value));
        const gnrx::URIPtr item = createRpkURI(value, uri);
        if (!item)
            continue; // logged by createRpkURI
        const gnrx::URIPtr resolved = resolveGLTFBufferURI(item);
        if (!isInside(resolved, uri)) {
            logCannotParse(value, uri);
            continue;
        }
        entries.push_back({entry.key, resolved->getText()});
    }
    return buildResolveMap(entries, true);
}

gnr::ResolveMap* SevenZipResolveMapProvider::createResolveMapFromItems(const gnrx::URIPtr& packageURI) {
    const std::wstring fileSystemPath = getFileSystemPath(packageURI);
    refuseNulCharacter(fileSystemPath);
    const std::wstring scheme = getItemScheme(packageURI);
    std::vector<MapEntry> entries;
    for (const std::string& itemName : adaptors::listPackageItems(toUTF8FromUTF16(fileSystemPath))) {
        if (itemName.empty())
            continue;
        const std::wstring name = toUTF16FromUTF8(itemName);
        const gnrx::URIPtr item = gnrx::URIUtils::createCompositeURI(packageURI, scheme, itemURIPath(name));
        entries.push_back({stripWorkspacePrefix(name), item->getText()});
    }
    return buildResolveMap(entries, false);
}

gnrx::URIPtr SevenZipResolveMapProvider::createRpkURI(const std::wstring& value, const gnrx::URIPtr& packageURI) {
    const std::size_t colon = value.find(gnrx::URI::DELIM_SCHEME);
    // A "!" inside a name would split the item URI at the wrong place (and could name another
    // archive): inside names it is encoded.
    if (colon == std::wstring::npos)
        return gnrx::URIUtils::createCompositeURI(packageURI, gnrx::URI::SCHEME_RPK,
                                                  L"/" + encodeEntryDelimiter(value));
    const std::size_t entry = value.find(gnrx::URI::DELIM_ENTRY);
    const std::wstring scheme = value.substr(0, colon);
    // "a!b:c" has no scheme part before its "!"; an entry under a "file" or "unc" scheme would be
    // opened as a file outside the package.
    if (entry == std::wstring::npos || entry < colon || scheme == gnrx::URI::SCHEME_FILE ||
        scheme == gnrx::URI::SCHEME_UNC) {
        logCannotParse(value, packageURI);
        return nullptr;
    }
    // A nested value that cannot be parsed is logged, and the composite URI then refuses it.
    const gnrx::URIPtr nested = createRpkURI(value.substr(colon + 1, entry - colon - 1), packageURI);
    return gnrx::URIUtils::createCompositeURI(nested, scheme, encodeEntryDelimiter(value.substr(entry + 1)));
}
