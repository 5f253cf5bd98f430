#pragma once

// Exports through gnr::generate for the Datasmith encoder tests: lots with attribute maps of their
// own, a resolve map naming a unit cube OBJ asset, and a scene folder read back by xmllint and the
// scene checker (its mesh files copied for the glTF validator when GNR_UNREAL_GLB_OUTPUT names a
// folder, CTest com.velk.gnr.unreal_glb_validation).

#include "ObjExportSupport.h"
#include "RecordingCallbacks.h"
#include "UnrealTestSupport.h"

#include "datasmithcheck/SceneChecker.h"
#include "gnr/CacheObject.h"
#include "gnr/ResolveMapBuilder.h"
#include "gnrtest/TempDir.h"
#include "gnrtest/TestPng.h"
#include "util/base/PercentEncoding.h"
#include "util/base/StringConversion.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace unrealtest {

class GenerateTest : public ::testing::Test {
protected:
    using Attributes = std::function<void(gnr::AttributeMapBuilder&)>;

    void SetUp() override {
        objtest::World& world = objtest::World::get();
        ASSERT_TRUE(world.running()) << world.whyNotRunning();
    }

    // A resolve map naming a unit cube OBJ file (named `file`) "asset.cmodel".
    const gnr::ResolveMap* cubeAsset(const std::string& file) {
        const std::filesystem::path path = std::filesystem::path(mDir.path()) / file;
        std::ofstream(path) << "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 0 0 1\nv 1 0 1\nv 1 1 1\nv 0 1 1\n"
                               "f 1 4 3 2\nf 5 6 7 8\nf 1 2 6 5\nf 4 8 7 3\nf 1 5 8 4\nf 2 3 7 6\n";
        Owned<gnr::ResolveMapBuilder> files(gnr::ResolveMapBuilder::create());
        EXPECT_EQ(files->addEntry(L"asset.cmodel", (L"file:" + util::fromOSNarrow(path.string())).c_str(), true),
                  gnr::STATUS_OK);
        mMaps.emplace_back(files->createResolveMapAndReset());
        return mMaps.back().get();
    }

    // A resolve map naming a 4 x 4 RGBA PNG file (named `file`, UTF-8) `key`.
    const gnr::ResolveMap* pngTexture(const std::wstring& key, const std::string& file) {
        const std::filesystem::path path = std::filesystem::path(mDir.path()) / file;
        EXPECT_TRUE(gnrtest::writePng(path, 4, 4, 4, gnrtest::patternBytes(4 * 4 * 4, 0, 13)));
        Owned<gnr::ResolveMapBuilder> files(gnr::ResolveMapBuilder::create());
        const std::wstring uri = L"file:" + util::fromOSNarrow(util::percentEncode(path.string()));
        EXPECT_EQ(files->addEntry(key.c_str(), uri.c_str(), true), gnr::STATUS_OK);
        mMaps.emplace_back(files->createResolveMapAndReset());
        return mMaps.back().get();
    }

    // The lot with an attribute map of its own (kept by the fixture).
    objtest::Lot withAttributes(objtest::Lot lot, const Attributes& fill) {
        Owned<gnr::AttributeMapBuilder> builder(gnr::AttributeMapBuilder::create());
        fill(*builder);
        mAttributes.emplace_back(builder->createAttributeMap());
        lot.attributes = mAttributes.back().get();
        return lot;
    }

    // The scene of an export of the lots (with a cache, so that copies of the cached asset are
    // instances of one prototype) into a new folder under the options; the generate status in
    // mStatus. Each finding of the checker fails the test unless `findings` takes them.
    datasmithcheck::CheckResult exportScene(const std::vector<objtest::Lot>& lots, const std::string& folderName,
                                            const OptionEdit& edit, objtest::RecordingCallbacks* callbacks = nullptr,
                                            std::vector<std::string>* findings = nullptr) {
        const std::filesystem::path folder = std::filesystem::path(mDir.path()) / folderName;
        std::filesystem::create_directories(folder);
        objtest::RecordingCallbacks ownCallbacks;
        Owned<gnr::CacheObject> cache(gnr::CacheObject::create(gnr::CacheObject::CACHE_TYPE_DEFAULT));
        mStatus = objtest::exportLots(
            lots, callbacks != nullptr ? callbacks : &ownCallbacks,
            [&](gnr::AttributeMapBuilder& b) {
                b.setString(L"outputPath", util::fromOSNarrow(folder.string()).c_str());
                b.setString(L"metadata", L"all");
                edit(b);
            },
            unreal::ENCODER_ID, cache.get());
        const std::filesystem::path scene = folder / "default_name.udatasmith";
        EXPECT_EQ(xmllint(scene), 0);
        datasmithcheck::CheckResult check = datasmithcheck::checkScene(scene.string());
        if (findings != nullptr)
            *findings = check.findings;
        else
            for (const std::string& finding : check.findings)
                ADD_FAILURE() << finding;
        if (const char* out = std::getenv("GNR_UNREAL_GLB_OUTPUT"))
            for (const auto& entry : std::filesystem::directory_iterator(folder / "default_name_Assets"))
                if (entry.path().extension() == ".glb")
                    std::filesystem::copy_file(entry.path(),
                                               std::filesystem::path(out) /
                                                   (folderName + "_" + entry.path().filename().string()),
                                               std::filesystem::copy_options::overwrite_existing);
        return check;
    }

    static const datasmithcheck::ActorInfo* actor(const datasmithcheck::SceneReadModel& model,
                                                  const std::string& name) {
        const auto found = model.actors.find(name);
        return found == model.actors.end() ? nullptr : &found->second;
    }

    gnrtest::TempDir mDir;
    std::vector<Owned<const gnr::ResolveMap>> mMaps;
    std::vector<Owned<const gnr::AttributeMap>> mAttributes;
    gnr::Status mStatus = gnr::STATUS_OK;
};

} // namespace unrealtest
