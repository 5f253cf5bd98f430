/*
 * Brings the encoder's options into a combination it supports. Decisions are made from the options
 * as they came in, corrections go to the builder, and the enabled or disabled state of each
 * dependent option goes to the states. Because corrections are not read back, a forced value does
 * not influence a later test by itself.
 */
#include "unreal/UnrealOptionsValidator.h"

#include "unreal/UnrealNamePreparator.h"
#include "unreal/UnrealOptions.h"

#include "common/MaterialTextureHelpers.h"

#include "gnr/AttributeMapBuilder.h"
#include "gnrx/OptionStates.h"

#include <cstdint>
#include <string>

void UnrealOptionsValidator::validate(gnrx::GNRUtils::ObjectPtr<const gnr::AttributeMap>& options,
                                      gnrx::GNRUtils::ObjectPtr<gnr::AttributeMapBuilder>& builder,
                                      std::shared_ptr<gnrx::OptionStates>& states) {
    using gnrx::OptionStates;
    // Runs first, so a bad offset throws before the builder or the states have been touched.
    unreal::requireFiniteGlobalOffset(options.get());
    unreal::UnrealNamePreparator preparator;

    const wchar_t* baseName = options->getString(L"baseName");
    if (baseName != nullptr) {
        std::wstring legal = baseName;
        // The builder gets the name only when the helper returns true; otherwise the given one
        // stands.
        if (common::legalizeBaseName(legal, unreal::ENCODER_EXTENSION, preparator))
            builder->setString(L"baseName", legal.c_str());
    } else {
        builder->setString(L"baseName", L"default_name");
    }

    const wchar_t* meshMergingText = options->getString(L"meshMerging");
    const std::int32_t meshMerging = unreal::meshMergingEnum().getIdByValue(meshMergingText);
    const bool twinmotion = options->getBool(L"twinmotionCompatible");
    const bool baseMaterials = options->getBool(L"useUnrealBaseMaterials");
    // Ids 0 and 1 are the two per-shape modes. The cast turns a negative id into a very large
    // number, so it fails the test as well.
    const bool perShape = static_cast<std::uint32_t>(meshMerging) <= 1;
    const bool unsplit = meshMerging == unreal::MESH_MERGING_PER_INITIAL_SHAPE;

    // Enabling leaves the user's value alone; disabling also forces the option to false.
    const auto setBool = [&](const wchar_t* key, bool enabled) {
        states->setState(key, enabled ? OptionStates::ENABLED : OptionStates::DISABLED);
        if (!enabled)
            builder->setBool(key, false);
    };
    // Twinmotion is tested too because it forces base materials on further down, which
    // baseMaterials, read earlier, does not show.
    setBool(L"useTextureAtlas", !(twinmotion || baseMaterials));
    const bool metadataEnabled = !twinmotion && perShape;
    states->setState(L"metadata", metadataEnabled ? OptionStates::ENABLED : OptionStates::DISABLED);
    if (!metadataEnabled)
        builder->setString(L"metadata", unreal::metadataEnum().getCValueById(unreal::METADATA_NONE));
    // Stricter than metadata: merging per initial shape by material keeps metadata available but
    // turns these two off.
    setBool(L"exportLod", !twinmotion && unsplit);
    setBool(L"exportScenarios", !twinmotion && unsplit);
    states->setState(L"instancing", twinmotion ? OptionStates::DISABLED : OptionStates::ENABLED);
    states->setState(L"useUnrealBaseMaterials", twinmotion ? OptionStates::DISABLED : OptionStates::ENABLED);
    // These two are disabled yet not cleared: they are pinned to the values Twinmotion
    // compatibility requires.
    if (twinmotion) {
        builder->setString(L"instancing", unreal::instancingEnum().getCValueById(unreal::INSTANCING_USE_INSTANCING));
        builder->setBool(L"useUnrealBaseMaterials", true);
    }
}
