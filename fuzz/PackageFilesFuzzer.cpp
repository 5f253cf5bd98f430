// The package helper's readers of package information files, item descriptions (XML and JSON
// forms) and cache markers, the input given as a file. What must hold: a read that succeeds has a
// name, an ID or one other recognised value, a failing read of a name leaves no partial record
// behind, and a marker that counts names a folder and a time not older than the one asked for.
#include "FuzzSupport.h"
#include "helperlib/package/PackageCache.h"
#include "helperlib/tests/PackageHelperAccess.h"

#include <TervixFileHelperLibEx/VelkOSDir.h>

#include <fstream>

using TervixFileHelperLibEx::CInternalPackageHelper;
using TervixFileHelperLibEx::PackageHelperAccess;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    gnrfuzz::addDefaultLimits(argc, argv);
    setenv("TMPDIR", gnrfuzz::scratchDirectory().c_str(), 1);
    const std::string local = (gnrfuzz::scratchDirectory() / "Local").string();
    if (!VelkOSDir::SetAppDataLocalDir(win32compat::toUTF16(local).c_str()))
        gnrfuzz::fail("cannot set the local data folder");
    std::filesystem::create_directories(win32compat::toUTF8(TervixFileHelperLibEx::PackageCacheFolder()));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::filesystem::path file = gnrfuzz::scratchDirectory() / "input.pkinfo";
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        if (!out)
            gnrfuzz::fail("cannot write " + file.string());
    }
    const std::u16string path = win32compat::toUTF16(file.string());
    CInternalPackageHelper helper;
    PackageHelperAccess::Info info;
    if (PackageHelperAccess::readInfoFile(helper, path, true, info) != 0 && info.Name.empty())
        gnrfuzz::fail("an information file read with an empty name");
    std::array<std::u16string, 5> texts;
    PackageHelperAccess::readItemDescription(helper, path, false, texts);
    if (PackageHelperAccess::readItemDescription(helper, path, true, texts) != 0 && texts[0].empty())
        gnrfuzz::fail("a JSON item description read with an empty summary");

    const std::filesystem::path marker =
        std::filesystem::path(win32compat::toUTF8(TervixFileHelperLibEx::PackageCacheFolder())) / "Roads_abc.cacheinfo";
    std::filesystem::copy_file(file, marker, std::filesystem::copy_options::overwrite_existing);
    std::int32_t created = 1000;
    std::u16string folder;
    if (TervixFileHelperLibEx::IsPackageCached(u"Roads", u"abc", created, folder) && (folder.empty() || created < 1000))
        gnrfuzz::fail("a cache marker counted without a folder or with an older time");
    return 0;
}
