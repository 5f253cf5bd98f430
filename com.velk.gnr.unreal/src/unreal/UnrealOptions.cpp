/*
 * Supplies the encoder's option enumerations, the group titles, the option table's functions and a
 * check on the global offset. Each item table feeds both a shared enumeration and the new ones
 * handed out by value, so ids and texts cannot drift apart between them.
 */
#include "unreal/UnrealOptions.h"

#include "gnrx/StatusException.h"

#include <cmath>

#include <vector>

namespace unreal {

namespace {

// Each row holds the id, the text used as the option's value and a label for display. The ids must
// stay those of the header's enum, since callers compare them with its constants.
const gnrx::StringEnum::PodItem MESH_MERGING_ITEMS[] = {
    {MESH_MERGING_PER_INITIAL_SHAPE, L"perInitialShape", L"Per Initial Shape"},
    {MESH_MERGING_PER_INITIAL_SHAPE_BY_MATERIAL, L"perInitialShapeByMaterial", L"Per Initial Shape By Material"},
    {MESH_MERGING_GLOBALLY, L"globally", L"Globally"},
    {MESH_MERGING_GLOBALLY_BY_MATERIAL, L"globallyByMaterial", L"Globally By Material"},
};
const gnrx::StringEnum::PodItem INSTANCING_ITEMS[] = {
    {INSTANCING_DISABLED, L"disabled", L"Disabled"},
    {INSTANCING_USE_INSTANCING, L"useInstancing", L"Use Instanced Meshes"},
    {INSTANCING_HISM, L"instancingHISM", L"Use Instanced Static Mesh Actors"},
};
const gnrx::StringEnum::PodItem METADATA_ITEMS[] = {
    {METADATA_NONE, L"none", L"None"},
    {METADATA_ATTRIBUTES, L"attributes", L"Attributes"},
    {METADATA_REPORTS, L"reports", L"Reports"},
    {METADATA_ALL, L"all", L"All"},
};

// Built during static initialisation, so a namespace-scope initialiser in another source file must
// not use the accessors below: the order between files is not fixed.
const gnrx::StringEnum MESH_MERGING_ENUM(MESH_MERGING_ITEMS);
const gnrx::StringEnum INSTANCING_ENUM(INSTANCING_ITEMS);
const gnrx::StringEnum METADATA_ENUM(METADATA_ITEMS);

} // namespace

const gnrx::StringEnum& meshMergingEnum() {
    return MESH_MERGING_ENUM;
}
const gnrx::StringEnum& instancingEnum() {
    return INSTANCING_ENUM;
}
const gnrx::StringEnum& metadataEnum() {
    return METADATA_ENUM;
}
gnrx::StringEnum newMeshMergingEnum() {
    return gnrx::StringEnum(MESH_MERGING_ITEMS);
}
gnrx::StringEnum newInstancingEnum() {
    return gnrx::StringEnum(INSTANCING_ITEMS);
}
gnrx::StringEnum newMetadataEnum() {
    return gnrx::StringEnum(METADATA_ITEMS);
}

const wchar_t* groupName(int groupOrder) {
    // Indexed by OptionGroupOrder, so the order here must follow that enum: 4 gives "LOD
    // Settings", while -1 and 6 give an empty text.
    static const wchar_t* const NAMES[] = {L"General Settings",  L"Geometry Settings", L"Material Settings",
                                           L"Advanced Settings", L"LOD Settings",      L"Scenario Settings"};
    if (groupOrder < 0 || groupOrder >= static_cast<int>(std::size(NAMES)))
        return L"";
    return NAMES[groupOrder];
}

// Both macros are the input of the include that follows and must be defined before it.
#define GNR_OPTION_TABLE_STRUCT UnrealOptions
#define GNR_OPTION_TABLE_FILE "unreal/UnrealOptions.def"
#include "common/OptionTableFunctions.inc"

void requireFiniteGlobalOffset(const gnr::AttributeMap* options) {
    // No map, no such key or a value of another type passes without an error; the array is fetched
    // only once its type is known.
    if (options == nullptr || options->getType(L"globalOffset") != gnr::Attributable::PT_FLOAT_ARRAY)
        return;
    std::size_t count = 0;
    const double* values = options->getFloatArray(L"globalOffset", &count);
    // Shorter arrays are checked as far as they go, and a fourth value is ignored even if it is
    // infinite.
    for (std::size_t i = 0; i < count && i < 3; ++i)
        if (!std::isfinite(values[i]))
            throw gnrx::StatusException(gnr::STATUS_ILLEGAL_VALUE,
                                        "unreal encoder: globalOffset holds a value that is not a finite number");
}

} // namespace unreal
