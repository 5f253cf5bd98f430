// The default shader and the material defaults switch once per process, so these tests run in an
// executable of their own; each test runs in a fresh process.
#include "gnrtest/BuiltinShaderSeam.h"
#include "material/MaterialAttributes.h"
#include "material/MaterialImpl.h"
#include "runtime/BuiltinShader.h"
#include "shape/Shape.h"

#include "gnr/API.h"
#include "gnrx/Material.h"
#include "gnrx/Shader.h"

#include "util/MaterialRegistry.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

// The state before the built-in shader is defined: the empty shader is the default, the key index
// is all zeros and the attribute lookups find nothing. The failed start test calls this too, to
// show that nothing was left half installed.
void expectBeforeStartUp() {
    const auto shader = gnrx::Shader::getDefault();
    EXPECT_EQ(shader->getName(), L"EmptyShader");
    EXPECT_TRUE(shader->getKeys().empty());
    EXPECT_EQ(core::builtinShaderKeyIndex(), (std::array<std::uint64_t, 33>{}));
    EXPECT_EQ(core::findMaterialAttribute(L"color.r"), nullptr);
    EXPECT_EQ(core::findMaterialFloatSetter(L"material.color.r"), nullptr);
    EXPECT_EQ(core::findMaterialTextureSetter(L"material.colormap"), nullptr);
    EXPECT_EQ(core::findMaterialStringSetter(L"material.name"), nullptr);
    EXPECT_FALSE(core::isSpecialMaterialAttribute(L"shader"));
    EXPECT_TRUE(core::materialAttributeLists().floats.empty());
    // A material made now gets the empty shader, so it has no default values and its getters
    // return null or 0.0.
    const util::Material material;
    EXPECT_EQ(material.getShader().getName(), L"EmptyShader");
    EXPECT_FALSE(material.getDefaultValues().hasValues());
    EXPECT_EQ(material.findString(21), nullptr);
    EXPECT_EQ(material.diffuseColor(), nullptr);
    EXPECT_EQ(material.color_g(), 0.0);
}

// The state once the built-in shader is in place. It must look the same whether
// defineBuiltinShader() was called directly, by several threads or through gnr::init.
void expectAfterStartUp() {
    const auto shader = gnrx::Shader::getDefault();
    EXPECT_EQ(shader->getName(), L"QuarnelShader");
    EXPECT_EQ(shader->getKeys().size(), 32u);
    // The index turns a built-in key number into a position in the shader's key list. Entry 32
    // gives 31, the last position in a list of 32 keys.
    EXPECT_EQ(core::builtinShaderKeyIndex()[32], 31u);
    EXPECT_EQ(core::builtinShaderKeyIndex()[23], 0u);
    EXPECT_NE(core::findMaterialAttribute(L"color.r"), nullptr);
    const core::Shape shape;
    EXPECT_EQ(shape.material.getShader().getName(), L"QuarnelShader");
    // findString takes the position in the key list, so key number 21 goes through the index
    // first.
    const std::wstring* name = shape.material.findString(core::builtinShaderKeyIndex()[21]);
    // A failed ASSERT leaves just this helper, and the calling test carries on after it.
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(*name, L"QuarnelMaterial");
    EXPECT_EQ(shape.material.color_g(), 1.0);
}

TEST(BuiltinShaderStartup, DefinedOnceAndMaterialsMadeBeforeKeepTheirDefaults) {
    expectBeforeStartUp();
    // Made before the switch to show that an existing material keeps the empty shader and its lack
    // of defaults.
    const util::Material early;
    core::defineBuiltinShader();
    expectAfterStartUp();
    // The address is compared, not the content, so replacing the shader with an equal one would
    // also fail.
    const util::Shader* installed = &util::Shader::getEmptyShader();
    core::defineBuiltinShader(); // a later call does nothing
    EXPECT_EQ(&util::Shader::getEmptyShader(), installed);
    EXPECT_FALSE(early.getDefaultValues().hasValues());
    EXPECT_EQ(early.getShader().getName(), L"EmptyShader");
}

TEST(BuiltinShaderStartupConcurrency, EightThreadsDefineItOnce) {
    std::atomic<int> ready{0};
    // Sized up front so that each thread writes its own element without a lock. The elements are
    // read only after the joins.
    std::vector<const util::Shader*> seen(8, nullptr);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            ready.fetch_add(1);
            // Holds every thread until all eight have started, so that their calls overlap. The
            // number must equal the number of threads, or the loop never ends.
            while (ready.load() < 8) {
            }
            core::defineBuiltinShader();
            seen[static_cast<std::size_t>(t)] = &util::Shader::getEmptyShader();
        });
    }
    for (auto& th : threads)
        th.join();
    for (const util::Shader* s : seen)
        EXPECT_EQ(s, seen[0]);
    expectAfterStartUp();
}

TEST(BuiltinShaderStartup, GnrInitDefinesItAndAFailedStartInstallsNothing) {
    // The hook makes the set-up throw. init must turn that into a null handle and an error status
    // instead of letting the exception out.
    gnrtest::setBuiltinShaderHook([] { throw std::runtime_error("set-up failed"); });
    gnr::Status status = gnr::STATUS_OK;
    EXPECT_EQ(gnr::init(nullptr, 0, gnr::LOG_FATAL, &status), nullptr);
    EXPECT_NE(status, gnr::STATUS_OK);
    expectBeforeStartUp();

    // With the hook removed, a second init in the same process succeeds, so the failed attempt
    // must not count as the one definition.
    gnrtest::setBuiltinShaderHook(nullptr);
    const gnr::Object* handle = gnr::init(nullptr, 0, gnr::LOG_FATAL, &status);
    ASSERT_NE(handle, nullptr);
    expectAfterStartUp();
    handle->destroy();
}

} // namespace

namespace {

TEST(BuiltinShaderStartup, MapNamesAreKnownOnlyAfterStartUp) {
    // Before start-up even a valid map name is refused. Afterwards "dirtmap" leads to the key
    // "diffuseMap" at array index 1.
    EXPECT_THROW(gnrx::Material::getShaderTextureArrayKeyAndIndexFromSRLMapName(L"colormap"), std::invalid_argument);
    core::defineBuiltinShader();
    const std::pair<std::wstring, std::uint64_t> dirt{L"diffuseMap", 1};
    EXPECT_EQ(gnrx::Material::getShaderTextureArrayKeyAndIndexFromSRLMapName(L"dirtmap"), dirt);
}

} // namespace

namespace {

TEST(BuiltinShaderStartup, MaterialsWithOtherDefaultsCompareByTheirOwnValues) {
    // The built-in key set made by hand before start-up interns to the built-in shader later.
    util::Shader shader = util::Shader::intern(util::detail::ShaderContainer(L"QuarnelShader"));
    // Definitions of kind NONE are no shader keys and are skipped. The rest are added in table
    // order.
    for (const auto& def : util::BUILTIN_SHADER_KEY_DEFS) {
        if (def.kind != util::BuiltinKeyKind::NONE)
            shader.addKey(std::wstring(def.name), util::builtinKeyType(def.kind), def.count);
    }
    const util::Material early(shader);
    core::defineBuiltinShader();
    const core::MaterialImpl before(early);
    const core::MaterialImpl after;
    // The two materials hold separate default value objects, so equality has to come from
    // comparing the values. Neither may sort before the other, which keeps operator< in line with
    // equals().
    EXPECT_NE(&before.getCoreMaterial().getDefaultValues(), &after.getCoreMaterial().getDefaultValues());
    EXPECT_TRUE(before.equals(after));
    EXPECT_FALSE(before < after);
    EXPECT_FALSE(after < before);
}

} // namespace
