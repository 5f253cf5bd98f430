#include "CodecsRegistration.h"
#include "CodecsTestSupport.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

namespace {

using codecs::FactoryRow;

TEST(CodecsRegistration, TableKeepsThirtyTwoRowsInOrder) {
    const auto& rows = codecs::factoryRows();
    ASSERT_EQ(rows.size(), 32u);
    EXPECT_EQ(rows[0].factory, L"SRLMatDecoderFactory");
    EXPECT_EQ(rows[4].factory, L"OBJEncoderFactory");
    EXPECT_EQ(rows[6].factory, L"(raster texture decoders)");
    EXPECT_EQ(rows[7].factory, L"JPGEncoderFactory");
    EXPECT_EQ(rows[31].factory, L"FBXResolveMapProviderFactory");
}

TEST(CodecsRegistration, PluginReportsItsVersion) {
    void* handle = dlopen(GNR_CODECS_PLUGIN, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    auto major = reinterpret_cast<int (*)()>(dlsym(handle, "getVersionMajor"));
    auto minor = reinterpret_cast<int (*)()>(dlsym(handle, "getVersionMinor"));
    ASSERT_NE(major, nullptr);
    ASSERT_NE(minor, nullptr);
    EXPECT_EQ(major(), 2);
    EXPECT_EQ(minor(), 7);
    EXPECT_NE(dlsym(handle, "registerExtensionFactories"), nullptr);
    EXPECT_NE(dlsym(handle, "unregisterExtensionFactories"), nullptr);
    dlclose(handle);
}

} // namespace
