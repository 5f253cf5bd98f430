#pragma once

// Resolve maps for the resolver's tests: a 7-Zip rule package of USD layers read by the adaptors
// plug-in (the OBJ export tests' world), with a plain-file key beside its keys.
#include "ArchiveTestSupport.h"
#include "ObjExportSupport.h"
#include "USDTestSupport.h"

#include "gnr/ResolveMap.h"
#include "gnr/ResolveMapBuilder.h"
#include "gnrtest/OwnedObject.h"
#include "gnrtest/TempDir.h"
#include "gnrx/ResolveMap.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace usdtest {

inline bool adaptorsRunning() {
    return objtest::World::get().running();
}

// The package's items under their keys, and the plain file at `folder`/plain.usda under the key
// "plain.usda".
class PackageMap {
public:
    PackageMap(const std::filesystem::path& folder, const std::vector<std::pair<std::string, std::string>>& items,
               const std::string& plainText = "#usda 1.0\n") {
        std::filesystem::create_directories(folder);
        const std::filesystem::path package = folder / "assets.rpk";
        codecstest::write7z(package, items);
        writeFile(folder / "plain.usda", plainText);
        gnr::Status status = gnr::STATUS_UNSPECIFIED_ERROR;
        const std::wstring packageURI = L"file:" + package.wstring();
        mPackage.reset(gnr::createResolveMap(packageURI.c_str(), nullptr, &status));
        EXPECT_EQ(status, gnr::STATUS_OK);
        gnrtest::Owned<gnr::ResolveMapBuilder> builder(gnr::ResolveMapBuilder::createFromResolveMap(mPackage.get()));
        plainFile = folder / "plain.usda";
        EXPECT_EQ(builder->addEntry(L"plain.usda", (L"file:" + plainFile.wstring()).c_str(), true), gnr::STATUS_OK);
        mMap.reset(builder->createResolveMap());
    }
    const gnrx::ResolveMap* get() const { return dynamic_cast<const gnrx::ResolveMap*>(mMap.get()); }

    std::filesystem::path plainFile;

private:
    gnrtest::Owned<const gnr::ResolveMap> mPackage;
    gnrtest::Owned<const gnr::ResolveMap> mMap;
};

// The names of the decoder's temporary files in the folder.
inline std::vector<std::string> decoderFiles(const ScopedTempDirectory& tmp) {
    std::vector<std::string> names;
    for (const std::string& name : tmp.entries())
        if (name.rfind("gnr_decoder", 0) == 0)
            names.push_back(name);
    return names;
}

} // namespace usdtest
