#pragma once

// The Alembic export tests' world: the OBJ export tests' runtime with the Alembic plug-in loaded
// too, generations through gnr::generate into archive callbacks, and archives read back.

#include "AlembicArchiveSupport.h"
#include "LogRecorder.h"
#include "ObjExportSupport.h"
#include "gnrtest/TestPng.h"

#include "gnr/CacheObject.h"
#include "gnr/ResolveMapBuilder.h"

#include <string>
#include <vector>

namespace abctest {

namespace fs = std::filesystem;
using objtest::Lot;
using objtest::OptionEdit;
using objtest::Owned;

inline const wchar_t* const ALEMBIC_ID = L"com.velk.gnr.codecs.AlembicEncoder";

class AlembicExportTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!objtest::World::get().running())
            GTEST_FAIL() << objtest::World::get().whyNotRunning();
    }

    // The lots through the Alembic encoder (options after the edit) into the callbacks (`out`
    // unless given); the archive read back.
    abcr::Archive generate(const std::vector<Lot>& lots, const OptionEdit& edit = {},
                           ArchiveCallbacks* callbacks = nullptr) {
        ArchiveCallbacks& into = callbacks != nullptr ? *callbacks : out;
        status = objtest::exportLots(lots, &into, edit, ALEMBIC_ID, cache.get());
        EXPECT_EQ(status, gnr::STATUS_OK);
        return into.archive();
    }

    // A resolve map naming a one-triangle OBJ file "asset.cmodel", the key the insert rules use.
    const gnr::ResolveMap* objAsset() {
        const fs::path file = dir.path() / "asset.obj";
        std::ofstream(file) << "v 0 0 0\nv 1 0 0\nv 0 1 0\nvn 0 0 1\nf 1//1 2//1 3//1\n";
        return map({{L"asset.cmodel", file}});
    }
    // A 4 x 4 RGBA PNG written by libpng under the key.
    const gnr::ResolveMap* pngTexture(const std::wstring& key) {
        const fs::path file = dir.path() / key;
        EXPECT_TRUE(gnrtest::writePng(file, 4, 4, 4, gnrtest::patternBytes(4 * 4 * 4, 0, 13)));
        return map({{key, file}});
    }
    const gnr::ResolveMap* map(const std::vector<std::pair<std::wstring, fs::path>>& entries) {
        Owned<gnr::ResolveMapBuilder> files(gnr::ResolveMapBuilder::create());
        for (const auto& [key, file] : entries)
            EXPECT_EQ(files->addEntry(key.c_str(), (L"file:" + file.wstring()).c_str(), true), gnr::STATUS_OK);
        maps.emplace_back(files->createResolveMapAndReset());
        return maps.back().get();
    }

    // Inserted assets are instanced, and textures shared, through the cache.
    Owned<gnr::CacheObject> cache{gnr::CacheObject::create(gnr::CacheObject::CACHE_TYPE_DEFAULT)};
    ArchiveCallbacks out;
    gnr::Status status = gnr::STATUS_OK;
    gnrtest::TempDir dir;
    std::vector<Owned<const gnr::ResolveMap>> maps;
};

// The children of the object, by name.
inline std::vector<std::string> childNames(const abcr::Object& object) {
    std::vector<std::string> names;
    for (const auto& child : object.children)
        names.push_back(child.name);
    return names;
}

inline bool hasSchema(const abcr::Object& object, const char* schema) {
    return object.metadata.find(std::string("schema=") + schema) != std::string::npos;
}

// The log line of a failed write of the archive.
inline const std::wstring WRITE_FAILED =
    L"Encoder 'com.velk.gnr.codecs.AlembicEncoder' : failed to write file/block 'base_name.abc'.";

// Archive callbacks whose n-th byte write or n-th seek fails (1 for the first, 0 for none), or
// that cannot seek at all: then every seek fails without moving, as on a pipe.
class FailingCallbacks : public ArchiveCallbacks {
public:
    bool canSeek() override { return seekable; }
    gnr::Status write(std::uint64_t handle, const std::uint8_t* bytes, size_t size) override {
        if (++writesSeen == failWriteAt)
            return gnr::STATUS_UNSPECIFIED_ERROR;
        return ArchiveCallbacks::write(handle, bytes, size);
    }
    gnr::Status write(std::uint64_t handle, const wchar_t* text) override {
        return ArchiveCallbacks::write(handle, text);
    }
    gnr::Status seek(std::uint64_t handle, std::int64_t offset, SeekOrigin origin) override {
        if (++seeksSeen == failSeekAt || !seekable) {
            calls.push_back(L"failed seek");
            return gnr::STATUS_UNSPECIFIED_ERROR;
        }
        return ArchiveCallbacks::seek(handle, offset, origin);
    }

    bool seekable = true;
    std::size_t failWriteAt = 0;
    std::size_t failSeekAt = 0;
    std::size_t writesSeen = 0;
    std::size_t seeksSeen = 0;
};

} // namespace abctest
