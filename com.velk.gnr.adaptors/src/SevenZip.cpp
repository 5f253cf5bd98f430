/*
 * Serves 7-Zip packages in two ways: an item as a stream, and the package's contents as a resolve
 * map. Both read items through the package store. createResolveMap passes each value of the
 * resolve-map document through documentValueURI, which chains createRpkURI, resolveGLTFBufferURI
 * and isInside; without document text it lists the items instead. A missing file throws, a bad
 * header or unparsable document is logged and gives null, and a single bad value is logged and
 * left out of the map.
 */
#include "SevenZip.h"

#include "AdaptorConstants.h"
#include "AdaptorUtils.h"
#include "PackageStore.h"
#include "ResolveMapEntries.h"
#include "SharedBytesStream.h"
#include "TextConversion.h"
#include "gnrarchive/ArchiveReader.h"

#include "gnrx/LogFormatter.h"
#include "gnrx/StatusException.h"
#include "gnrx/URIUtils.h"

#include "util/base/LowerCaseASCII.h"
#include "util/base/MimeTypes.h"
#include "util/base/PercentEncoding.h"

#include <array>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <system_error>

namespace {

// RFC 3986: a letter, then letters, digits, "+", "-" and ".".
bool isScheme(const std::string& text) {
    const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    if (text.empty() || !letter(text.front()))
        return false;
    for (const char c : text)
        if (!letter(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.')
            return false;
    return true;
}

// The text after a value's "#" as one fragment: percent-encoded, and a "#" or "!" inside it
// encoded too ("!" would split the URI).
std::wstring encodeFragment(const std::string& text) {
    std::wstring out;
    // The two extra characters are replaced after percentEncode, so the "%" of "%23" and "%21"
    // does not go through it.
    for (const wchar_t c : toUTF16FromUTF8(gnrx::URIUtils::percentEncode(text))) {
        if (c == L'#')
            out += L"%23";
        else if (c == L'!')
            out += L"%21";
        else
            out += c;
    }
    return out;
}

// The value as the provider has always shown it: percent-encoded.
void logCannotParse(const std::string& value, const gnrx::URIPtr& packageURI) {
    gnrx::LogFormatter(gnr::LOG_ERROR,
                       "SevenZipResolveMapProvider::createRpkURI() : Cannot parse path '%1%' in '%2%'.") %
        toUTF16FromUTF8(gnrx::URIUtils::percentEncode(value)) % packageURI->getText();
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
    // A URI that is not composite never enters the loop, so level still equals uri and the package
    // itself does not count as inside. For a zip entry in an rpk item the walk goes zip, rpk,
    // package.
    return level != nullptr && level != uri && level->getText() == packageURI->getText();
}

} // namespace

// A missing item, a folder and an empty item all give an empty string, so createResolveMap treats
// a missing document like an empty one. The result is a copy of the store's bytes.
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

// Turns a buffer reference into a URI of its own, nested on the item. For car.glb with off=20,
// len=300 and mimetype=image/png the new path is "/20/300/" plus the base name and the extension
// found for image/png. Anything but a .glb or .bin item with all three values comes back
// unchanged.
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
    // The item as it stands, without the fragment (its path re-encoded from getPath would lose
    // the leading "/" of a name whose third character is ":", which getPath reads as a drive).
    const gnrx::URIPtr inner = gnrx::URIUtils::removeFragment(uri);
    const std::wstring path = L"/" + offset + L"/" + length + L"/" + uri->getBaseName() +
                              fromOSNarrow(extensionForMimeType(toOSNarrow(mimeType)));
    return gnrx::URIUtils::createCompositeURI(inner, adaptors::SCHEME_GLTF, util::percentEncodeMemberPath(path));
}

// Relies on the factory's test for a nested URI that names the archive. An empty entry name is
// never found in the store and ends in the exception below.
std::istream* SevenZipStreamAdaptor::createStream(gnrx::URIPtr uri) const {
    const std::wstring archivePath = getFileSystemPath(uri->getNestedURI());
    std::wstring name = entryName(uri);
    refuseNulCharacter(archivePath);
    refuseNulCharacter(name);
    // The store's names have no trailing "/", so "maps/" is looked up as "maps" and accepted only
    // when that is a folder. Plain "maps" matches a folder as well.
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
    std::error_code unknown;
    // When existence cannot be determined, for instance for lack of permission, unknown is set and
    // the header check decides. A UNC path skips this test and is reported as an invalid header.
    if (!isUNCPath(path) && !std::filesystem::exists(std::filesystem::path(toOSNarrow(path)), unknown) && !unknown) {
        // Nothing at the path: not a package with a bad header.
        gnrx::LogFormatter(gnr::LOG_ERROR, "RPK/7zip file not found: %1%") % path;
        throw gnrx::StatusException(gnr::STATUS_FILE_NOT_FOUND, toOSNarrow(path));
    }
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
        const gnrx::URIPtr item = documentValueURI(entry.value, uri);
        if (item)
            entries.push_back({entry.key, item->getText()});
    }
    return buildResolveMap(entries, true);
}

gnr::ResolveMap* SevenZipResolveMapProvider::createResolveMapFromItems(const gnrx::URIPtr& packageURI) {
    const std::wstring fileSystemPath = getFileSystemPath(packageURI);
    refuseNulCharacter(fileSystemPath);
    const std::wstring scheme = getItemScheme(packageURI);
    std::vector<MapEntry> entries;
    // The list includes folders, and a name as often as the archive repeats it.
    for (const std::string& itemName : adaptors::listPackageItems(toUTF8FromUTF16(fileSystemPath))) {
        if (itemName.empty())
            continue;
        const std::wstring name = toUTF16FromUTF8(itemName);
        const gnrx::URIPtr item = gnrx::URIUtils::createCompositeURI(packageURI, scheme, itemURIPath(name));
        // Only the key loses the prefix: ".ws/a.obj" gets the key "/a.obj", while its URI keeps
        // the full name, under which the store finds the item.
        entries.push_back({stripWorkspacePrefix(name), item->getText()});
    }
    return buildResolveMap(entries, false);
}

gnrx::URIPtr SevenZipResolveMapProvider::createRpkURI(const std::wstring& value, const gnrx::URIPtr& packageURI) {
    return createRpkURI(toUTF8FromUTF16(value), packageURI);
}

// A value is either an item name or "scheme:nested!/path". In "zip:maps/a.zip!/b.png" the colon is
// at 3 and the "!" at 14, so the inner call gets the 10 characters "maps/a.zip" and makes an rpk
// URI on the package; the zip URI with path "/b.png" is then nested on that.
gnrx::URIPtr SevenZipResolveMapProvider::createRpkURI(const std::string& value, const gnrx::URIPtr& packageURI) {
    const std::size_t colon = value.find(':');
    // A colon after text that is no scheme belongs to the name or fragment, as in "a.glb#x:y",
    // where the "#" rules a scheme out.
    if (colon == std::string::npos || !isScheme(value.substr(0, colon))) {
        // A name, and after a "#" the fragment.
        const std::size_t hash = value.find('#');
        std::string name = util::percentEncodeMemberPath(value.substr(0, hash));
        if (name.starts_with('/')) // as itemURIPath: "//name" would read as an authority
            name = "%2F" + name.substr(1);
        const std::wstring path = L"/" + toUTF16FromUTF8(name);
        const std::wstring fragment =
            hash == std::string::npos ? std::wstring() : encodeFragment(value.substr(hash + 1));
        return gnrx::URIUtils::createCompositeURI(packageURI, gnrx::URI::SCHEME_RPK, path, L"", fragment);
    }
    const std::size_t entry = value.find('!');
    const std::string scheme = value.substr(0, colon);
    const std::string path = entry == std::string::npos ? std::string() : value.substr(entry + 1);
    // An entry under a "file" or "unc" scheme would be opened as a file outside the package; the
    // entry's path is absolute.
    if (entry == std::string::npos || scheme == "file" || scheme == "unc" || !path.starts_with('/')) {
        logCannotParse(value, packageURI);
        return nullptr;
    }
    // A scheme holds no "!", so entry lies behind colon and the length cannot wrap. The nested
    // part ends at the first "!"; if it has a scheme of its own, the inner call finds no "!", logs
    // it and returns null.
    const gnrx::URIPtr nested = createRpkURI(value.substr(colon + 1, entry - colon - 1), packageURI);
    if (!nested)
        return nullptr;
    if (!nested->isValid()) {
        logCannotParse(value, packageURI);
        return nullptr;
    }
    return gnrx::URIUtils::createCompositeURI(nested, toUTF16FromUTF8(scheme),
                                              toUTF16FromUTF8(util::percentEncodeMemberPath(path)));
}

// Null means that the value has been logged and its entry is to be skipped.
gnrx::URIPtr SevenZipResolveMapProvider::documentValueURI(const std::string& value, const gnrx::URIPtr& packageURI) {
    gnrx::URIPtr resolved;
    try {
        const gnrx::URIPtr item = createRpkURI(value, packageURI);
        if (!item)
            return nullptr; // logged by createRpkURI
        resolved = resolveGLTFBufferURI(item);
    } catch (const std::invalid_argument&) { // a URI that cannot be made
        logCannotParse(value, packageURI);
        return nullptr;
    }
    // Checked last, on the URI that goes into the map, so that a level added by
    // resolveGLTFBufferURI is covered too.
    if (!isInside(resolved, packageURI)) {
        logCannotParse(value, packageURI);
        return nullptr;
    }
    return resolved;
}
