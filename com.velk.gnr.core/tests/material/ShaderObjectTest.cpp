/*
 * Checks how shader objects compare with each other and how a builder derives new shaders from the
 * default one. The fixture defines the built-in shader before each test, because the default
 * shader and the builders start from it. Equality goes by name and keys, not by object identity.
 * The builder test takes several shaders from one builder between successful, repeated and
 * rejected additions, then compares them to show what each call changed.
 */
#include "material/CoreShader.h"
#include "material/MaterialAttributes.h"

#include "gnrx/ShaderBuilder.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <typeinfo>

namespace {

// Its answers are fixed and it stands on the right-hand side below, so the results come from the
// shader's own operators.
class OtherContent final : public gnrx::ComparableContent {
public:
    bool equals(const gnrx::ComparableContent&) const override { return false; }
    bool operator==(const gnrx::ComparableContent&) const override { return false; }
    bool operator!=(const gnrx::ComparableContent&) const override { return true; }
    bool operator<(const gnrx::ComparableContent&) const override { return false; }
};

class ShaderObjects : public ::testing::Test {
protected:
    void SetUp() override { core::defineBuiltinShader(); }
};

TEST_F(ShaderObjects, CoreShaderComparesByInternedKeySet) {
    const auto a = gnrx::Shader::getDefault();
    const auto b = gnrx::Shader::getDefault();
    // Two calls give two objects, so the equalities that follow cannot come from comparing
    // addresses.
    EXPECT_NE(a.get(), b.get());
    EXPECT_TRUE(a->equals(*b));
    EXPECT_TRUE(*a == *b);
    EXPECT_FALSE(*a != *b);
    // Equal values must not be less than each other in either direction, as a strict ordering
    // requires.
    EXPECT_FALSE(*a < *b);
    EXPECT_FALSE(*b < *a);
    const OtherContent other;
    EXPECT_FALSE(a->equals(other));
    // Against a foreign type, equality still has an answer, but ordering has none and throws.
    EXPECT_TRUE(*a != other);
    EXPECT_THROW((void)(*a < other), std::bad_cast);

    const auto keys = a->getKeys();
    ASSERT_EQ(keys.size(), 32u);
    // The names are sorted by character code, capitals before small letters: bumpMap, bumpValue,
    // bumpmapTrafo.
    EXPECT_EQ((std::vector<std::wstring>(keys.begin(), keys.begin() + 4)),
              (std::vector<std::wstring>{L"ambientColor", L"bumpMap", L"bumpValue", L"bumpmapTrafo"}));
    EXPECT_EQ(a->getKeyIndex(L"specularMap"), 31u);
    EXPECT_TRUE(a->hasKey(L"opacityMap.mode"));
    EXPECT_FALSE(a->hasKey(L"nonexistent"));
    // Caught by hand rather than with EXPECT_THROW, so that the message can be compared too.
    try {
        a->getKeyIndex(L"nonexistent");
        ADD_FAILURE() << "no throw";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "unknown shader key: nonexistent");
    }
}

TEST_F(ShaderObjects, BuilderAddsKeysAndKeepsItsShaderOnFailure) {
    gnrx::ShaderBuilder builder;
    const auto first = builder.createShared();
    EXPECT_TRUE(first->equals(*gnrx::Shader::getDefault()));
    // The built-in keys take indices 0 to 31, so the first added key gets 32. Adding it again with
    // the same type and size returns the same index.
    EXPECT_EQ(builder.addKey(L"extra", gnrx::Shader::KT_FLOAT, 1), 32u);
    EXPECT_EQ(builder.addKey(L"extra", gnrx::Shader::KT_FLOAT, 1), 32u);
    try {
        builder.addKey(L"extra", gnrx::Shader::KT_FLOAT, 3);
        ADD_FAILURE() << "no throw";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "tried to add an existing key with non-matching type/size");
    }
    try {
        // A size of 0 asks for a dynamic array. The hasKey check on the next shader shows that the
        // rejected key was not added.
        builder.addKey(L"dynamic", gnrx::Shader::KT_INT, 0);
        ADD_FAILURE() << "no throw";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "support for dynamic arrays as shader key type is not yet implemented!");
    }
    // createShared leaves the builder's keys in place, so second and third agree; first was made
    // before the key was added and stays without it.
    const auto second = builder.createShared();
    const auto third = builder.createShared();
    EXPECT_TRUE(second->equals(*third));
    EXPECT_FALSE(second->equals(*first));
    EXPECT_EQ(second->getKeyIndex(L"extra"), 32u);
    EXPECT_FALSE(second->hasKey(L"dynamic"));
    // static_cast checks nothing at run time, so this holds only while the builder hands out
    // CoreShader objects.
    const auto& core = static_cast<const core::CoreShader&>(*second).getCoreShader();
    EXPECT_EQ((*core.getContainer().getKeyTypes())[32],
              (std::pair<util::ShaderKeyType, std::uint64_t>{util::SKT_FLOAT, 1}));

    // A type outside 0 to 4 becomes an integer key.
    EXPECT_EQ(builder.addKey(L"odd", static_cast<gnrx::Shader::KeyType>(9), 1), 33u);
    // Index 33 follows 32 directly: the repeated and the rejected addKey calls used up no index.
    const auto withOdd = builder.createSharedAndReset();
    const auto& oddCore = static_cast<const core::CoreShader&>(*withOdd).getCoreShader();
    EXPECT_EQ((*oddCore.getContainer().getKeyTypes())[33],
              (std::pair<util::ShaderKeyType, std::uint64_t>{util::SKT_INT, 1}));
    EXPECT_FALSE(withOdd->equals(*second));
    // After the reset the builder starts from the default shader again.
    EXPECT_TRUE(builder.createShared()->equals(*gnrx::Shader::getDefault()));

    // Same name and keys in the same order: equal shaders.
    gnrx::ShaderBuilder x, y;
    for (gnrx::ShaderBuilder* b : {&x, &y}) {
        b->setName(L"Mine");
        // Setting the same name again must leave it as it is; getName checks this below.
        b->setName(L"Mine");
        b->addKey(L"k", gnrx::Shader::KT_STRING, 2);
    }
    EXPECT_TRUE(x.createShared()->equals(*y.createShared()));
    EXPECT_EQ(x.createShared()->getName(), L"Mine");
    // Which of the two is smaller is left open; unequal shaders only have to be ordered one way or
    // the other.
    EXPECT_TRUE(*x.createShared() < *gnrx::Shader::getDefault() || *gnrx::Shader::getDefault() < *x.createShared());
}

} // namespace
