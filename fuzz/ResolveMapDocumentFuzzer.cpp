// The resolve-map document a rule package or ZIP archive embeds (".resolvemap.xml"): parsed as
// the 7-Zip provider reads it (entry values become item URIs of the package) and as the ZIP
// provider reads it from a ZIP archive written around it. Every value must stay an item of its
// archive.
#include "FuzzSupport.h"
#include "PackageValues.h"

#include "AdaptorConstants.h"
#include "ResolveMapEntries.h"
#include "SevenZip.h"
#include "ZipFile.h"

#include "gnrx/URIUtils.h"

#include <zip.h>

#include <exception>
#include <fstream>
#include <memory>

namespace {

namespace fs = std::filesystem;

struct MapDeleter {
    void operator()(const gnr::ResolveMap* map) const {
        if (map != nullptr)
            map->destroy();
    }
};
using MapPtr = std::unique_ptr<const gnr::ResolveMap, MapDeleter>;

gnrx::URIPtr fileURI(const fs::path& path) {
    return gnrx::URIUtils::createFileURI(gnrx::URIUtils::percentEncode(util::toUTF16FromUTF8(path.string())));
}

// The 7-Zip provider's reading of a document, without the archive around it.
void readAsPackageDocument(const std::string& xml) {
    const auto document = parseResolveMapDocument(xml);
    if (!document)
        return;
    const gnrx::URIPtr package = gnrx::URI::create(L"file:/fuzz/package.rpk");
    std::vector<MapEntry> entries;
    for (const DocumentEntry& entry : *document) {
        const gnrx::URIPtr resolved = SevenZipResolveMapProvider::documentValueURI(entry.value, package);
        if (resolved == nullptr)
            continue; // a value the provider refuses
        gnrfuzz::checkPackageValue(resolved->getText(), package->getText());
        entries.push_back({entry.key, resolved->getText()});
    }
    MapPtr map(buildResolveMap(entries, true));
}

void writeZip(const fs::path& path, const std::string& document) {
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    if (zip == nullptr)
        gnrfuzz::fail("cannot write " + path.string());
    const auto add = [zip](const char* name, const std::string& bytes) {
        zip_fileinfo info{};
        zipOpenNewFileInZip64(zip, name, &info, nullptr, 0, nullptr, 0, nullptr, 0, 0, 0);
        if (!bytes.empty())
            zipWriteInFileInZip(zip, bytes.data(), static_cast<unsigned>(bytes.size()));
        zipCloseFileInZip(zip);
    };
    add(".resolvemap.xml", document);
    add("assets/a.txt", "a\n");
    zipClose(zip, nullptr);
}

// The ZIP provider's reading, from an archive that holds the document.
void readFromZip(const std::string& xml) {
    const fs::path path = gnrfuzz::scratchDirectory() / "document.zip";
    fs::remove(path);
    writeZip(path, xml);
    const gnrx::URIPtr zip = fileURI(path);
    MapPtr map;
    try {
        map.reset(ZipFileResolveMapProvider().createResolveMap(zip));
    } catch (const std::exception&) {
        return;
    }
    if (map != nullptr)
        gnrfuzz::checkPackageMap(*map, zip->getText());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    gnrfuzz::addDefaultLimits(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string xml = gnrfuzz::bytes(data, size);
    readAsPackageDocument(xml);
    readFromZip(xml);
    return 0;
}
