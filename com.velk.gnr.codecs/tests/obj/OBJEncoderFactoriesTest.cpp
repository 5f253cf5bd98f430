/*
 * Loads the same codec plugin into two extension managers and destroys the first before the second
 * is used, to show that each manager has encoder factories of its own. An encoder info is an
 * object with its own deleter, so it has to stay usable after the manager it came from is gone.
 */
#include "extension/ExtensionManagerImpl.h"

#include "gnr/EncoderInfo.h"
#include "gnrx/GNRUtils.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace {

using InfoPtr = std::unique_ptr<const gnr::EncoderInfo, gnrx::GNRUtils::ObjectDestroyer>;

TEST(OBJEncoderFactories, EveryManagerLoadingThePluginGetsItsOwn) {
    const std::wstring plugin = std::filesystem::path(GNR_CODECS_PLUGIN).wstring();
    const wchar_t* paths[] = {plugin.c_str()};
    auto first = std::make_unique<core::ExtensionManagerImpl>();
    first->addExtensionLibraries(paths, 1);
    core::ExtensionManagerImpl second;
    second.addExtensionLibraries(paths, 1);

    const InfoPtr fromFirst(first->createEncoderInfo(L"com.velk.gnr.codecs.OBJEncoder"));
    ASSERT_NE(fromFirst, nullptr);
    // From here on, factories registered with the first manager alone would leave the lookups in
    // second with a null info.
    first.reset();

    for (const wchar_t* id : {L"com.velk.gnr.codecs.OBJEncoder", L"com.velk.gnr.codecs.MTLEncoder"}) {
        const InfoPtr info(second.createEncoderInfo(id));
        ASSERT_NE(info, nullptr);
        EXPECT_STREQ(info->getID(), id);
    }
    const InfoPtr obj(second.createEncoderInfo(L"com.velk.gnr.codecs.OBJEncoder"));
    EXPECT_STREQ(obj->getName(), L"Wavefront OBJ");
    EXPECT_STREQ(obj->getExtensions(), L".obj;");
    std::size_t count = 0;
    obj->getDefaultOptionKeys(&count);
    EXPECT_EQ(count, 30u);
    // The info taken from the first manager outlives it.
    EXPECT_STREQ(fromFirst->getName(), L"Wavefront OBJ");
}

} // namespace
