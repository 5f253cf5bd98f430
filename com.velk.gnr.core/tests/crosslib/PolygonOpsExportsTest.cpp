// The polygon tools are found in the runtime library by the decorated names the JNI bridge links.

#include <gtest/gtest.h>

#include <dlfcn.h>

TEST(PolygonOpsExports, TheFourFunctionsAreFoundByTheirDecoratedNames) {
    void* runtime = dlopen(GNR_CORE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(runtime, nullptr) << dlerror();
    for (const char* name :
         {"_ZN11CoreToolbox10PolygonOps13computeOffsetEfPKfm", "_ZN11CoreToolbox10PolygonOps15computeSkeletonEPKfm",
          "_ZN11CoreToolbox10PolygonOps9convexifyEPfm",
          "_ZN11CoreToolbox10PolygonOps12deleteVectorEPKSt6vectorIfSaIfEE"}) {
        SCOPED_TRACE(name);
        EXPECT_NE(dlsym(runtime, name), nullptr);
    }
    dlclose(runtime);
}
