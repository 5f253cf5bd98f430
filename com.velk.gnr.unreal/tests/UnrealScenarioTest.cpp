// Scenarios as variants through gnr::generate: one variant per scenario id, named with the option's
// name and made at its first binding, a binding per root actor and list with the byte 01 (active)
// or 00 (inactive), and the level variant sets "LVS_<baseName>" with the variants in id order.
#include "UnrealGenerateSupport.h"

#include "util/base/StringConversion.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using datasmithcheck::LevelVariantSetsInfo;
using datasmithcheck::SceneReadModel;
using objtest::Lot;

// Variant name, then per binding the actor and its capture.
using Bindings = std::vector<std::pair<std::string, std::string>>;
using Variants = std::vector<std::pair<std::string, Bindings>>;

class UnrealScenarioTest : public unrealtest::GenerateTest {
protected:
    Lot shape(const std::wstring& name, const std::vector<const wchar_t*>& active,
              const std::vector<const wchar_t*>& inactive, double x = 0) {
        return withAttributes(objtest::quad(name, 10, x), [&](gnr::AttributeMapBuilder& b) {
            if (!active.empty())
                b.setStringArray(L"/enc/activeScenarioIds", active.data(), active.size());
            if (!inactive.empty())
                b.setStringArray(L"/enc/inactiveScenarioIds", inactive.data(), inactive.size());
        });
    }
    datasmithcheck::CheckResult exportScenarios(const std::vector<Lot>& lots, const std::string& folder,
                                                const std::vector<const wchar_t*>& ids,
                                                const std::vector<const wchar_t*>& names, bool exportScenarios = true,
                                                objtest::RecordingCallbacks* callbacks = nullptr) {
        return exportScene(
            lots, folder,
            [&](gnr::AttributeMapBuilder& b) {
                b.setBool(L"exportScenarios", exportScenarios);
                b.setStringArray(L"scenarioIds", ids.data(), ids.size());
                b.setStringArray(L"scenarioNames", names.data(), names.size());
            },
            callbacks);
    }
    // The one variant set of the one level variant sets element, which must be "LVS_default_name"
    // holding "default_name".
    static Variants variants(const SceneReadModel& model) {
        Variants result;
        EXPECT_EQ(model.levelVariantSets.size(), 1u);
        if (model.levelVariantSets.size() != 1)
            return result;
        const LevelVariantSetsInfo& sets = model.levelVariantSets.front();
        EXPECT_EQ(sets.name, "LVS_default_name");
        EXPECT_EQ(sets.variantSets.size(), 1u);
        if (sets.variantSets.size() != 1)
            return result;
        EXPECT_EQ(sets.variantSets.front().name, "default_name");
        for (const auto& variant : sets.variantSets.front().variants) {
            Bindings bindings;
            for (const auto& binding : variant.bindings) {
                EXPECT_EQ(binding.captures.size(), 1u);
                for (const auto& [category, data] : binding.captures) {
                    EXPECT_EQ(category, 16);
                    bindings.emplace_back(binding.actor, data);
                }
            }
            result.emplace_back(variant.name, bindings);
        }
        return result;
    }
};

TEST_F(UnrealScenarioTest, OneScenarioActiveOnOneShapeAndInactiveOnTheNext) {
    const auto check =
        exportScenarios({shape(L"a", {L"s1"}, {}), shape(L"b", {}, {L"s1"}, 20)}, "one", {L"s1"}, {L"First"});
    EXPECT_EQ(variants(check.model), (Variants{{"First", {{"a_Root", "01"}, {"b_Root", "00"}}}}));
}

TEST_F(UnrealScenarioTest, VariantsFollowTheIdsUTF16Order) {
    // Met in the order b, a, U+FF5E, U+1F600; in UTF-16 code units U+1F600 (D83D DE00) comes
    // before U+FF5E.
    const auto check = exportScenarios(
        {shape(L"x", {L"b"}, {}), shape(L"y", {L"a"}, {}, 20), shape(L"z", {L"\uFF5E", L"\U0001F600"}, {}, 40)},
        "order", {L"\U0001F600", L"b", L"\uFF5E", L"a"}, {L"Smile", L"Bee", L"Tilde", L"Ay"});
    EXPECT_EQ(variants(check.model), (Variants{{"Ay", {{"y_Root", "01"}}},
                                               {"Bee", {{"x_Root", "01"}}},
                                               {"Smile", {{"z_Root", "01"}}},
                                               {"Tilde", {{"z_Root", "01"}}}}));
}

TEST_F(UnrealScenarioTest, WithoutScenarioAttributesTheLevelVariantSetsHoldOneEmptySet) {
    const auto check = exportScenarios({shape(L"a", {}, {})}, "empty", {L"s1"}, {L"First"});
    EXPECT_EQ(variants(check.model), Variants{});
}

TEST_F(UnrealScenarioTest, ScenariosOffMakeNoVariantElement) {
    // Not even an id the options do not list is looked at.
    const auto check = exportScenarios({shape(L"a", {L"s1", L"unknown"}, {})}, "off", {L"s1"}, {L"First"}, false);
    EXPECT_EQ(mStatus, gnr::STATUS_OK);
    EXPECT_TRUE(check.model.levelVariantSets.empty());
    EXPECT_NE(actor(check.model, "a_Root"), nullptr);
}

TEST_F(UnrealScenarioTest, OneIdInBothListsBindsTheRootTwiceActiveFirst) {
    const auto check = exportScenarios({shape(L"a", {L"s1"}, {L"s1"})}, "both", {L"s1"}, {L"First"});
    EXPECT_EQ(variants(check.model), (Variants{{"First", {{"a_Root", "01"}, {"a_Root", "00"}}}}));
}

// An id the options do not list fails the shape's encode call before anything is bound: no
// binding names the root actor that never reaches the scene.
TEST_F(UnrealScenarioTest, AnUnknownIdFailsTheShapeBeforeAnyBinding) {
    objtest::RecordingCallbacks callbacks;
    const auto check = exportScenarios({shape(L"a", {L"s1"}, {L"missing"}), shape(L"b", {}, {L"s1"}, 20)}, "unknown",
                                       {L"s1"}, {L"First"}, true, &callbacks);
    EXPECT_EQ(mStatus, gnr::STATUS_NOT_ALL_IS_GENERATED);
    ASSERT_EQ(callbacks.errors.size(), 1u);
    EXPECT_EQ(callbacks.errors[0].index, 0u);
    EXPECT_NE(callbacks.errors[0].message.find(L"\"missing\""), std::wstring::npos)
        << util::toOSNarrow(callbacks.errors[0].message);
    EXPECT_EQ(actor(check.model, "a_Root"), nullptr);
    EXPECT_EQ(variants(check.model), (Variants{{"First", {{"b_Root", "00"}}}}));
}

} // namespace
