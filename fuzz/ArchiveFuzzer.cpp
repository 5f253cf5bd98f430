// Archives through the running runtime with the adaptors plug-in: the input is written as a
// package file (GNR_FUZZ_ARCHIVE_NAME: a 7-Zip rule package or a ZIP archive), indexed by its
// resolve-map provider, then indexed and unpacked item by item into a folder of the process's
// scratch folder, which is emptied after every input. Values of the indexed map must stay items
// of the archive; values of the unpacked map must be files inside the unpack folder.
#include "FuzzRuntime.h"
#include "FuzzSupport.h"
#include "PackageValues.h"

#include "gnr/ResolveMap.h"
#include "gnr/Runtime.h"
#include "gnrx/URIUtils.h"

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

void checkUnpacked(const gnr::ResolveMap& map, const fs::path& unpackDirectory) {
    const std::wstring inside = util::toUTF16FromUTF8(unpackDirectory.string()) + L"/";
    std::size_t count = 0;
    const wchar_t* const* keys = map.getKeys(&count);
    for (std::size_t i = 0; i < count; ++i) {
        const wchar_t* value = map.getString(keys[i]);
        if (value == nullptr)
            continue;
        const gnrx::URIPtr uri = gnrx::URI::create(value);
        const std::wstring path = uri->getPath();
        if (uri->getScheme() != gnrx::URI::SCHEME_FILE || uri->isComposite() || !path.starts_with(inside) ||
            path.find(L"/../") != std::wstring::npos)
            gnrfuzz::fail("unpacked value outside the unpack folder: " + util::toUTF8FromUTF16(value));
        // Folder entries of a package unpack as folders; every other value is a file.
        const fs::path target(util::toUTF8FromUTF16(path));
        if (!fs::is_regular_file(target) && !fs::is_directory(target))
            gnrfuzz::fail("unpacked value names no file: " + util::toUTF8FromUTF16(value));
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    gnrfuzz::addDefaultLimits(argc, argv);
    gnrfuzz::startRuntime(GNR_FUZZ_PLUGIN_DIR, "the adaptors plug-in");
    gnrfuzz::scratchDirectory();
    return 0;
}

// libarchive sizes some allocations from header fields of the archive; a request beyond what the
// allocator can give is answered with null as in a build without the sanitizer, so the reader's
// own error path runs instead of the sanitizer stopping at the request.
extern "C" const char* __asan_default_options() {
    return "allocator_may_return_null=1";
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fs::path& scratch = gnrfuzz::scratchDirectory();
    // A fresh name per input: the plug-in keeps what it learnt of a package under its path and file
    // identity, and two inputs written in turn to one path could look alike to it.
    static std::uint64_t inputCount = 0;
    const fs::path package = scratch / (std::to_string(inputCount++) + "-" GNR_FUZZ_ARCHIVE_NAME);
    {
        std::ofstream out(package, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        if (!out)
            gnrfuzz::fail("cannot write " + package.string());
    }
    const gnrx::URIPtr packageURI =
        gnrx::URIUtils::createFileURI(gnrx::URIUtils::percentEncode(util::toUTF16FromUTF8(package.string())));
    const std::wstring uri = packageURI->getText();

    // Checked before unpacking: a value that leaves the archive (say, a `file` URI of /dev/zero)
    // stops the run here instead of being copied into the scratch folder.
    gnr::Status status = gnr::STATUS_OK;
    if (MapPtr map{gnr::createResolveMap(uri.c_str(), nullptr, &status)})
        gnrfuzz::checkPackageMap(*map, uri);

    const fs::path unpack = scratch / "unpack";
    const std::wstring unpackText = util::toUTF16FromUTF8(unpack.string());
    if (MapPtr map{gnr::createResolveMap(uri.c_str(), unpackText.c_str(), &status)})
        checkUnpacked(*map, unpack);
    std::error_code ignored;
    fs::remove_all(unpack, ignored);
    fs::remove(package, ignored);
    return 0;
}
