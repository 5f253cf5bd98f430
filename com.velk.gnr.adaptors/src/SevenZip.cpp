#include "SevenZip.h"

#include "AdaptorConstants.h"
#include "AdaptorUtils.h"
#include "ArchiveReader.h"
#include "LocaleGuard.h"
#include "ResolveMapEntries.h"
#include "TextConversion.h"

#include "gnrx/LogFormatter.h"
#include "gnrx/URIUtils.h"

#include "util/LowerCaseASCII.h"
#include "util/MimeTypes.h"

#include <array>
#include <fstream>
#include <sstream>
#include <stdexcept>

std::string readSevenZipItem(const std::wstring& archivePath, const std::wstring& item) {
    const std::string path = toUTF8FromUTF16(archivePath);
    const std::string wanted = toUTF8FromUTF16(item);
    ArchiveLock lock;
    UTF8LocaleGuard locale;
    SevenZipReader reader(path);
    while (!reader.atEnd()) {
        if (!wanted.empty() && reader.itemName() == wanted)
            return reader.readItem();
        reader.next();
    }
    return {};
}

bool hasArchiveHeader(const std::wstring& path) {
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
    std::string bytes = readSevenZipItem(archivePath, entryName(uri));
    if (bytes.empty())
        throw std::invalid_argument(couldNotReadItemMessage(uri->getPath(), archivePath));
    return new std::istringstream(std::move(bytes), std::ios::in | std::ios::binary);
}

void SevenZipStreamAdaptor::destroyStream(std::istream* stream) const {
    delete stream;
}

gnr::ResolveMap* SevenZipResolveMapProvider::createResolveMap(gnrx::URIPtr uri) const {
    const std::wstring path = getFileSystemPath(uri);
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
        entries.push_back({entry.key, resolveGLTFBufferURI(item)->getText()});
    }
    return buildResolveMap(entries, true);
}

gnr::ResolveMap* SevenZipResolveMapProvider::createResolveMapFromItems(const gnrx::URIPtr& packageURI) {
    const std::string path = toUTF8FromUTF16(getFileSystemPath(packageURI));
    const std::wstring scheme = getItemScheme(packageURI);
    std::vector<std::wstring> names;
    {
        ArchiveLock lock;
        UTF8LocaleGuard locale;
        SevenZipReader reader(path);
        for (; !reader.atEnd(); reader.next())
            if (!reader.itemName().empty())
                names.push_back(toUTF16FromUTF8(reader.itemName()));
    }
    std::vector<MapEntry> entries;
    entries.reserve(names.size());
    for (const std::wstring& name : names) {
        const gnrx::URIPtr item =
            gnrx::URIUtils::createCompositeURI(packageURI, scheme, L"/" + gnrx::URIUtils::percentEncode(name));
        entries.push_back({stripWorkspacePrefix(name), item->getText()});
    }
    return buildResolveMap(entries, false);
}

gnrx::URIPtr SevenZipResolveMapProvider::createRpkURI(const std::wstring& value, const gnrx::URIPtr& packageURI) {
    const std::size_t colon = value.find(gnrx::URI::DELIM_SCHEME);
    if (colon == std::wstring::npos)
        return gnrx::URIUtils::createCompositeURI(packageURI, gnrx::URI::SCHEME_RPK, L"/" + value);
    const std::size_t entry = value.find(gnrx::URI::DELIM_ENTRY);
    if (entry == std::wstring::npos || entry < colon) { // "a!b:c" has no scheme part before its "!"
        gnrx::LogFormatter(gnr::LOG_ERROR,
                           "SevenZipResolveMapProvider::createRpkURI() : Cannot parse path '%1%' in '%2%'.") %
            value % packageURI->getText();
        return nullptr;
    }
    // A nested value that cannot be parsed is logged, and the composite URI then refuses it.
    const gnrx::URIPtr nested = createRpkURI(value.substr(colon + 1, entry - colon - 1), packageURI);
    return gnrx::URIUtils::createCompositeURI(nested, value.substr(0, colon), value.substr(entry + 1));
}
