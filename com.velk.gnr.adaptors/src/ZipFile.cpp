#include "ZipFile.h"

#include "AdaptorConstants.h"
#include "AdaptorUtils.h"
#include "ResolveMapEntries.h"
#include "TextConversion.h"
#include "gnrarchive/ArchiveReader.h"
#include "gnrarchive/ItemLimits.h"

#include "gnrx/LogFormatter.h"
#include "gnrx/URIUtils.h"
#include "util/base/PercentEncoding.h"

#include <unzip.h>

#include <algorithm>
#include <array>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace {

constexpr std::size_t CHUNK = 64 * 1024;

// An open ZIP file, closed on every exit.
class ZipHandle {
public:
    explicit ZipHandle(const std::string& path) : mFile(unzOpen64(path.c_str())) {}
    ~ZipHandle() {
        if (mFile != nullptr)
            unzClose(mFile);
    }
    ZipHandle(const ZipHandle&) = delete;
    ZipHandle& operator=(const ZipHandle&) = delete;
    unzFile get() const { return mFile; }

private:
    unzFile mFile;
};

// Name and uncompressed size of the current entry, from the ZIP directory.
bool currentEntry(unzFile file, std::string& name, std::uint64_t& size) {
    unz_file_info64 info{};
    if (unzGetCurrentFileInfo64(file, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
        return false;
    name.assign(info.size_filename, '\0');
    if (info.size_filename > 0 &&
        unzGetCurrentFileInfo64(file, &info, name.data(), info.size_filename, nullptr, 0, nullptr, 0) != UNZ_OK)
        return false;
    size = info.uncompressed_size;
    return true;
}

// An entry stored as "/name" is the entry "name": archives are relative to their own root.
std::string relativeName(const std::string& name) {
    const std::size_t start = name.find_first_not_of('/');
    return start == std::string::npos ? std::string() : name.substr(start);
}

// Reads the open current entry in chunks, never beyond `size` bytes.
std::string readCurrentEntry(unzFile file, std::uint64_t size) {
    std::string bytes;
    std::array<char, CHUNK> buffer;
    while (bytes.size() < size) {
        const auto wanted = static_cast<unsigned>(std::min<std::uint64_t>(buffer.size(), size - bytes.size()));
        const int count = unzReadCurrentFile(file, buffer.data(), wanted);
        if (count <= 0)
            break;
        bytes.append(buffer.data(), static_cast<std::size_t>(count));
    }
    return bytes;
}

// A document value as the path of an entry URI. Values are used as written, "%XX" sequences
// included; the text between them is encoded as a member path (util::percentEncodeMemberPath:
// characters that may not stand in a URI, and "!", "#", "?" and ":", which in an entry name are
// name characters), so such a value still names its entry instead of giving an empty URI or
// splitting the URI. A value that already formed a URI of plain characters is unchanged. A
// leading "/" goes (relative name).
std::wstring documentValuePath(const std::string& value) {
    const std::string text = relativeName(toUTF8FromUTF16(toUTF16FromUTF8(value))); // ill-formed bytes dropped
    std::string path = "/";
    for (std::size_t start = 0;;) {
        const std::size_t percent = text.find('%', start);
        path += util::percentEncodeMemberPath(text.substr(start, percent - start));
        if (percent == std::string::npos)
            break;
        path += '%';
        start = percent + 1;
    }
    return toUTF16FromUTF8(path);
}

} // namespace

std::string readZipFileEntry(const std::wstring& zipPath, const std::wstring& entry) {
    return readZipFileEntry(zipPath, entry, nullptr);
}

std::string readZipFileEntry(const std::wstring& zipPath, const std::wstring& entry, bool* found) {
    if (found != nullptr)
        *found = false;
    refuseNulCharacter(zipPath);
    refuseNulCharacter(entry);
    const std::string path = toUTF8FromUTF16(zipPath);
    const std::string wanted = relativeName(toUTF8FromUTF16(entry));
    ZipHandle zip(isUNCPath(zipPath) ? std::string() : path);
    if (isUNCPath(zipPath) || zip.get() == nullptr) {
        gnrx::LogFormatter(gnr::LOG_ERROR, "readZipFileEntry: Could not open zip file '%1%'") % zipPath;
        return {};
    }
    std::string result;
    for (int status = unzGoToFirstFile(zip.get()); status == UNZ_OK; status = unzGoToNextFile(zip.get())) {
        std::string name;
        std::uint64_t size = 0;
        if (!currentEntry(zip.get(), name, size) || wanted.empty() || relativeName(name) != wanted)
            continue;
        if (size > adaptors::itemSizeLimit())
            throw ItemTooLargeError(adaptors::itemTooLargeMessage("/" + wanted, path));
        if (unzOpenCurrentFile(zip.get()) != UNZ_OK) {
            gnrx::LogFormatter(gnr::LOG_ERROR, "Could not open entry '%1%' of zip file '%2%'.") % entry % zipPath;
            return {};
        }
        result = readCurrentEntry(zip.get(), size);
        if (result.size() != size) {
            gnrx::LogFormatter(gnr::LOG_ERROR, "Could not read entry '%1%' of zip file '%2%'.") % entry % zipPath;
            result.clear();
        } else if (found != nullptr) {
            *found = true;
        }
        if (unzCloseCurrentFile(zip.get()) != UNZ_OK)
            gnrx::LogFormatter(gnr::LOG_ERROR, "Could not close entry '%1%' of zip file '%2%'.") % entry % zipPath;
        break;
    }
    return result;
}

std::istream* ZipFileStreamAdaptor::createStream(gnrx::URIPtr uri) const {
    const std::wstring zipPath = getFileSystemPath(uri->getNestedURI());
    bool found = false;
    std::string bytes = readZipFileEntry(zipPath, entryName(uri), &found);
    if (!found) // empty entries are read as empty streams
        throw std::invalid_argument(couldNotReadItemMessage(uri->getPath(), zipPath));
    return new std::istringstream(std::move(bytes), std::ios::in | std::ios::binary);
}

void ZipFileStreamAdaptor::destroyStream(std::istream* stream) const {
    delete stream;
}

gnr::ResolveMap* ZipFileResolveMapProvider::createResolveMap(gnrx::URIPtr uri) const {
    const std::wstring path = getFileSystemPath(uri);
    refuseNulCharacter(path);
    std::string xml = readZipFileEntry(path, adaptors::RESOLVEMAP_DOCUMENT_W);
    if (xml.empty())
        return createResolveMapFromEntries(uri);
    xml.resize(std::min(xml.size(), xml.find('\0'))); // the text ends at its first zero byte
    const auto document = parseResolveMapDocument(xml);
    if (!document) {
        gnrx::LogFormatter(gnr::LOG_ERROR, "while trying to get resolve map from zip archive: found '%s' in '%s', "
                                           "but failed to parse xml data.") %
            adaptors::RESOLVEMAP_DOCUMENT_W % uri->getText();
        return nullptr;
    }
    std::vector<MapEntry> entries;
    entries.reserve(document->size());
    for (const DocumentEntry& entry : *document) {
        const gnrx::URIPtr item =
            gnrx::URIUtils::createCompositeURI(uri, gnrx::URI::SCHEME_ZIP, documentValuePath(entry.value));
        if (!item->isValid()) { // such as a "%" without two hexadecimal digits
            gnrx::LogFormatter(gnr::LOG_ERROR,
                               "ZipFileResolveMapProvider::createResolveMap() : Cannot parse path '%1%' in '%2%'.") %
                toUTF16FromUTF8(entry.value) % uri->getText();
            continue;
        }
        entries.push_back({entry.key, item->getText()});
    }
    return buildResolveMap(entries, true, true);
}

gnr::ResolveMap* ZipFileResolveMapProvider::createResolveMapFromEntries(const gnrx::URIPtr& zipURI) {
    const std::wstring path = getFileSystemPath(zipURI);
    refuseNulCharacter(path);
    const std::string narrowPath = toOSNarrow(path);
    ZipHandle zip(isUNCPath(path) ? std::string() : narrowPath);
    if (isUNCPath(path) || zip.get() == nullptr) {
        gnrx::LogFormatter(gnr::LOG_ERROR, "Could not open zip file '%1%'") % narrowPath;
        return nullptr;
    }
    std::vector<std::wstring> names;
    for (int status = unzGoToFirstFile(zip.get()); status == UNZ_OK; status = unzGoToNextFile(zip.get())) {
        std::string name;
        std::uint64_t size = 0;
        if (!currentEntry(zip.get(), name, size) || name.empty() || name.back() == '/')
            continue;
        name = relativeName(name);
        if (!name.empty())
            names.push_back(toUTF16FromUTF8(name));
    }
    std::vector<MapEntry> entries;
    entries.reserve(names.size());
    for (const std::wstring& name : names) {
        const gnrx::URIPtr item = gnrx::URIUtils::createCompositeURI(zipURI, gnrx::URI::SCHEME_ZIP, itemURIPath(name));
        entries.push_back({stripWorkspacePrefix(name), item->getText()});
    }
    return buildResolveMap(entries, false);
}
