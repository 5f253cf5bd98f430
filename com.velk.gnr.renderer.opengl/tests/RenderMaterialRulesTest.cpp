// The render material's rules that need no GL: rounding and the slot table.
#include "glstate/StateTracker.h"
#include "renderer/Renderer.h"
#include "rendermaterials/RenderMaterial.h"
#include "util/Material.h"
#include "util/base/RuntimeErrorST.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>

namespace {

TEST(RenderMaterialRules, QuantisingRoundsToMultiplesOf512thsTiesToEven) {
    EXPECT_EQ(renderer::quantizeMaterialValue(0.999f), 511.0f / 512.0f);
    EXPECT_EQ(renderer::quantizeMaterialValue(0.9995f), 1.0f);
    EXPECT_EQ(renderer::quantizeMaterialValue(1.5f / 512.0f), 2.0f / 512.0f);
    EXPECT_EQ(renderer::quantizeMaterialValue(2.5f / 512.0f), 2.0f / 512.0f);
    EXPECT_TRUE(std::isnan(renderer::quantizeMaterialValue(std::nanf(""))));
}

TEST(RenderMaterialRules, SlotKeysFollowTheBuiltinTable) {
    using Keys = util::BuiltinMaterialKeys;
    const renderer::TextureSlotKeys dirt = renderer::textureSlotKeys(2);
    EXPECT_EQ(dirt.texture, Keys::DIFFUSE_MAP);
    EXPECT_EQ(dirt.element, 1u);
    EXPECT_EQ(dirt.transform, Keys::DIRTMAP_TRAFO);
    EXPECT_EQ(renderer::textureSlotKeys(5).texture, Keys::NORMAL_MAP);
    EXPECT_EQ(renderer::textureSlotKeys(9).transform, Keys::METALLICMAP_TRAFO);
    for (std::int64_t bad : {-1, 10, 4096}) {
        try {
            renderer::textureSlotKeys(bad);
            ADD_FAILURE() << bad;
        } catch (const util::RuntimeErrorST& e) {
            EXPECT_EQ(std::string(e.what()), "unknown legacy texture " + std::to_string(bad));
        }
    }
}

// The built-in key table is built once per process from the first material that asks, so the
// case runs in a process of its own. No GL call comes before the keys are looked up.
TEST(RenderMaterialRules, AShaderWithoutTheBuiltinKeysIsRefused) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            renderer::StateTracker tracker;
            const RenderOptions options{};
            try {
                renderer::makeRenderMaterial(tracker, options, util::Material());
                std::exit(2);
            } catch (const std::invalid_argument& e) {
                std::exit(std::string(e.what()) == "unknown shader key: name" ? 0 : 3);
            }
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
