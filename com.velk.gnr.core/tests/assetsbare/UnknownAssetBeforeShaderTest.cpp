// Without the built-in shader (no start-up), as a process that asks too early.
#include "assets/BuiltinAssets.h"
#include "material/MaterialAttributes.h"

#include "gnrx/URIUtils.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// The refusal and the success use the same URI, so the later success shows that the early failure
// left nothing in its place.
TEST(UnknownAssetBeforeShader, IsRefusedAndNotCached) {
    const auto uri = gnrx::URIUtils::createBuiltinURI(L"unknownasset");
    try {
        core::BuiltinAssets::getBuiltinGeometry(uri);
        FAIL() << "made without the built-in shader";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "invalid shader key index");
    }
    core::defineBuiltinShader();
    const auto made = core::BuiltinAssets::getBuiltinGeometry(uri);
    EXPECT_EQ(made->getURI(), uri);
    // Both sides are compared as handles, so equality means the second lookup returned the object
    // already made.
    EXPECT_EQ(core::BuiltinAssets::getBuiltinGeometry(uri), made);
}

} // namespace
