// Scenarios as variants: each scenario id becomes one variant binding the root actors of the
// initial shapes that name it, with one byte telling whether the scenario is active for the shape;
// all variants go into one variant set of the level variant sets "LVS_<baseName>".
#include "unreal/UnrealEncoder.h"

#include "util/base/StringConversion.h"

#include <cstdint>
#include <stdexcept>
#include <vector>

namespace unreal {

namespace {

constexpr const wchar_t* LEVEL_VARIANT_SETS_PREFIX = L"LVS_";
constexpr std::uint32_t CAPTURE_CATEGORY = 16;

} // namespace

void UnrealEncoder::bindScenarios(const TSharedRef<IDatasmithActorElement>& rootActor,
                                  const gnr::AttributeMap* attributes) {
    struct Binding {
        const std::wstring* id;
        const std::wstring* name;
        bool active;
    };
    // Every id is looked up before the first binding: an unknown one leaves no binding behind that
    // would name a root actor the scene never gets.
    std::vector<Binding> bindings;
    for (const auto& [key, active] :
         {std::pair{L"/enc/activeScenarioIds", true}, std::pair{L"/enc/inactiveScenarioIds", false}}) {
        std::size_t count = 0;
        const wchar_t* const* ids = attributes != nullptr ? attributes->getStringArray(key, &count) : nullptr;
        if (ids == nullptr)
            count = 0;
        for (std::size_t i = 0; i < count; ++i) {
            const std::wstring id = ids[i] != nullptr ? ids[i] : L"";
            const auto found = mScenarioNames.find(id);
            if (found == mScenarioNames.end())
                throw std::out_of_range("unreal encoder: unknown scenario id \"" + util::toOSNarrow(id) + "\"");
            bindings.push_back({&found->first, &found->second, active});
        }
    }
    for (const Binding& binding : bindings)
        bindScenario(rootActor, *binding.id, *binding.name, binding.active);
}

void UnrealEncoder::bindScenario(const TSharedRef<IDatasmithActorElement>& rootActor, const std::wstring& id,
                                 const std::wstring& name, bool active) {
    auto variant = mScenarioVariants.find(id);
    if (variant == mScenarioVariants.end())
        variant = mScenarioVariants.emplace(id, FDatasmithSceneFactory::CreateVariant(name.c_str())).first;
    const TSharedRef<IDatasmithBasePropertyCaptureElement> capture = FDatasmithSceneFactory::CreatePropertyCapture();
    capture->SetCategory(CAPTURE_CATEGORY);
    const std::uint8_t visible = active ? 1 : 0;
    capture->SetRecordedData(&visible, 1);
    const TSharedRef<IDatasmithActorBindingElement> binding = FDatasmithSceneFactory::CreateActorBinding();
    binding->SetActor(rootActor);
    binding->AddPropertyCapture(capture);
    variant->second->AddActorBinding(binding);
}

void UnrealEncoder::addLevelVariantSets() {
    const std::wstring name = LEVEL_VARIANT_SETS_PREFIX + mBaseName;
    const TSharedRef<IDatasmithLevelVariantSetsElement> levelVariantSets =
        FDatasmithSceneFactory::CreateLevelVariantSets(name.c_str());
    const TSharedRef<IDatasmithVariantSetElement> variantSet =
        FDatasmithSceneFactory::CreateVariantSet(mBaseName.c_str());
    for (const auto& [id, variant] : mScenarioVariants)
        variantSet->AddVariant(variant);
    levelVariantSets->AddVariantSet(variantSet);
    mScene->AddLevelVariantSets(levelVariantSets);
}

} // namespace unreal
